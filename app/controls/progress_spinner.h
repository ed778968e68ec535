#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace orvek {

// A turning arc that shows that something is under way. It animates only
// while it is visible.
class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    explicit ProgressSpinner(int diameter, QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace orvek
