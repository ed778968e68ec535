#pragma once

#include "controls/orvek_button.h"

namespace orvek {

class ProgressSpinner;

// The gate's one button: the download icon, or a small spinner while the
// update runs; its label and availability follow the update's phase.
class UpdateActionButton final : public OrvekButton {
    Q_OBJECT

public:
    explicit UpdateActionButton(QWidget* parent = nullptr);

    // busy: the spinner in place of the icon.
    void setState(const QString& label, bool busy, Action action);
    bool isBusy() const { return busy_; }

    // Wide enough for the longest label of any phase, so the button keeps
    // its size as the update goes on.
    QSize sizeHint() const override;

protected:
    bool drawsIcon() const override { return !busy_; }
    void resizeEvent(QResizeEvent* event) override;

private:
    ProgressSpinner* spinner_;
    bool busy_ = false;
};

}  // namespace orvek
