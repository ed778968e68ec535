#pragma once

#include <QAbstractButton>

namespace orvek {

// An on/off switch: a rounded track with a knob, the accent colour when on.
// It is a checkable button, so keyboards and screen readers toggle it as one.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The whole widget reacts, not only the painted track.
    bool hitButton(const QPoint& position) const override;
};

}  // namespace orvek
