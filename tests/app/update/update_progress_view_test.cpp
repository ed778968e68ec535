/*
 * Checks the widgets of the required-update gate as the progress controls are given each phase:
 * the text and its colour, the progress bar, the action button and the restart note. The fixture
 * builds the controls around a real controller and task scope and counts each install request
 * through the callback. It puts them in a gate for version 1.0.30 build 31, shown at 900 by 700 so
 * visibility can be tested. Widgets are found by object name, so a renamed widget breaks these
 * tests.
 */
#include "update/ui/update_progress_view.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "controls/orvek_theme.h"
#include "platform/task_scope.h"
#include "update/in_app_update.h"
#include "update/ui/required_update_gate.h"
#include "update/ui/update_action_button.h"

namespace orvek {
namespace {

// Unlike a downloading-only helper, this takes any phase, so a row can give byte counts to a phase
// other than downloading.
UpdateProgress withBytes(UpdatePhase phase, std::optional<qint64> downloaded,
                         std::optional<qint64> total) {
    UpdateProgress progress = UpdateProgress::of(phase);
    progress.downloadedBytes = downloaded;
    progress.totalBytes = total;
    return progress;
}

class UpdateProgressControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The install callback only counts presses, so a test can tell the install action apart
        // from the button's other action.
        controls_ = new UpdateProgressControls(controller_, tasks_, [this] { ++installs_; });
        gate_.reset(buildRequiredUpdateGate({QStringLiteral("1.0.30"), 31}, controls_));
        gate_->resize(900, 700);
        gate_->show();
    }
    void TearDown() override {
        // The gate goes first, while the controller it was built with still exists; the controller
        // is disposed before the scope closes, and the scope must close within 2 s.
        gate_.reset();
        controller_.dispose();
        EXPECT_TRUE(tasks_.close(QDeadlineTimer(2000)));
    }

    // Finds a descendant of the gate by type and object name, or null when none matches.
    template <typename T>
    T* part(const char* name) {
        return gate_->findChild<T*>(QString::fromLatin1(name));
    }

    // Declared before the controller, which is built with it; members are destroyed in reverse
    // order, so the controller goes first.
    TaskScope tasks_;
    InAppUpdateController controller_{nullptr, tasks_};
    UpdateProgressControls* controls_ = nullptr;
    std::unique_ptr<QWidget> gate_;
    int installs_ = 0;
};

