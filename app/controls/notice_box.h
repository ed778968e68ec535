#pragma once

#include <QFrame>

namespace orvek {

// An accent-tinted box with a large icon, a bold title and a grey message:
// something the customer has to settle first.
class NoticeBox : public QFrame {
    Q_OBJECT

public:
    NoticeBox(const QString& iconName, const QString& title, const QString& message,
              QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvek
