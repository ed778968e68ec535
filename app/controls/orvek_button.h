#pragma once

#include <QAbstractButton>
#include <functional>

namespace orvek {

// The look and the action rule shared by the primary and the outline button:
// 52 px high, an icon and a label that is cut with an ellipsis when it does
// not fit. Without an action the button is disabled.
class OrvekButton : public QAbstractButton {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    // An empty action disables the button.
    void setAction(Action action);

    // The label as drawn at the current width.
    QString visibleLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    enum class Fill { filled, outlined };

    OrvekButton(Fill fill, const QString& label, const QString& iconName, Action action,
                QWidget* parent);

    // What a busy button shows and whether it takes clicks; plain buttons
    // show their label and act whenever they have an action.
    virtual QString shownLabel() const { return text(); }
    virtual bool drawsIcon() const { return true; }
    virtual bool acceptsClicks() const { return true; }

    // Call when one of the three above changes.
    void refreshState();
    QRect iconRect() const;

    void paintEvent(QPaintEvent* event) override;

private:
    int contentWidth(const QString& label) const;
    void runAction();

    Fill fill_;
    QString iconName_;
    Action action_;
};

}  // namespace orvek
