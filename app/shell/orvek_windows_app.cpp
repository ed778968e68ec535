#include "shell/orvek_windows_app.h"

#include <QVBoxLayout>

#include "controls/orvek_theme.h"

namespace orvek {

OrvekWindowsApp::OrvekWindowsApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orvekWindowsApp"));
    // The host's window keeps its own title; this names the application.
    setWindowTitle(QStringLiteral("ORVEK Windows"));
    OrvekTheme::apply(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void OrvekWindowsApp::setScreen(QWidget* screen) {
    layout()->addWidget(screen);
}

}  // namespace orvek
