#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <optional>

namespace orvek::test {

// Works a window the way a screen reader does: through the accessibility
// tree, by role and accessible name, never by object name.
class AccessibleUi {
public:
    explicit AccessibleUi(QWidget* root) : root_(root) {}

    // The first visible element below the root with this role and name.
    QAccessibleInterface* find(QAccessible::Role role, const QString& name) const {
        return find(QAccessible::queryAccessibleInterface(root_), role, name);
    }

    // Whether a screen reader finds a visible element saying this, whatever
    // its role: how a status or error reads out once it has appeared.
    bool says(const QString& name) const {
        // Widgets added to a shown layout appear once the loop has run.
        QCoreApplication::processEvents();
        return find(QAccessible::queryAccessibleInterface(root_), std::nullopt, name) != nullptr;
    }

    bool press(QAccessible::Role role, const QString& name) const {
        QAccessibleInterface* element = find(role, name);
        if (element == nullptr || element->actionInterface() == nullptr) {
            return false;
        }
        element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // A button pressed this way clicks a moment later, as if animated.
        if (auto* button = qobject_cast<QAbstractButton*>(element->object())) {
            return QTest::qWaitFor([button] { return !button->isDown(); });
        }
        return true;
    }

    bool type(const QString& label, const QString& text) const {
        QAccessibleInterface* field = find(QAccessible::EditableText, label);
        if (field == nullptr) {
            return false;
        }
        field->setText(QAccessible::Value, text);
        return true;
    }

private:
    static QAccessibleInterface* find(QAccessibleInterface* element,
                                      std::optional<QAccessible::Role> role, const QString& name) {
        if (element == nullptr || element->state().invisible) {
            return nullptr;
        }
        if ((!role || element->role() == *role) && element->text(QAccessible::Name) == name) {
            return element;
        }
        for (int i = 0; i < element->childCount(); ++i) {
            if (QAccessibleInterface* found = find(element->child(i), role, name)) {
                return found;
            }
        }
        return nullptr;
    }

    QWidget* root_;
};

}  // namespace orvek::test
