/*
 * Builds the fixed-width side navigation: brand header, a customer block, one NavButton per shell
 * page, an update-check button and version lines. The customer block shows either the profile's
 * name, company and phone or a hint to fill in the profile. Clicks only emit pageSelected or
 * updateCheckRequested. What the nav shows changes only through setSelectedPage, setProfile and
 * setUpdateCheckRunning. The constructor starts with the profile page selected and a default
 * profile.
 */
#include "shell/side_nav.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "assets/asset_pixmap.h"
#include "controls/orvek_panel.h"
#include "controls/orvek_theme.h"
#include "platform/app_version.h"
#include "shell/nav_button.h"
#include "shell/update_check_button.h"

namespace orvek {
namespace {

constexpr int kLogoSize = 52;

struct Entry {
    const char* icon;
    const char* label;
};

// In the order of the shell's page table.
const std::array<Entry, kShellPageCount> kEntries = {{
    {"person_outline", "Профиль"},
    {"construction", "Заявка"},
    {"screen_share", "Удалённая помощь"},
    {"info_outline", "О нас"},
    {"history", "История"},
}};

// Draws the logo into a transparent square of kLogoSize logical pixels at the given device pixel
// ratio, clipped to 14 px rounded corners. At ratio 2 the pixmap is 104×104 device pixels.
QPixmap roundedLogo(qreal devicePixelRatio) {
    const QPixmap logo = assetPixmap(QStringLiteral("assets/brand/orvek_logo.png"));
    QPixmap rounded(QSize(kLogoSize, kLogoSize) * devicePixelRatio);
    rounded.setDevicePixelRatio(devicePixelRatio);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kLogoSize, kLogoSize), 14, 14);
    painter.setClipPath(clip);
    // The whole logo is used as the source and scaled into the square, whatever its own size.
    painter.drawPixmap(QRectF(0, 0, kLogoSize, kLogoSize), logo, QRectF(logo.rect()));
    return rounded;
}

QLabel* wrappedLabel(const QString& text, OrvekTheme::Text role, const QColor& color) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    OrvekTheme::style(label, role, color);
    return label;
}

}  // namespace

// Entry names carry the enum's integer value, so navEntry2 is the entry the constructor builds for
// index 2.
QString navEntryName(ShellPage page) {
    return QStringLiteral("navEntry%1").arg(static_cast<int>(page));
}

// The three customer labels and the update button exist before the body is built, so
// buildCustomerBlock and the later setters can reach them.
SideNav::SideNav(QWidget* parent)
    : QFrame(parent),
      customerName_(new QLabel),
      customerCompany_(new QLabel),
      customerPhone_(new QLabel),
      updateButton_(new UpdateCheckButton) {
    setObjectName(QStringLiteral("sideNav"));
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 20, 20);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(22);
    buildCustomerBlock(column);
    column->addSpacing(22);
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        auto* entry = new NavButton(QString::fromLatin1(kEntries[i].icon),
                                    QString::fromUtf8(kEntries[i].label));
        // An entry's page is its index cast to ShellPage; the lambda captures that page by value.
        const auto page = static_cast<ShellPage>(i);
        entry->setObjectName(navEntryName(page));
        connect(entry, &NavButton::clicked, this, [this, page] { emit pageSelected(page); });
        // entries_ keeps each button so setSelectedPage can reach it.
        entries_[i] = entry;
        column->addWidget(entry);
        column->addSpacing(6);
    }
    // The stretch pushes the update button and the version lines to the bottom of the nav.
    column->addStretch();

    // A signal-to-signal connection forwards a click as updateCheckRequested.
    connect(updateButton_, &UpdateCheckButton::clicked, this, &SideNav::updateCheckRequested);
    column->addWidget(updateButton_);
    column->addSpacing(14);
    auto* version =
        wrappedLabel(QStringLiteral("Версия %1 (%2)")
                         .arg(QString::fromLatin1(kAppVersion), QString::number(kAppBuild)),
                     OrvekTheme::Text::caption, OrvekTheme::mutedText);
    version->setObjectName(QStringLiteral("versionLabel"));
    column->addWidget(version);
    column->addSpacing(4);
    column->addWidget(wrappedLabel(QStringLiteral("Заявки и удалённая помощь для клиентов ORVEK."),
                                   OrvekTheme::Text::caption, OrvekTheme::mutedText));

    // The initial state goes through the ordinary setters. The profile entry is tinted, and
    // isReady on a default profile decides whether the panel or the hint shows first.
    setSelectedPage(ShellPage::profile);
    setProfile({});
}

