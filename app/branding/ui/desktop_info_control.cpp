/*
 * Builds the panel row that shows whether the branded block on the wallpaper is on and lets the
 * user change it. The row holds an icon tile, a title and subtitle, one slot shared by the switch
 * and a spinner, and a message line underneath. State lives in enabled_, busy_, message_ and
 * messageIsSuccess_, and each change to it is followed by showState(), which pushes that state
 * into the widgets. Reads and switches run as coroutines started on the shared TaskScope. Each one
 * copies info_ and guards this with a QPointer, so a control destroyed during an await is not
 * touched afterwards.
 */
#include "branding/ui/desktop_info_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "assets/material_icons.h"
#include "branding/ui/toggle_switch.h"
#include "controls/announce.h"
#include "controls/orvek_theme.h"
#include "controls/progress_spinner.h"
#include "platform/task_scope.h"

namespace orvek {

namespace {

constexpr int kPadding = 20;
// The tile is a 44 px square with a 24 px glyph centred in it, which leaves 10 px on each side.
constexpr int kIconTile = 44;
constexpr int kIconSize = 24;

const QString kTitle = QStringLiteral("Информация ORVEK на рабочем столе");
const QString kSubtitle = QStringLiteral("Фирменный блок на обоях можно выключить в любое время.");
const QString kNowOn = QStringLiteral("Фирменный блок ORVEK включён.");
const QString kNowOff = QStringLiteral("Фирменный блок выключен, исходные обои восстановлены.");
const QString kFailed =
    QStringLiteral("Не удалось изменить оформление. Переустановите ORVEK Service и повторите.");

// Returns an unparented label that takes its parent when the row layout is installed in the panel.
// The glyph is rendered at the label's device pixel ratio.
QLabel* iconTile() {
    auto* tile = new QLabel;
    tile->setFixedSize(kIconTile, kIconTile);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(MaterialIcons::pixmap(QStringLiteral("wallpaper"), kIconSize,
                                          OrvekTheme::accent, tile->devicePixelRatioF()));
    const QColor tint = OrvekTheme::tint(OrvekTheme::accent, 36);
    tile->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1, %2, %3, %4); "
                                       "border-radius: 12px; }")
                            .arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue())
                            .arg(tint.alpha()));
    return tile;
}

// Word wrap lets a long text break inside the row instead of widening it.
QLabel* textLabel(const QString& text, OrvekTheme::Text role, const QColor& color) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    OrvekTheme::style(label, role, color);
    return label;
}

}  // namespace

