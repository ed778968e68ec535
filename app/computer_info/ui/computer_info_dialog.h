#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "computer_info/computer_info.h"
#include "platform/environment.h"
#include "platform/process_launcher.h"
#include "platform/run_stop.h"
#include "platform/task_scope.h"

class QScrollArea;
class QScrollBar;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class RowBatches;

// The computer's description over the window, in six sections. It collects
// when it is first shown and again on request, and can open Device Manager.
// Nothing it shows leaves the computer.
//
// The sections appear at once and their rows follow, a batch per event-loop
// turn (RowBatches), so that a long description never holds the window still.
//
// It covers the whole window (a click beside the card closes it) and deletes
// itself when closed, once its body has gone; a collection still running
// then is stopped.
class ComputerInfoDialog : public QDialog {
    Q_OBJECT

public:
    // A collection that ends its work when stop is used.
    using Collect = std::function<QCoro::Task<ComputerInfo>(std::shared_ptr<RunStop> stop)>;

    // The width inside the sections' margin from which half-width sections
    // stand side by side.
    static constexpr int kTwoColumnWidth = 760;
    static constexpr int kSectionMargin = 20;
    static constexpr int kSectionSpacing = 16;

    // The card's size over a window of this size.
    static QSize cardSize(QSize window);

    // Covers the window that holds parent. collect gives a description or
    // throws; the launcher, environment and tasks must outlive the dialog.
    ComputerInfoDialog(QWidget* parent, Collect collect, ProcessLauncher& launcher,
                       const Environment& environment, TaskScope& tasks);
    ~ComputerInfoDialog() override;

    bool isLoading() const { return loading_; }
    // The sections are shown and rows are still being added to them.
    bool isBuilding() const;

    void done(int result) override;

signals:
    // Every row of the description just collected is in place.
    void sectionsBuilt();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Page Up, Page Down, Home and End scroll the description from wherever
    // the focus is in the dialog.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dropBody(std::function<void()> finished = {});
    QCoro::Task<void> load();
    void startLoad();
    void openDeviceManager();
    void followWindow();
    void render();
    QWidget* loadingBody();
    QWidget* failureBody();
    QWidget* contentBody(const ComputerInfo& info);
    QWidget* buildSections(const ComputerInfo& info);
    void placeScrollBar();

    Collect collect_;
    // Ends the collection under way when the dialog closes.
    std::shared_ptr<RunStop> collection_;
    ProcessLauncher& launcher_;
    const Environment& environment_;
    TaskScope& tasks_;
    QPointer<QWidget> window_;

    bool started_ = false;
    bool closing_ = false;
    bool loading_ = true;
    std::optional<QString> error_;
    std::optional<ComputerInfo> info_;

    QWidget* card_;
    QToolButton* refresh_;
    QVBoxLayout* bodyHolder_;
    QWidget* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    QPointer<RowBatches> rowBatches_;
};

}  // namespace orvek
