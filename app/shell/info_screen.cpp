/*
 * Builds the about-and-contacts page: a two-column grid of five service tiles, then a panel with
 * four contact lines and call and map buttons. Contact values are copied into labels and each link
 * is copied into the lambda that opens it, so the CompanyInfo need not outlive the screen. Every
 * click goes through InfoScreen::open, which drops links that did not parse and hands the others
 * to the UrlOpener. Tile titles, pictures and descriptions are fixed in kServices and paired with
 * the CompanyInfo's service pages by position.
 */
#include "shell/info_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>
#include <array>

#include "assets/asset_pixmap.h"
#include "assets/material_icons.h"
#include "controls/orvek_outline_button.h"
#include "controls/orvek_panel.h"
#include "controls/orvek_primary_button.h"
#include "controls/orvek_theme.h"
#include "platform/url_opener.h"
#include "shell/company_info.h"

namespace orvek {
namespace {

constexpr int kTileHeight = 178;
constexpr int kTileGap = 14;
constexpr qreal kTileRadius = 20;
// The picture is drawn at 36% opacity over the surface fill so the tile's labels stay readable on
// it.
constexpr qreal kTileImageOpacity = 0.36;
// A fixed label column makes the values of all four contact lines start at the same x.
constexpr int kLabelColumn = 92;
constexpr int kContactIcon = 22;

// Raw strings: titles and descriptions are read as UTF-8 and image paths as Latin-1 when the tiles
// are made.
struct Service {
    const char* title;
    const char* image;
    const char* description;
};

// Tile i opens company.servicePages[i], so this order must match the order of the backend's tile
// addresses.
const std::array<Service, kServiceTileCount> kServices = {{
    {"Заправка картриджей", "assets/services/cartridges.jpg",
     "Заправка и восстановление картриджей с гарантией."},
    {
        "Локальные сети",
        "assets/services/networks.jpg",
        "Проектирование, монтаж и настройка сетей.",
    },
    {
        "Видеонаблюдение",
        "assets/services/cctv.jpg",
        "Системы видеонаблюдения для дома и бизнеса.",
    },
    {"Ремонт компьютеров", "assets/services/repair.jpg",
     "Диагностика и ремонт компьютеров, ноутбуков и оргтехники."},
    {"Компьютеры и комплектующие", "assets/services/computers.jpg",
     "Продажа и подбор техники под задачи клиента."},
}};

// A square label of the given size holding a Material icon pixmap rendered at the label's device
// pixel ratio.
QLabel* iconLabel(const char* name, int size, const QColor& color) {
    auto* icon = new QLabel;
    icon->setPixmap(
        MaterialIcons::pixmap(QString::fromLatin1(name), size, color, icon->devicePixelRatioF()));
    icon->setFixedSize(size, size);
    return icon;
}

// One contact: the icon, the grey label in its column and the value in bold.
QWidget* contactLine(const char* icon, const QString& label, const QString& value,
                     const char* objectName) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    // With zero spacing, only the explicit 12 px gap separates icon and label. The label and value
    // meet directly because the label column already has a fixed width.
    row->setSpacing(0);
    row->addWidget(iconLabel(icon, kContactIcon, OrvekTheme::accent), 0, Qt::AlignTop);
    row->addSpacing(12);
    auto* name = new QLabel(label);
    name->setFixedWidth(kLabelColumn);
    // The first line of text sits on the icon's centre line.
    name->setMinimumHeight(kContactIcon);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    OrvekTheme::style(name, OrvekTheme::Text::body, OrvekTheme::mutedText);
    row->addWidget(name, 0, Qt::AlignTop);
    auto* text = new QLabel(value);
    text->setObjectName(QString::fromLatin1(objectName));
    // Settings of the build, shown as they stand.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // Mouse selection lets the customer copy a phone number or address; nothing is opened from
    // these labels.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMinimumHeight(kContactIcon);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    OrvekTheme::style(text, OrvekTheme::Text::bodyStrong);
    // Only the value stretches, taking the remaining width and wrapping inside it.
    row->addWidget(text, 1, Qt::AlignTop);
    return line;
}

}  // namespace