QWidget* SideNav::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("brandLogo"));
    logo->setPixmap(roundedLogo(devicePixelRatioF()));
    logo->setFixedSize(kLogoSize, kLogoSize);
    row->addWidget(logo);
    // The newline splits the brand title over two lines.
    auto* title = new QLabel(QStringLiteral("ORVEK\nсервис №1"));
    title->setObjectName(QStringLiteral("brandTitle"));
    OrvekTheme::style(title, OrvekTheme::Text::heading);
    row->addWidget(title, 1);
    return header;
}

// Puts the three customer labels into a panel and adds the hint below it; setProfile then keeps
// exactly one of the two visible.
void SideNav::buildCustomerBlock(QVBoxLayout* column) {
    // What the customer typed is shown as typed: markup is not rendered.
    for (QLabel* label : {customerName_, customerCompany_, customerPhone_}) {
        label->setTextFormat(Qt::PlainText);
    }
    customerName_->setObjectName(QStringLiteral("customerName"));
    customerName_->setWordWrap(true);
    OrvekTheme::style(customerName_, OrvekTheme::Text::title);
    // Large, yet small enough for a usual first and last name on one line.
    QFont nameFont = customerName_->font();
    nameFont.setPixelSize(19);
    customerName_->setFont(nameFont);
    customerCompany_->setObjectName(QStringLiteral("customerCompany"));
    customerCompany_->setWordWrap(true);
    OrvekTheme::style(customerCompany_, OrvekTheme::Text::body, OrvekTheme::mutedText);
    customerPhone_->setObjectName(QStringLiteral("customerPhone"));
    OrvekTheme::style(customerPhone_, OrvekTheme::Text::bodyStrong, OrvekTheme::accentLight);

    auto* panel = new OrvekPanel(nullptr, 16);
    // Kept so setProfile can show or hide the whole panel.
    customerPanel_ = panel;
    panel->setObjectName(QStringLiteral("customerPanel"));
    panel->bodyLayout()->setSpacing(4);
    panel->bodyLayout()->addWidget(customerName_);
    panel->bodyLayout()->addWidget(customerCompany_);
    panel->bodyLayout()->addWidget(customerPhone_);

    profileHint_ = wrappedLabel(QStringLiteral("Заполните профиль клиента перед подачей заявок."),
                                OrvekTheme::Text::body, OrvekTheme::mutedText);
    profileHint_->setObjectName(QStringLiteral("profileHint"));

    column->addWidget(panel);
    column->addWidget(profileHint_);
}

void SideNav::setSelectedPage(ShellPage page) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // With a valid page exactly one entry ends up selected, and NavButton::setSelected
        // repaints only the entries whose state changes.
        entries_[i]->setSelected(static_cast<ShellPage>(i) == page);
    }
}

void SideNav::setProfile(const ClientProfile& profile) {
    // The texts are updated even while the panel is hidden, so they are current once the profile
    // becomes ready.
    customerName_->setText(profile.fullName());
    customerCompany_->setText(profile.company);
    customerPhone_->setText(profile.phone);
    customerPanel_->setVisible(profile.isReady());
    profileHint_->setVisible(!profile.isReady());
}

void SideNav::setUpdateCheckRunning(bool running) {
    // Only forwarded; the button itself shows the running state.
    updateButton_->setRunning(running);
}

void SideNav::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A fixed dark colour fills the background, and a 1 px line on the right edge separates the
    // nav from the page.
    painter.fillRect(rect(), QColor(0x0B, 0x0C, 0x0E));
    painter.setPen(OrvekTheme::border);
    painter.drawLine(width() - 1, 0, width() - 1, height());
}

}  // namespace orvek
