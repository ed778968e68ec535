/*
 * Shows a profile either as a card with icon, name, company and phone, or, when the profile is not
 * ready, as a notice pointing to the profile page. setProfile replaces the frame's single content
 * widget each time, deleting the previous one, so the layout holds one content widget at a time.
 */
#include "profile/ui/profile_summary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "assets/material_icons.h"
#include "controls/notice_box.h"
#include "controls/orvek_panel.h"
#include "controls/orvek_theme.h"

namespace orvek {
namespace {

// The customer typed these: shown as they stand, never as markup.
QLabel* customerText(const char* objectName, const QString& text, OrvekTheme::Text role,
                     const QColor& color) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    // PlainText stops QLabel from detecting rich text on its own, so a name such as "<b>x</b>"
    // shows its angle brackets.
    label->setTextFormat(Qt::PlainText);
    OrvekTheme::style(label, role, color);
    return label;
}

QWidget* readyCard(const ClientProfile& profile) {
    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("account_circle"), 34,
                                          OrvekTheme::accentLight, icon->devicePixelRatioF()));
    QLabel* name = customerText("summaryName", profile.fullName(), OrvekTheme::Text::heading,
                                OrvekTheme::text);
    // Long names and company names wrap inside the middle column; the phone is not set to wrap.
    name->setWordWrap(true);
    QLabel* company = customerText("summaryCompany", profile.company, OrvekTheme::Text::body,
                                   OrvekTheme::mutedText);
    company->setWordWrap(true);
    QLabel* phone = customerText("summaryPhone", profile.phone, OrvekTheme::Text::bodyStrong,
                                 OrvekTheme::accentLight);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(name);
    texts->addWidget(company);
    auto* card = new OrvekPanel(nullptr, 18);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // Stretch 1 gives the texts all spare width, pushing the phone to the right edge.
    row->addLayout(texts, 1);
    row->addWidget(phone, 0, Qt::AlignVCenter);
    card->bodyLayout()->addLayout(row);
    card->setObjectName(QStringLiteral("profileSummaryCard"));
    return card;
}

}  // namespace

ProfileSummary::ProfileSummary(const ClientProfile& profile, QWidget* parent) : QFrame(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setProfile(profile);
}

void ProfileSummary::setProfile(const ClientProfile& profile) {
    // Deleting a widget also takes it out of its layout; on the first call content_ is null and
    // delete does nothing.
    delete content_;
    if (profile.isReady()) {
        content_ = readyCard(profile);
    } else {
        content_ = new NoticeBox(
            QStringLiteral("warning_amber"), QStringLiteral("Профиль не заполнен"),
            QStringLiteral("Перейдите в раздел “Профиль” и заполните данные клиента."));
        content_->setObjectName(QStringLiteral("profileSummaryNotice"));
    }
    // Adding to the frame's own layout reparents the new content to this frame.
    layout()->addWidget(content_);
}

}  // namespace orvek
