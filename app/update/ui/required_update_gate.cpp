/*
 * Builds the required-update page: an icon, a title, the installed and offered versions with the
 * reason the work screens are closed, and optionally the installation controls below them. The
 * whole column is then framed by updateGate.
 */
#include "update/ui/required_update_gate.h"

#include <QLabel>
#include <QVBoxLayout>

#include "assets/material_icons.h"
#include "controls/orvek_theme.h"
#include "platform/app_version.h"
#include "update/ui/update_gate.h"

namespace orvek {

// When progressControls is given it is added to the column, so the returned page owns it.
QWidget* buildRequiredUpdateGate(const RequiredWindowsUpdate& update, QWidget* progressControls) {
    auto* icon = new QLabel;
    // The pixmap is drawn at the label's device pixel ratio, so it stays sharp on high-density
    // screens.
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("system_update_alt"), 64,
                                          OrvekTheme::accent, icon->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);

    auto* title = new QLabel(QStringLiteral("Требуется обновление ORVEK Service"));
    title->setObjectName(QStringLiteral("requiredUpdateTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    OrvekTheme::style(title, OrvekTheme::Text::title);

    // One pass, so a version text that contains "%1" stays as it is.
    const QString versions = QStringLiteral("Установлена версия %1 (%2). Доступна версия %3 (%4).")
                                 .arg(QString::fromLatin1(kAppVersion), QString::number(kAppBuild),
                                      update.version, QString::number(update.build));
    auto* explanation = new QLabel(
        versions + QStringLiteral("\n\nДо обновления рабочие разделы недоступны. ORVEK "
                                  "самостоятельно скачает, проверит и установит новую версию — "
                                  "браузер не откроется."));
    explanation->setObjectName(QStringLiteral("requiredUpdateText"));
    // The version text comes from the server's manifest.
    explanation->setTextFormat(Qt::PlainText);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    OrvekTheme::style(explanation, OrvekTheme::Text::body, OrvekTheme::mutedText);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(explanation);
    // Without controls the page only informs; there is nothing to press.
    if (progressControls != nullptr) {
        column->addSpacing(8);
        column->addWidget(progressControls);
    }
    // updateGate centres the column in its framed box, and that box is the page the caller
    // receives.
    return updateGate(content);
}

}  // namespace orvek
