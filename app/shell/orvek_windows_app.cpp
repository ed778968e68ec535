#include "orvek_windows_app.h"

#include <QVBoxLayout>

#include "client_shell.h"
#include "local_identity.h"
#include "orvek_theme.h"
#include "preference_store.h"
#include "window_channel.h"

namespace orvek {

OrvekWindowsApp::OrvekWindowsApp(std::unique_ptr<PreferenceStore> preferences,
                                 std::unique_ptr<WindowChannel> windowChannel,
                                 std::function<void(std::function<void()>)> addPostFrameCallback,
                                 QWidget* parent)
    : QWidget(parent),
      preferences_(std::move(preferences)),
      windowChannel_(std::move(windowChannel)),
      identity_(std::make_unique<LocalIdentity>(
          LocalIdentity::Services{launcher_, environment_, *preferences_})),
      shell_(new ClientShell(
          {*preferences_, *windowChannel_, std::move(addPostFrameCallback), *identity_})) {
    setObjectName(QStringLiteral("orvekWindowsApp"));
    // The host's window keeps its own title; this names the application.
    setWindowTitle(QStringLiteral("ORVEK Windows"));
    OrvekTheme::apply(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);
}

OrvekWindowsApp::~OrvekWindowsApp() {
    // Children normally go after the members; the shell uses the services
    // (it removes its channel handler on the way out), so it goes first.
    delete shell_;
}

}  // namespace orvek
