#pragma once

#include <QAbstractButton>

namespace orvek {

// One entry of the side navigation: icon and label in a row that reacts to a
// click as a whole. The selected entry is tinted in the accent colour.
class NavButton : public QAbstractButton {
    Q_OBJECT

public:
    NavButton(const QString& iconName, const QString& label, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconName_;
    bool selected_ = false;
};

}  // namespace orvek
