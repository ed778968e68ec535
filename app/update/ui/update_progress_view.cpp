/*
 * Shows the controller's progress as a live text, a progress bar, one action button and a restart
 * note. The constructor connects to progressChanged and shows the current progress at once. Each
 * later change goes through showProgress, which updates every part and remembers what it showed.
 * press() decides from that remembered phase whether to re-query the controller or call the
 * install action.
 */
#include "update/ui/update_progress_view.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/announce.h"
#include "controls/orvek_theme.h"
#include "platform/task_scope.h"
#include "update/in_app_update.h"
#include "update/ui/update_action_button.h"

namespace orvek {

namespace {

// Fractions as tenths of a percent, so the bar moves smoothly.
constexpr int kBarSteps = 1000;

// Any active phase takes the running label before the switch, so the switch only covers settled
// phases.
QString buttonLabel(const UpdateProgress& progress) {
    if (progress.active()) {
        return QStringLiteral("Обновление выполняется…");
    }
    switch (progress.phase) {
        case UpdatePhase::uncertain:
            return QStringLiteral("Проверить состояние");
        case UpdatePhase::completed:
            return QStringLiteral("Обновление установлено");
        case UpdatePhase::deferred:
        case UpdatePhase::failed:
        case UpdatePhase::cancelled:
            return QStringLiteral("Повторить");
        default:
            return QStringLiteral("Обновить");
    }
}

// Idle and uncertain can always be pressed, and the retry phases only when they allow a retry.
// Active phases and completed cannot be pressed.
bool buttonEnabled(const UpdateProgress& progress) {
    switch (progress.phase) {
        case UpdatePhase::idle:
        case UpdatePhase::uncertain:
            return true;
        case UpdatePhase::deferred:
        case UpdatePhase::failed:
        case UpdatePhase::cancelled:
            return progress.canRetry;
        default:
            return false;
    }
}

}  // namespace

UpdateProgressControls::UpdateProgressControls(InAppUpdateController& controller, TaskScope& tasks,
                                               InstallAction install, QWidget* parent)
    : QWidget(parent),
      controller_(&controller),
      tasks_(tasks),
      install_(std::move(install)),
      text_(new QLabel),
      bar_(new QProgressBar),
      button_(new UpdateActionButton),
      note_(new QLabel(QStringLiteral("После установки ORVEK перезапустится автоматически."))) {
    setObjectName(QStringLiteral("updateProgressControls"));
    text_->setObjectName(QStringLiteral("updateProgressText"));
    // The phase text comes partly from the update helper's codes.
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    bar_->setObjectName(QStringLiteral("updateProgressBar"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    bar_->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 4px; }")
            .arg(OrvekTheme::field.name(), OrvekTheme::accent.name()));
    bar_->setAccessibleName(QStringLiteral("Ход обновления"));
    note_->setObjectName(QStringLiteral("updateRestartNote"));
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    OrvekTheme::style(note_, OrvekTheme::Text::caption, OrvekTheme::mutedText);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(text_);
    column->addWidget(bar_);
    column->addWidget(button_, 0, Qt::AlignHCenter);
    column->addWidget(note_);

    // Connected before the first showProgress, so no change is missed between reading the current
    // state and listening.
    connect(&controller, &InAppUpdateController::progressChanged, this,
            &UpdateProgressControls::showProgress);
    // The controller may already be in any phase, so the controls start in step with it.
    showProgress(controller.progress());
}

void UpdateProgressControls::showProgress(const UpdateProgress& progress) {
    // Stored before shown_ is overwritten, so the announcement below can compare the new text with
    // the previous one.
    const bool first = !shownOnce_;
    const QString previousText = shown_.text();
    shown_ = progress;
    shownOnce_ = true;
    const QString text = progress.text();
    text_->setText(text);
    // An empty text hides the label rather than leaving a blank line.
    text_->setVisible(!text.isEmpty());
    OrvekTheme::style(text_, OrvekTheme::Text::bodyStrong,
                      progress.phase == UpdatePhase::failed ? OrvekTheme::error : OrvekTheme::text);
    // The first text is always announced, and later ones only when the wording changed, so a poll
    // that repeats the same phase stays silent.
    if (first || text != previousText) {
        // A live region: the new text is read out as it appears.
        announce(text_, text);
    }

    bar_->setVisible(progress.active());
    // Only the download phase has a determinate bar, and its fraction is clamped to [0, 1] before
    // scaling.
    const std::optional<double> fraction =
        progress.phase == UpdatePhase::downloading ? progress.fraction() : std::nullopt;
    if (fraction) {
        bar_->setRange(0, kBarSteps);
        bar_->setValue(static_cast<int>(std::clamp(*fraction, 0.0, 1.0) * kBarSteps));
    } else {
        // Without a fraction the bar runs on its own.
        bar_->setRange(0, 0);
    }

    // The busy flag follows active(), so the spinner shows exactly while the bar does. A phase
    // that allows no press gets an empty Action.
    button_->setState(buttonLabel(progress), progress.active(),
                      buttonEnabled(progress) ? [this] { press(); } : OrvekButton::Action());
    note_->setVisible(progress.active());
}

void UpdateProgressControls::press() {
    // In the uncertain phase the button only asks again; it never starts an installation. The
    // QPointer is null once the controller is gone.
    if (shown_.phase == UpdatePhase::uncertain) {
        if (controller_) {
            tasks_.start(controller_->checkStatus());
        }
        return;
    }
    // Every other press is handed to the caller's install action, if one was given.
    if (install_) {
        install_();
    }
}

}  // namespace orvek
