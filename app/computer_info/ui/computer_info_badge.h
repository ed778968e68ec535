#pragma once

#include <QColor>
#include <QLabel>

namespace orvek {

// A small rounded mark: the text in its colour on a faint fill of the same
// colour.
class ComputerInfoBadge : public QLabel {
    Q_OBJECT

public:
    ComputerInfoBadge(const QString& text, const QColor& colour, QWidget* parent = nullptr);

    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

}  // namespace orvek
