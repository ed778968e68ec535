/*
 * Places items in lines from left to right. arrange both measures and places: heightForWidth calls
 * it without moving anything, and setGeometry calls it to give each item its rectangle. The layout
 * owns its items and deletes them when destroyed, while takeAt hands one back to the caller.
 */
#include "controls/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace orvek {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, WidthRule widthRule,
                       QWidget* parent)
    : QLayout(parent),
      horizontalSpacing_(horizontalSpacing),
      verticalSpacing_(verticalSpacing),
      widthRule_(std::move(widthRule)) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    for (QLayoutItem* item : items_) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const {
    // The widest item minimum plus the margins is enough for one item per line; any extra height
    // comes through heightForWidth.
    return minimumSize();
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::widthOf(QLayoutItem* item, int available) const {
    const int width = widthRule_ && item->widget() ? widthRule_(item->widget(), available)
                                                   : item->sizeHint().width();
    // Clamped to the inner width, and to 0 when that is negative: with 300 px available, a rule
    // answering 350 gives 300.
    return std::clamp(width, 0, std::max(available, 0));
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const int available = inner.width();
    int x = inner.x();
    int y = inner.y();
    int lineHeight = 0;
    bool lineEmpty = true;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            // Empty items, such as those of hidden widgets, take neither room nor spacing.
            continue;
        }
        const int width = widthOf(item, available);
        // The first item on a line never wraps, so no line is left empty. Widths 140, 140 and 140
        // with spacing 10 in 300 px: x is 0, then 150, then 300, and 300 + 140 > 300 starts a
        // second line.
        if (!lineEmpty && x + width > inner.x() + available) {
            x = inner.x();
            y += lineHeight + verticalSpacing_;
            lineHeight = 0;
        }
        const int height =
            item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        if (apply) {
            item->setGeometry(QRect(x, y, width, height));
        }
        x += width + horizontalSpacing_;
        lineHeight = std::max(lineHeight, height);
        lineEmpty = false;
    }
    const QMargins margins = contentsMargins();
    // y began below the top margin, so this counts the top margin, every line and gap, and the
    // bottom margin. With no items, it is the two margins alone.
    return y + lineHeight - rect.y() + margins.bottom();
}

}  // namespace orvek
