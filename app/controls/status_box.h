#pragma once

#include <QFrame>

class QLabel;

namespace orvek {

// The outcome of a screen's last action: green when it succeeded, red when
// it did not.
class StatusBox : public QFrame {
    Q_OBJECT

public:
    StatusBox(const QString& message, bool success, QWidget* parent = nullptr);

    void setStatus(const QString& message, bool success);
    // Shows the box with this message; screen readers hear it as it appears.
    void present(const QString& message, bool success);
    QString message() const;
    bool isSuccess() const { return success_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tone() const;

    QLabel* message_;
    bool success_;
};

}  // namespace orvek
