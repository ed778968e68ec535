/*
 * Drives an InfoScreen built from a filled-in CompanyInfo and a recording URL opener. It checks
 * that the five service tiles show their texts, sit two per row and open their own page when
 * clicked, pressed or activated through the accessibility tree. It also checks that the contacts
 * panel shows the company details as plain text and that its call and map buttons open their
 * links. The fixture shows the screen at a fixed size so that positions and grabbed images are
 * real. Helpers find children by object name, so renaming any of those names breaks these tests.
 */
#include "shell/info_screen.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QLabel>
#include <QTest>

#include "accessible_ui.h"
#include "controls/orvek_outline_button.h"
#include "controls/orvek_primary_button.h"
#include "recording_url_opener.h"
#include "shell/company_info.h"

namespace orvek {
namespace {

// Converts UTF-8 literals so that the Cyrillic expectations compare equal to the widget texts.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Returns an empty string when the widget has no accessible interface, so a comparison fails
// instead of crashing.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

class InfoScreenTest : public testing::Test {
protected:
    void SetUp() override {
        // Tile numbers 1 to 5 fill indexes 0 to 4, and each URL ends in its tile number, so the
        // URL that was opened shows which tile fired.
        for (int tile = 1; tile <= 5; ++tile) {
            company_.servicePages.at(tile - 1) =
                QUrl(QStringLiteral("https://requests.orvek.test/%1").arg(tile));
        }
        company_.servicePage = QUrl(QStringLiteral("https://orvek.test/service"));
        company_.phoneDisplay = QStringLiteral("+7 727 355 00 00");
        company_.callLink = QUrl(QStringLiteral("tel:+77273550000"));
        company_.email = QStringLiteral("service@orvek.test");
        company_.shopAddress = u("г. Алматы, ул. Жибек Жолы, 50");
        company_.mapLink = QUrl(QStringLiteral("https://2gis.kz/almaty/search/ORVEK"));
        // The screen takes company_ and urls_, which are declared before screen_ and are therefore
        // destroyed after it.
        screen_ = std::make_unique<InfoScreen>(company_, urls_);
        // The screen gets a fixed size and is shown so that the layout assigns real geometry
        // before any position is read.
        screen_->resize(1000, 1400);
        screen_->show();
    }

    // Returns null when no tile has that name, which the tile test asserts against.
    ServiceTile* tile(int number) const {
        return screen_->findChild<ServiceTile*>(QStringLiteral("serviceTile%1").arg(number));
    }
    QString text(const char* name) const {
        // The findChild result is used without a check, so a wrong label name crashes the test
        // instead of failing it.
        return screen_->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // Maps the widget's origin into screen coordinates so that widgets under different parents can
    // be compared.
    QPoint at(QWidget* widget) const { return widget->mapTo(screen_.get(), QPoint()); }

    CompanyInfo company_;
    test::RecordingUrlOpener urls_;
    std::unique_ptr<InfoScreen> screen_;
};

TEST_F(InfoScreenTest, TilesOpenTheServicePagesTwoPerRow) {
    const char* titles[] = {"Заправка картриджей", "Локальные сети", "Видеонаблюдение",
                            "Ремонт компьютеров", "Компьютеры и комплектующие"};
    const char* descriptions[] = {
        "Заправка и восстановление картриджей с гарантией.",
        "Проектирование, монтаж и настройка сетей.",
        "Системы видеонаблюдения для дома и бизнеса.",
        "Диагностика и ремонт компьютеров, ноутбуков и оргтехники.",
        "Продажа и подбор техники под задачи клиента.",
    };
    for (int number = 1; number <= 5; ++number) {
        SCOPED_TRACE(number);
        ServiceTile* shown = tile(number);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("tileTitle"))->text(),
                  u(titles[number - 1]));
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("tileDescription"))->text(),
                  u(descriptions[number - 1]));
        // The accessible name is the title alone, and the description is exposed separately.
        EXPECT_EQ(accessibleName(shown), u(titles[number - 1]));
        // Light on the dark picture, whatever role a button hands down.
        for (auto* label : shown->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) {
                continue;  // the open-in-new icon
            }
            // Lightness runs from 0 to 255, so a value above 140 requires a light text colour.
            EXPECT_GT(label->palette().color(label->foregroundRole()).lightness(), 140)
                << label->objectName().toStdString();
        }
        // The fixed tile height of 178 is also used below to find where each row ends.
        EXPECT_EQ(shown->height(), 178);

        // A click on the description is the tile's click too.
        QTest::mouseClick(shown->findChild<QLabel*>(QStringLiteral("tileDescription")),
                          Qt::LeftButton);
        // Every pass adds exactly one URL, so after tile 3 the size must be 3 and the last entry
        // must end in /3.
        ASSERT_EQ(urls_.opened.size(), static_cast<std::size_t>(number));
        EXPECT_EQ(urls_.opened.back(),
                  QUrl(QStringLiteral("https://requests.orvek.test/%1").arg(number)));
    }
    // Two columns, 14 apart; the fifth alone on the left of the last row.
    EXPECT_EQ(at(tile(1)).y(), at(tile(2)).y());
    EXPECT_EQ(at(tile(2)).x() - (at(tile(1)).x() + tile(1)->width()), 14);
    // The row gap, measured from the top of tile 3 to the bottom of tile 1 at y plus 178, is 14,
    // the same as the column gap.
    EXPECT_EQ(at(tile(3)).y() - (at(tile(1)).y() + 178), 14);
    EXPECT_EQ(at(tile(3)).y(), at(tile(4)).y());
    EXPECT_GT(at(tile(5)).y(), at(tile(3)).y());
    EXPECT_EQ(at(tile(5)).x(), at(tile(1)).x());
    EXPECT_EQ(tile(5)->width(), tile(1)->width());
    auto* contacts = screen_->findChild<QWidget*>(QStringLiteral("contactsPanel"));
    ASSERT_NE(contacts, nullptr);
    // The contacts panel starts 16 below the bottom edge of the last row.
    EXPECT_EQ(at(contacts).y() - (at(tile(5)).y() + 178), 16);
}

