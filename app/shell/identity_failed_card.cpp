/*
 * Builds the card shown when setting up the protected identity failed: a security icon, a fixed
 * title, the given error text and a retry button, stacked in one centred column. The card does no
 * retrying itself; the button only emits retryRequested for whoever shows the card.
 */
#include "shell/identity_failed_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "assets/material_icons.h"
#include "controls/orvek_primary_button.h"
#include "controls/orvek_theme.h"

namespace orvek {

IdentityFailedCard::IdentityFailedCard(const QString& errorText, QWidget* parent)
    : QWidget(parent) {
    auto* icon = new QLabel;
    // The icon is rendered at the widget's device pixel ratio so it stays sharp on scaled
    // displays.
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("security"), 56, OrvekTheme::accent,
                                          devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);

    auto* title = new QLabel(QStringLiteral("Безопасный запуск не завершён"));
    title->setObjectName(QStringLiteral("identityFailedTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    OrvekTheme::style(title, OrvekTheme::Text::title);

    // The caller's error text is shown in the muted body style under the title.
    auto* message = new QLabel(errorText);
    message->setObjectName(QStringLiteral("identityError"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    OrvekTheme::style(message, OrvekTheme::Text::body, OrvekTheme::mutedText);

    auto* retry = new OrvekPrimaryButton(QStringLiteral("Повторить"), QStringLiteral("refresh"),
                                         [this] { emit retryRequested(); });
    retry->setObjectName(QStringLiteral("identityRetry"));

    auto* column = new QVBoxLayout(this);
    // Zero margins leave the space around the card to its container.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(message);
    column->addSpacing(4);
    column->addWidget(retry, 0, Qt::AlignHCenter);
}

}  // namespace orvek
