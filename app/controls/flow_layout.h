#pragma once

#include <QLayout>
#include <functional>
#include <vector>

namespace orvek {

// Lays its widgets out left to right and starts a new line when the next one
// does not fit; each line is as high as its highest widget. How wide each
// widget is comes from a rule given the width inside the margins.
class FlowLayout : public QLayout {
public:
    using WidthRule = std::function<int(QWidget* widget, int availableWidth)>;

    // Without a rule a widget takes its preferred width, at most the whole.
    explicit FlowLayout(int horizontalSpacing, int verticalSpacing, WidthRule widthRule = {},
                        QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (or only measures); the height used.
    int arrange(const QRect& rect, bool apply) const;
    int widthOf(QLayoutItem* item, int available) const;

    int horizontalSpacing_;
    int verticalSpacing_;
    WidthRule widthRule_;
    std::vector<QLayoutItem*> items_;
};

}  // namespace orvek