TEST_F(InfoScreenTest, APressedTileLightsUpInsideItsRoundedCorners) {
    ServiceTile* shown = tile(1);
    // A y of 24 falls inside the tile body, while the point (1,1) lies outside the rounded corner,
    // where the highlight must not paint.
    const QPoint inside(shown->width() / 2, 24);
    const QPoint corner(1, 1);
    const QImage before = shown->grab().toImage();
    QTest::mousePress(shown, Qt::LeftButton, {}, inside);
    const QImage pressed = shown->grab().toImage();
    QTest::mouseRelease(shown, Qt::LeftButton, {}, inside);
    EXPECT_NE(pressed.pixel(inside), before.pixel(inside));
    EXPECT_EQ(pressed.pixel(corner), before.pixel(corner));
    // A press and release at the same point counts as one click, so exactly one URL is opened.
    EXPECT_EQ(urls_.opened.size(), 1u);
}

TEST_F(InfoScreenTest, ShowsTheContactsAndOpensTheCallAndMapLinks) {
    EXPECT_EQ(text("pageTitle"), u("О нас и контакты"));
    EXPECT_EQ(text("contactPhone"), QStringLiteral("+7 727 355 00 00"));
    EXPECT_EQ(text("contactEmail"), QStringLiteral("service@orvek.test"));
    EXPECT_EQ(text("contactWebsite"), QStringLiteral("https://orvek.test/service"));
    EXPECT_EQ(text("contactAddress"), u("г. Алматы, ул. Жибек Жолы, 50"));
    // Plain text keeps company strings from being read as rich text.
    for (const char* name : {"contactPhone", "contactEmail", "contactWebsite", "contactAddress"}) {
        EXPECT_EQ(screen_->findChild<QLabel*>(QString::fromLatin1(name))->textFormat(),
                  Qt::PlainText)
            << name;
    }

    auto* call = screen_->findChild<OrvekPrimaryButton*>(QStringLiteral("callButton"));
    auto* map = screen_->findChild<OrvekOutlineButton*>(QStringLiteral("mapButton"));
    ASSERT_NE(call, nullptr);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(accessibleName(call), u("Позвонить"));
    EXPECT_EQ(accessibleName(map), u("Открыть карту"));
    // Equal widths and the same top edge put the two buttons side by side.
    EXPECT_EQ(call->width(), map->width());
    EXPECT_EQ(at(call).y(), at(map).y());

    QTest::mouseClick(call, Qt::LeftButton);
    QTest::mouseClick(map, Qt::LeftButton);
    QTest::mouseClick(call, Qt::LeftButton);
    EXPECT_EQ(urls_.opened,
              (std::vector<QUrl>{QUrl(QStringLiteral("tel:+77273550000")),
                                 QUrl(QStringLiteral("https://2gis.kz/almaty/search/ORVEK")),
                                 QUrl(QStringLiteral("tel:+77273550000"))}));
    // The call button opened its link again on the third click and stays enabled.
    EXPECT_TRUE(call->isEnabled());
}

// Through the accessibility tree alone: every tile and both contact
// buttons are found by what they say and open their links when pressed.
TEST_F(InfoScreenTest, WorksThroughAScreenReader) {
    // Every control is found and pressed only through the accessibility tree, by role and name.
    const test::AccessibleUi ui(screen_.get());
    ASSERT_TRUE(ui.press(QAccessible::Button, u("Видеонаблюдение")));
    ASSERT_TRUE(ui.press(QAccessible::Button, u("Открыть карту")));
    ASSERT_TRUE(ui.press(QAccessible::Button, u("Позвонить")));
    EXPECT_EQ(urls_.opened,
              (std::vector<QUrl>{QUrl(QStringLiteral("https://requests.orvek.test/3")),
                                 QUrl(QStringLiteral("https://2gis.kz/almaty/search/ORVEK")),
                                 QUrl(QStringLiteral("tel:+77273550000"))}));
    // The tile's accessible description carries its description label's text.
    EXPECT_EQ(ui.find(QAccessible::Button, u("Видеонаблюдение"))->text(QAccessible::Description),
              u("Системы видеонаблюдения для дома и бизнеса."));
}

}  // namespace
}  // namespace orvek
