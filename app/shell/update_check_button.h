#pragma once

#include <QAbstractButton>

namespace orvek {

class ProgressSpinner;

// The side navigation's "Проверить обновление". While a check runs it shows a
// spinner with "Проверяем..." and is disabled.
class UpdateCheckButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit UpdateCheckButton(QWidget* parent = nullptr);

    void setRunning(bool running);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect iconRect() const;

    ProgressSpinner* spinner_;
};

}  // namespace orvek
