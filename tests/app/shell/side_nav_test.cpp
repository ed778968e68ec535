/*
 * Exercises a shown SideNav, finding its parts by object name. It covers the customer card that
 * replaces the profile hint only for a complete profile, labels that show typed markup literally,
 * and navigation entries that each emit pageSelected with their own page. It also covers the
 * update-check button, which setUpdateCheckRunning locks while a check runs.
 */
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "markup_probe.h"
#include "shell/nav_button.h"
#include "shell/side_nav.h"

namespace orvek {
namespace {

// A complete profile in the constructor's order: phone, first name, last name, company. The
// incomplete rows below copy it and blank one field at a time.
const ClientProfile kReady{QStringLiteral("+77011234567"), QStringLiteral("Айгерим"),
                           QStringLiteral("Садыкова"), QStringLiteral("ТОО Алтын")};

// Finds a label by object name. A missing name yields null and the tests dereference the result
// directly, so every name used here must exist in SideNav.
QLabel* label(const SideNav& nav, const char* name) {
    return nav.findChild<QLabel*>(QString::fromLatin1(name));
}

// The index is cast to ShellPage, so it must lie in 0..kShellPageCount-1. navEntryName gives the
// object name the entry is found under.
NavButton* entry(const SideNav& nav, int index) {
    return nav.findChild<NavButton*>(navEntryName(static_cast<ShellPage>(index)));
}

TEST(SideNav, ShowsTheCustomerOnlyWhenEveryProfileFieldIsFilled) {
    SideNav nav;
    // Shown first because isVisible stays false for every child of a window that was never shown,
    // which would make the visibility checks meaningless.
    nav.show();

    nav.setProfile(kReady);
    EXPECT_TRUE(label(nav, "customerName")->isVisible());
    // The name label joins first and last name with a single space.
    EXPECT_EQ(label(nav, "customerName")->text(), QStringLiteral("Айгерим Садыкова"));
    EXPECT_EQ(label(nav, "customerCompany")->text(), QStringLiteral("ТОО Алтын"));
    EXPECT_EQ(label(nav, "customerPhone")->text(), QStringLiteral("+77011234567"));
    EXPECT_FALSE(label(nav, "profileHint")->isVisible());

    // Each row leaves one field out. A last name of three spaces still counts as missing, so
    // fields are expected to be judged after trimming. The empty brace list blanks all four
    // fields.
    const struct {
        const char* missing;
        ClientProfile profile;
    } incomplete[] = {
        {"phone", {QString(), kReady.firstName, kReady.lastName, kReady.company}},
        {"first name", {kReady.phone, QString(), kReady.lastName, kReady.company}},
        {"last name", {kReady.phone, kReady.firstName, QStringLiteral("   "), kReady.company}},
        {"company", {kReady.phone, kReady.firstName, kReady.lastName, QString()}},
        {"everything", {}},
    };
    // The same widget takes every row in turn, so each case also shows the card staying hidden
    // after a different incomplete profile.
    for (const auto& row : incomplete) {
        nav.setProfile(row.profile);
        EXPECT_TRUE(label(nav, "profileHint")->isVisible()) << row.missing;
        EXPECT_EQ(label(nav, "profileHint")->text(),
                  QStringLiteral("Заполните профиль клиента перед подачей заявок."));
        EXPECT_FALSE(label(nav, "customerName")->isVisible()) << row.missing;
    }
}

TEST(SideNav, ShowsWhatTheCustomerTypedAsTypedMarkupAndAll) {
    // The phone and first name carry HTML tags and the company carries the probe's text. Each
    // label must give back exactly the typed characters, both as text and through spokenText, and
    // imageDrawnOn must report false for the whole panel.
    const test::MarkupProbe probe;
    SideNav nav;
    nav.setProfile({QStringLiteral("<b>+77011234567</b>"), QStringLiteral("<i>Айгерим</i>"),
                    QStringLiteral("Садыкова"), probe.text()});
    // Sized at the panel's declared width and shown, so the labels are laid out and painted before
    // imageDrawnOn inspects the panel.
    nav.resize(SideNav::kWidth, 900);
    nav.show();
    const std::pair<const char*, QString> typed[] = {
        {"customerName", QStringLiteral("<i>Айгерим</i> Садыкова")},
        {"customerCompany", probe.text()},
        {"customerPhone", QStringLiteral("<b>+77011234567</b>")},
    };
    for (const auto& [name, text] : typed) {
        ASSERT_TRUE(label(nav, name)->isVisible()) << name;
        EXPECT_EQ(label(nav, name)->text(), text) << name;
        EXPECT_EQ(test::spokenText(label(nav, name)).toStdString(), text.toStdString());
    }
    EXPECT_FALSE(test::MarkupProbe::imageDrawnOn(nav));
}

TEST(SideNav, EveryEntryReportsItsIndexEvenWithAnIncompleteProfile) {
    SideNav nav;
    // An empty profile keeps the hint up; the loop below shows it disables no entry.
    nav.setProfile({});
    nav.show();
    QSignalSpy selected(&nav, &SideNav::pageSelected);

    const QString labels[] = {QStringLiteral("Профиль"), QStringLiteral("Заявка"),
                              QStringLiteral("Удалённая помощь"), QStringLiteral("О нас"),
                              QStringLiteral("История")};
    // After each click the spy must hold exactly index+1 signals, so one click emits once and
    // carries its own page, never a neighbour's.
    for (int index = 0; index < kShellPageCount; ++index) {
        NavButton* button = entry(nav, index);
        ASSERT_NE(button, nullptr) << index;
        EXPECT_EQ(button->text(), labels[index]);
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(selected.count(), index + 1);
        EXPECT_EQ(selected.last().at(0).value<ShellPage>(), static_cast<ShellPage>(index));
    }

    // Selection is exclusive: after choosing about, every other entry reports isSelected false.
    nav.setSelectedPage(ShellPage::about);
    for (int index = 0; index < kShellPageCount; ++index) {
        EXPECT_EQ(entry(nav, index)->isSelected(),
                  static_cast<ShellPage>(index) == ShellPage::about)
            << index;
    }
}

TEST(SideNav, UpdateButtonIsDisabledWhileACheckRuns) {
    SideNav nav;
    nav.show();
    auto* button = nav.findChild<QAbstractButton*>(QStringLiteral("updateCheckButton"));
    ASSERT_NE(button, nullptr);
    QSignalSpy requested(&nav, &SideNav::updateCheckRequested);

    EXPECT_EQ(button->text(), QStringLiteral("Проверить обновление"));
    // A click while idle emits updateCheckRequested once.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);

    // While running, the button shows another caption and is disabled, so the second click emits
    // nothing and the count stays at 1.
    nav.setUpdateCheckRunning(true);
    EXPECT_EQ(button->text(), QStringLiteral("Проверяем..."));
    EXPECT_FALSE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(requested.count(), 1);

    // Clearing the flag restores both the enabled state and the idle caption.
    nav.setUpdateCheckRunning(false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Проверить обновление"));
    // The version label is compared in full, with the version followed by the build number in
    // brackets.
    EXPECT_EQ(label(nav, "versionLabel")->text(), QStringLiteral("Версия 1.0.28 (29)"));
}

}  // namespace
}  // namespace orvek
