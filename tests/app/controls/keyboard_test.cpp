// The shared controls by keyboard alone: which keys press a focused button,
// where a screen starts, and how a snack bar is sent away.

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/app_page.h"
#include "controls/button_keys.h"
#include "controls/keyboard_focus.h"
#include "controls/orvek_input.h"
#include "controls/orvek_outline_button.h"
#include "controls/orvek_primary_button.h"
#include "controls/snack_bar.h"

namespace orvek {
namespace {

// Shows and activates the window and reports whether it became active within the wait; the key
// clicks and focus checks below depend on an active window.
bool shownActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

TEST(ButtonKeys, EnterReturnAndSpacePressTheFocusedButtonAndNothingElseDoes) {
    // Installed on the application itself, so it applies to every button in every window built
    // below.
    letEnterPressButtons(*qApp);
    letEnterPressButtons(*qApp);  // a second shell's call adds no second press
    // Return, keypad Enter and Space must press a focused button once; Return with Control and a
    // plain letter must not. Each case is tried on both button kinds.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 1}, {Qt::Key_Enter, Qt::KeypadModifier, 1},
        {Qt::Key_Space, Qt::NoModifier, 1},  {Qt::Key_Return, Qt::ControlModifier, 0},
        {Qt::Key_A, Qt::NoModifier, 0},
    };
    for (const auto& c : cases) {
        int primary = 0;
        int plain = 0;
        // A new window and new counters for each case, so presses from one case cannot count
        // toward another.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* button = new OrvekPrimaryButton(QStringLiteral("Отправить заявку"),
                                              QStringLiteral("send"), [&primary] { ++primary; });
        // Qt's own buttons, as the icon-only ones are.
        auto* tool = new QToolButton;
        tool->setAccessibleName(QStringLiteral("Обновить"));
        QObject::connect(tool, &QToolButton::clicked, [&plain] { ++plain; });
        layout->addWidget(button);
        layout->addWidget(tool);
        ASSERT_TRUE(shownActive(window));
        for (QAbstractButton* target :
             {static_cast<QAbstractButton*>(button), static_cast<QAbstractButton*>(tool)}) {
            // Focus goes to the button before the key, so the key reaches that button.
            target->setFocus();
            QTest::keyClick(target, c.key, c.modifiers);
        }
        // Pressed by key, a button clicks once it has been drawn down.
        QTest::qWait(200);
        // Both counts must match, so the rule holds for a plain Qt button as well as for the
        // shared one.
        EXPECT_EQ(primary, c.presses) << c.key << " " << c.modifiers;
        EXPECT_EQ(plain, c.presses) << c.key << " " << c.modifiers;
    }
}

TEST(KeyboardFocus, AScreenStartsAtItsFirstControlThatTakesTheFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The outline button has no action and so is disabled, and the line edit is hidden below. Both
    // come before the input, so focusFirstControl has to skip them to reach it.
    auto* disabled = new OrvekOutlineButton(QStringLiteral("GPS"), QStringLiteral("my_location"));
    auto* hidden = new QLineEdit;
    auto* field = new OrvekInput(QStringLiteral("Имя"), QStringLiteral("person"));
    auto* after =
        new OrvekPrimaryButton(QStringLiteral("Сохранить профиль"), QStringLiteral("save"), [] {});
    for (QWidget* widget : {static_cast<QWidget*>(disabled), static_cast<QWidget*>(hidden),
                            static_cast<QWidget*>(field), static_cast<QWidget*>(after)}) {
        layout->addWidget(widget);
    }
    hidden->hide();
    ASSERT_TRUE(shownActive(window));
    after->setFocus();

    focusFirstControl(&window);
    // Focus lands on the input's inner editor, not on the input widget itself.
    EXPECT_EQ(QApplication::focusWidget(), field->editor());

    // A screen without such a control leaves the focus where it was.
    QWidget empty;
    // This window has no widgets at all, so there is nothing to focus.
    new QVBoxLayout(&empty);
    focusFirstControl(&empty);
    EXPECT_EQ(QApplication::focusWidget(), field->editor());
}

TEST(AppPage, IsNoStopOfTabAndScrollsByPageKeysFromAControlInIt) {
    AppPage page(QStringLiteral("История заявок"), QStringLiteral("Заявки клиента."),
                 QStringLiteral("assets/services/repair.jpg"));
    auto* button =
        new OrvekOutlineButton(QStringLiteral("ORVEK"), QStringLiteral("storefront"), [] {});
    page.bodyLayout()->addWidget(button);
    // The spacing makes the body far taller than the 500-pixel page, so the scroll bar has room to
    // move.
    page.bodyLayout()->addSpacing(3000);
    page.resize(800, 500);
    ASSERT_TRUE(shownActive(page));
    // The page itself must not be a Tab stop.
    EXPECT_FALSE(page.focusPolicy() & Qt::TabFocus);

    button->setFocus();
    const int before = page.verticalScrollBar()->value();
    // Page Down sent to a control inside the page must scroll the page while focus stays on that
    // control.
    QTest::keyClick(button, Qt::Key_PageDown);
    EXPECT_GT(page.verticalScrollBar()->value(), before);
    EXPECT_EQ(QApplication::focusWidget(), button);
}

TEST(SnackBar, EscapeSendsItAwayWhereverTheFocusIs) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new OrvekInput(QStringLiteral("Имя"), QStringLiteral("person"));
    layout->addWidget(field);
    window.resize(600, 400);
    ASSERT_TRUE(shownActive(window));
    field->setFocus();
    // A QPointer becomes null once the bar is deleted, which is what the wait below checks.
    QPointer<SnackBar> bar = SnackBar::showOn(&window, QStringLiteral("Обновлений нет."));
    ASSERT_TRUE(bar->isVisible());

    // Escape goes to the field's editor, not to the bar, so the bar must react to a key sent
    // elsewhere.
    QTest::keyClick(field->editor(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&bar] { return bar.isNull(); }));
    // Sending the bar away must not move the focus off the field.
    EXPECT_EQ(QApplication::focusWidget(), field->editor());
}

}  // namespace
}  // namespace orvek
