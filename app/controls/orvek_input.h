#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace orvek {

// A filled text field with the icon in front and a floating label: the label
// rests in the empty field and moves above the text once there is text or
// focus. The border turns to the accent colour while the field has focus.
class OrvekInput : public QWidget {
    Q_OBJECT

public:
    // lines == 1: a single-line field; more: a multi-line field that tall.
    OrvekInput(const QString& label, const QString& iconName, int lines = 1,
               QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    // The inner editor, which holds the keyboard focus.
    QWidget* editor() const;

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshLabel();

    QString labelText_;
    QString iconName_;
    QLabel* floatingLabel_;
    QLineEdit* lineEdit_ = nullptr;
    QPlainTextEdit* textEdit_ = nullptr;
};

}  // namespace orvek