// The bar shows only for active phases. Its maximum is 1000 only while downloading with both
// counts, and 0, a bar with no fraction, otherwise. The button is busy and disabled while active.
// For deferred, failed and cancelled it offers a retry that is enabled only when the progress's
// third argument is true.
TEST_F(UpdateProgressControlsTest, TextBarButtonAndNoteByPhase) {
    const char* busy = "Обновление выполняется…";
    const char* retry = "Повторить";
    const struct {
        UpdateProgress progress;
        const char* text;
        bool bar;
        int barMaximum;  // 0: runs without a fraction
        const char* button;
        bool spinner;
        bool enabled;
    } rows[] = {
        {UpdateProgress::of(UpdatePhase::idle), "", false, 0, "Обновить", false, true},
        {UpdateProgress::of(UpdatePhase::starting),
         "Запускаем обновление. Если Windows запросит права, подтвердите запрос.", true, 0, busy,
         true, false},
        {UpdateProgress::of(UpdatePhase::queued), "Ожидаем запуска защищённого обновления…", true,
         0, busy, true, false},
        {UpdateProgress::of(UpdatePhase::checking), "Проверяем новую версию…", true, 0, busy, true,
         false},
        {withBytes(UpdatePhase::downloading, 1, 3), "Скачиваем обновление: 33%", true, 1000, busy,
         true, false},
        {withBytes(UpdatePhase::downloading, 4, std::nullopt), "Скачиваем обновление…", true, 0,
         busy, true, false},
        // Bytes outside the download do not make a fraction.
        {withBytes(UpdatePhase::verifying, 3, 3), "Проверяем подпись и целостность обновления…",
         true, 0, busy, true, false},
        {UpdateProgress::of(UpdatePhase::installing),
         "Устанавливаем обновление. Программа перезапустится.", true, 0, busy, true, false},
        {UpdateProgress::of(UpdatePhase::completed),
         "Обновление установлено. Ожидаем перезапуска программы.", false, 0,
         "Обновление установлено", false, false},
        {UpdateProgress::of(UpdatePhase::deferred, QStringLiteral("active_remote_session"), true),
         "Обновление отложено до завершения текущей удалённой помощи.", false, 0, retry, false,
         true},
        {UpdateProgress::of(UpdatePhase::failed, QStringLiteral("hash_mismatch"), false),
         "Проверка подлинности обновления не пройдена. Установка не запущена.", false, 0, retry,
         false, false},
        {UpdateProgress::of(UpdatePhase::failed, QStringLiteral("mystery"), true),
         "Не удалось завершить обновление. Повторите попытку.", false, 0, retry, false, true},
        {UpdateProgress::of(UpdatePhase::cancelled, QString(), false),
         "Запрос прав Windows отменён. Нажмите «Повторить», когда будете готовы.", false, 0, retry,
         false, false},
        {UpdateProgress::of(UpdatePhase::uncertain, QStringLiteral("control_unavailable")),
         "Не удалось получить состояние обновления. Проверим его ещё раз, не запуская вторую "
         "установку.",
         false, 0, "Проверить состояние", false, true},
    };
    auto* text = part<QLabel>("updateProgressText");
    auto* bar = part<QProgressBar>("updateProgressBar");
    auto* button = part<UpdateActionButton>("updateActionButton");
    auto* note = part<QLabel>("updateRestartNote");
    ASSERT_TRUE(text && bar && button && note);
    for (const auto& row : rows) {
        controls_->showProgress(row.progress);
        const std::string name = row.text;
        // The label is hidden exactly when the text is empty, which here happens only for idle.
        EXPECT_EQ(text->isVisible(), *row.text != '\0') << name;
        EXPECT_EQ(text->text().toStdString(), row.text);
        // Only the failed phase uses the error colour; deferred, cancelled and uncertain keep the
        // normal text colour.
        EXPECT_EQ(text->palette().color(QPalette::WindowText),
                  row.progress.phase == UpdatePhase::failed ? OrvekTheme::error : OrvekTheme::text)
            << name;
        EXPECT_EQ(bar->isVisible(), row.bar) << name;
        if (row.bar) {
            EXPECT_EQ(bar->maximum(), row.barMaximum) << name;
        }
        EXPECT_EQ(button->text().toStdString(), row.button) << name;
        EXPECT_EQ(button->isBusy(), row.spinner) << name;
        EXPECT_EQ(button->isEnabled(), row.enabled) << name;
        // The restart note follows active(), so it shows for the six working phases only.
        EXPECT_EQ(note->isVisible(), row.progress.active()) << name;
        if (row.progress.active()) {
            EXPECT_EQ(note->text(),
                      QStringLiteral("После установки ORVEK перезапустится автоматически."));
        }
    }
    controls_->showProgress(withBytes(UpdatePhase::downloading, 1, 3));
    // With a maximum of 1000, 1 of 3 bytes gives 333, finer than the 33% in the text.
    EXPECT_EQ(bar->value(), 333);
}

// What a screen reader reads: the label's accessible name follows the text.
// (The offscreen platform has no accessibility bridge, so the change events
// the controls raise cannot be observed here.)
TEST_F(UpdateProgressControlsTest, ScreenReadersReadTheCurrentText) {
    auto* label = part<QLabel>("updateProgressText");
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(spoken, nullptr);
    controls_->showProgress(UpdateProgress::of(UpdatePhase::checking));
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("Проверяем новую версию…"));
    controls_->showProgress(UpdateProgress::of(UpdatePhase::failed, QStringLiteral("no_update")));
    EXPECT_EQ(spoken->text(QAccessible::Name),
              QStringLiteral("Сервер пока не подтвердил доступность этой версии. Повторите "
                             "проверку позже."));
    // After a failure text the label must still count as visible to the screen reader.
    EXPECT_FALSE(spoken->state().invisible);
}

// A click at idle installs, and a deferral that allows a retry installs again.
TEST_F(UpdateProgressControlsTest, ButtonInstallsOrAsksForTheState) {
    auto* button = part<UpdateActionButton>("updateActionButton");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(installs_, 1);

    controls_->showProgress(UpdateProgress::of(UpdatePhase::deferred, QString(), true));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(installs_, 2);

    // Uncertain: a status query of the controller, never the install action.
    controls_->showProgress(UpdateProgress::of(UpdatePhase::uncertain));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(installs_, 2);

    // A failure that allows no retry disables the button, so the click reaches neither action.
    controls_->showProgress(UpdateProgress::of(UpdatePhase::failed, QString(), false));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(installs_, 2);
}

}  // namespace
}  // namespace orvek
