#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace orvek::test {

// Types text into widget key by key, as a customer does. QTest::keyClicks
// knows only ASCII keys; any other character arrives as the text of a key
// without a key code, as a keyboard layout delivers it.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(ch));
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

// Selects what the field holds and types text over it.
inline void typeOver(QWidget* editor, const QString& text) {
    QTest::mouseClick(editor, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeText(editor, text);
}

}  // namespace orvek::test
