/*
 * An application-wide event filter, owned by app, turns Return or Enter on the focused, enabled
 * button into an animated click, as Space does. Every other event passes through untouched.
 */
#include "controls/button_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace orvek {
namespace {

class EnterPressesButtons final : public QObject {
public:
    explicit EnterPressesButtons(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("orvekEnterPressesButtons"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Keypad Enter carries KeypadModifier, so that is the one modifier allowed. Auto-repeats
        // are refused, so holding the key clicks only once.
        if (button == nullptr || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            key->modifiers().testAnyFlags(~Qt::KeyboardModifiers(Qt::KeypadModifier)) ||
            key->isAutoRepeat() || !button->isEnabled() || !button->hasFocus()) {
            return false;
        }
        // Drawn pressed for a moment, as with Space, then clicked.
        button->animateClick();
        // Consumed, so the key press does not also reach the button or its window.
        return true;
    }
};

}  // namespace

void letEnterPressButtons(QApplication& app) {
    // The filter's object name finds it among app's direct children, so a second call installs
    // nothing.
    if (app.findChild<QObject*>(QStringLiteral("orvekEnterPressesButtons"),
                                Qt::FindDirectChildrenOnly) == nullptr) {
        app.installEventFilter(new EnterPressesButtons(&app));
    }
}

}  // namespace orvek