// OrvekPanel gets no title and kPadding. The child widgets are created unparented here and are
// parented once their layouts are added to bodyLayout().
DesktopInfoControl::DesktopInfoControl(Services services, DesktopInfoLimits limits, QWidget* parent)
    : OrvekPanel(nullptr, kPadding, parent),
      tasks_(services.tasks),
      info_(services.launcher, services.environment, services.tasks, limits),
      switch_(new ToggleSwitch),
      progress_(new ProgressSpinner(28, OrvekTheme::accent)),
      messageLabel_(new QLabel) {
    setObjectName(QStringLiteral("desktopInfoControl"));
    switch_->setObjectName(QStringLiteral("desktopInfoSwitch"));
    switch_->setAccessibleName(kTitle);
    switch_->setAccessibleDescription(kSubtitle);
    progress_->setObjectName(QStringLiteral("desktopInfoProgress"));
    messageLabel_->setObjectName(QStringLiteral("desktopInfoMessage"));
    messageLabel_->setTextFormat(Qt::PlainText);
    messageLabel_->setWordWrap(true);

    // Title and subtitle stay together however tall the row is made.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch();
    texts->addWidget(textLabel(kTitle, OrvekTheme::Text::heading, OrvekTheme::text));
    texts->addWidget(textLabel(kSubtitle, OrvekTheme::Text::body, OrvekTheme::mutedText));
    texts->addStretch();
    // The switch and the spinner take turns in one slot, so the texts do not
    // reflow when they swap.
    auto* slot = new QWidget;
    // The slot is fixed at the switch's 52 by 32 size, so the 28 px spinner fits inside it.
    slot->setFixedSize(switch_->sizeHint());
    auto* slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(switch_, 0, Qt::AlignCenter);
    slotLayout->addWidget(progress_, 0, Qt::AlignCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(iconTile(), 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(slot, 0, Qt::AlignVCenter);
    bodyLayout()->addLayout(row);
    bodyLayout()->addWidget(messageLabel_);

    // toggled, not clicked: a screen reader's toggle action does not click.
    connect(switch_, &ToggleSwitch::toggled, this,
            [this](bool value) { tasks_.start(setBlockEnabled(value)); });
    // enabled_ is still empty here, so this first call shows the spinner until the read below
    // ends.
    showState();
    tasks_.start(refresh());
}

// Reads the current state and shows it. A failed read counts as off, so after a failure the switch
// still appears, unchecked. If the control was destroyed during the read, nothing is written.
QCoro::Task<void> DesktopInfoControl::refresh() {
    QPointer<DesktopInfoControl> self(this);
    // The services outlive the control, the control may not outlive the read.
    const DesktopInfo info = info_;
    bool enabled = false;
    try {
        enabled = co_await info.readEnabled();
    } catch (...) {
        enabled = false;
    }
    if (!self) {
        co_return;
    }
    enabled_ = enabled;
    showState();
}

// Runs the control script for the requested state, then reads back the state actually reached.
// Example: asking for on but reading back off sets enabled_ to false and shows the off message in
// red, because messageIsSuccess_ compares the state reached with value.
QCoro::Task<void> DesktopInfoControl::setBlockEnabled(bool value) {
    QPointer<DesktopInfoControl> self(this);
    const DesktopInfo info = info_;
    busy_ = true;
    message_.reset();
    showState();

    std::optional<bool> now;
    try {
        co_await info.runControlScript(value);
        // The read-back must not start if the control was destroyed while the script ran.
        if (!self) {
            co_return;
        }
        now = co_await info.readEnabled();
    } catch (...) {
        now.reset();
    }
    if (!self) {
        co_return;
    }
    if (now) {
        enabled_ = *now;
        messageIsSuccess_ = *now == value;
        message_ = *now ? kNowOn : kNowOff;
    } else {
        // Either the script or the read-back threw. The failure text is shown at once, while still
        // busy, and a fresh read then decides the switch position.
        messageIsSuccess_ = false;
        message_ = kFailed;
        showState();
        // The switch must show the registry's state, not the one asked for.
        co_await refresh();
        if (!self) {
            co_return;
        }
    }
    // Only now does the switch return, showing enabled_ as set by the read-back or by refresh().
    busy_ = false;
    showState();
}

void DesktopInfoControl::showState() {
    const bool settled = enabled_.has_value() && !busy_;
    {
        // Blocks toggled while the checked state is set from code, so mirroring the state never
        // starts another switch.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(enabled_.value_or(false));
    }
    switch_->setVisible(settled);
    // Hidden alone, it could still be toggled by a screen reader.
    switch_->setEnabled(settled);
    progress_->setVisible(!settled);

    const QString shown = message_.value_or(QString());
    // A message is announced only when it newly appears or its text changes, so repeated calls
    // with the same message stay silent. This is computed before setText, while the label still
    // holds the old text.
    const bool appears =
        message_.has_value() && (messageLabel_->isHidden() || messageLabel_->text() != shown);
    messageLabel_->setText(shown);
    OrvekTheme::style(messageLabel_, OrvekTheme::Text::bodyStrong,
                      messageIsSuccess_ ? OrvekTheme::success : OrvekTheme::error);
    messageLabel_->setVisible(message_.has_value());
    if (appears) {
        announce(messageLabel_, shown);
    }
}

}  // namespace orvek