InfoScreen::InfoScreen(const CompanyInfo& company, UrlOpener& urls, QWidget* parent)
    : AppPage(QStringLiteral("О нас и контакты"),
              QStringLiteral("ORVEK. Сервисное обслуживание организаций и компьютерной техники."),
              QStringLiteral("assets/services/computers.jpg"), parent),
      urls_(urls) {
    auto* grid = new QGridLayout;
    grid->setSpacing(kTileGap);
    // Equal stretch on both columns gives each column half the width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (std::size_t i = 0; i < kServices.size(); ++i) {
        const Service& service = kServices[i];
        auto* tile =
            new ServiceTile(QString::fromUtf8(service.title), QString::fromLatin1(service.image),
                            QString::fromUtf8(service.description));
        // Names run from serviceTile1 to serviceTile5, one above the array index.
        tile->setObjectName(QStringLiteral("serviceTile%1").arg(i + 1));
        // at() checks the index; both arrays are sized by kServiceTileCount, so it stays in range.
        const QUrl link = company.servicePages.at(i);
        connect(tile, &QAbstractButton::clicked, this, [this, link] { open(link); });
        // The index maps to a cell by row i / 2 and column i % 2, so the fifth tile (i = 4) sits
        // alone at row 2, column 0.
        grid->addWidget(tile, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    auto* contacts = new OrvekPanel(nullptr, 20);
    contacts->setObjectName(QStringLiteral("contactsPanel"));
    QVBoxLayout* column = contacts->bodyLayout();
    // Zero spacing, because the 12 px gaps after each line are added explicitly below.
    column->setSpacing(0);
    // The website line shows the service page URL as text; the other lines show the settings as
    // they are.
    const struct {
        const char* icon;
        QString label;
        QString value;
        const char* objectName;
    } lines[] = {
        {"phone", QStringLiteral("Телефон"), company.phoneDisplay, "contactPhone"},
        {"mail_outline", QStringLiteral("Почта"), company.email, "contactEmail"},
        {"language", QStringLiteral("Сайт"), company.servicePage.toString(), "contactWebsite"},
        {"place", QStringLiteral("Адрес"), company.shopAddress, "contactAddress"},
    };
    for (const auto& line : lines) {
        column->addWidget(contactLine(line.icon, line.label, line.value, line.objectName));
        column->addSpacing(12);
    }
    // Together with the 12 px after the last line, this leaves 26 px above the buttons.
    column->addSpacing(14);

    // Copies are captured rather than references into company.
    const QUrl callLink = company.callLink;
    const QUrl mapLink = company.mapLink;
    auto* call = new OrvekPrimaryButton(QStringLiteral("Позвонить"), QStringLiteral("call"),
                                        [this, callLink] { open(callLink); });
    call->setObjectName(QStringLiteral("callButton"));
    auto* map = new OrvekOutlineButton(QStringLiteral("Открыть карту"), QStringLiteral("map"),
                                       [this, mapLink] { open(mapLink); });
    map->setObjectName(QStringLiteral("mapButton"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Equal stretch gives the call and map buttons half the row each.
    buttons->addWidget(call, 1);
    buttons->addWidget(map, 1);
    column->addLayout(buttons);

    // The page body's own spacing is wider than the 16 below the tiles.
    auto* sections = new QVBoxLayout;
    sections->setSpacing(16);
    sections->addLayout(grid);
    sections->addWidget(contacts);
    bodyLayout()->addLayout(sections);
}

void InfoScreen::open(const QUrl& link) {
    // A link that did not parse opens nothing, as one no application takes.
    if (link.isValid()) {
        urls_.open(link);
    }
}

// The picture is loaded once here. A null pixmap leaves the tile with only its surface fill,
// because paintEvent skips the image.
ServiceTile::ServiceTile(const QString& title, const QString& imageAsset,
                         const QString& description, QWidget* parent)
    : QAbstractButton(parent), image_(assetPixmap(imageAsset)) {
    setText(title);
    setAccessibleDescription(description);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kTileHeight);
    // The width follows the grid column; the height is fixed at kTileHeight, the same height
    // sizeHint reports.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A button's Button background role would make its labels draw in
    // ButtonText; they are ordinary text on the picture.
    setBackgroundRole(QPalette::Window);

    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("tileTitle"));
    heading->setWordWrap(true);
    OrvekTheme::style(heading, OrvekTheme::Text::title);
    auto* caption = new QLabel(description);
    caption->setObjectName(QStringLiteral("tileDescription"));
    caption->setWordWrap(true);
    OrvekTheme::style(caption, OrvekTheme::Text::body, OrvekTheme::mutedText);
    QLabel* openIcon = iconLabel("open_in_new", 20, OrvekTheme::accent);
    for (QWidget* child : {static_cast<QWidget*>(heading), static_cast<QWidget*>(caption),
                           static_cast<QWidget*>(openIcon)}) {
        // Clicks anywhere on the tile are the tile's.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(heading, 1);
    titleRow->addWidget(openIcon, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    // The leading stretch pushes the title row and caption to the bottom of the tile.
    column->addStretch();
    column->addLayout(titleRow);
    column->addWidget(caption);
}

QSize ServiceTile::sizeHint() const {
    // 280 is only the preferred width; the grid's stretched columns decide the real one.
    return {280, kTileHeight};
}

void ServiceTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset puts the 1 px border on pixel centres, so it is not cut at the widget's
    // edges.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, kTileRadius, kTileRadius);
    painter.fillPath(shape, OrvekTheme::surface);
    // save and restore scope the clip to the image and highlights. The border drawn after restore
    // is not clipped, so the outer half of its stroke survives.
    painter.save();
    painter.setClipPath(shape);
    if (!image_.isNull()) {
        // Cover: fill the tile, cut what overflows evenly on both sides.
        const QSizeF scaled = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        // For example, a 400×300 image on a 300×178 tile scales to 300×225, so the target starts
        // at y = -23.5 and 23.5 px are cut at the top and at the bottom.
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                            scaled.width(), scaled.height());
        painter.setOpacity(kTileImageOpacity);
        painter.drawPixmap(target, image_, QRectF(image_.rect()));
        // Opacity goes back to 1 so the highlights below are not dimmed as well.
        painter.setOpacity(1);
    }
    // The pressed and hover highlight stays inside the rounded corners.
    if (isDown()) {
        painter.fillPath(shape, OrvekTheme::tint(OrvekTheme::accent, 60));
    } else if (underMouse()) {
        painter.fillPath(shape, OrvekTheme::tint(Qt::white, 14));
    }
    painter.restore();
    const bool focused = hasFocus();
    // Focus replaces the plain 1 px border with the theme's focus pen rather than adding a second
    // ring.
    painter.setPen(focused ? OrvekTheme::focusPen() : QPen(OrvekTheme::border, 1));
    painter.drawPath(shape);
}

}  // namespace orvek
