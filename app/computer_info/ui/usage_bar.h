#pragma once

#include <QColor>
#include <QWidget>

namespace orvek {

// How full a volume is: a rounded track filled to the fraction, red when
// the volume is nearly full.
class UsageBar : public QWidget {
    Q_OBJECT

public:
    // Above this the fill is red.
    static constexpr double kAlarmFraction = 0.9;

    // The fraction is clamped to 0..1.
    explicit UsageBar(double fraction, QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    QColor fillColour() const;

    QSize sizeHint() const override { return {120, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
};

}  // namespace orvek
