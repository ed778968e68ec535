/*
 * Takes a widget tree apart over several event-loop turns. deleteInPieces hides the root and
 * creates a deleter whose parent is owner. The deleter lists the root and all its descendants, and
 * a zero-interval timer deletes from the end of that list for up to kTurnTime each turn. When the
 * list is empty, the timer stops, the deleter schedules its own deletion and runs finished.
 */
#include "computer_info/ui/piecewise_deletion.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <vector>

namespace orvek {

namespace {

// The clock is checked before each deletion, so every turn deletes at least one widget, even after
// a slow one.
constexpr std::chrono::milliseconds kTurnTime{4};

class PiecewiseDeleter final : public QObject {
public:
    PiecewiseDeleter(QWidget* root, QObject* owner, std::function<void()> finished)
        : QObject(owner), finished_(std::move(finished)) {
        // Parents come before their descendants here, so taking from the end
        // deletes leaves first and every deletion stays small.
        pieces_.emplace_back(root);
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            pieces_.emplace_back(widget);
        }
        turn_.setInterval(0);
        connect(&turn_, &QTimer::timeout, this, &PiecewiseDeleter::deleteSome);
        turn_.start();
    }

private:
    void deleteSome() {
        QElapsedTimer clock;
        clock.start();
        while (!pieces_.empty() && clock.elapsed() < kTurnTime.count()) {
            delete pieces_.back().data();
            pieces_.pop_back();
        }
        if (pieces_.empty()) {
            turn_.stop();
            deleteLater();
            if (finished_) {
                finished_();
            }
        }
    }

    std::function<void()> finished_;
    // A QPointer becomes null if its widget goes some other way first, and deleting null does
    // nothing.
    std::vector<QPointer<QWidget>> pieces_;
    QTimer turn_;
};

}  // namespace

void deleteInPieces(QWidget* root, QObject* owner, std::function<void()> finished) {
    // With no tree, finished runs at once, before deleteInPieces returns.
    if (root == nullptr) {
        if (finished) {
            finished();
        }
        return;
    }
    root->hide();
    new PiecewiseDeleter(root, owner, std::move(finished));
}

}  // namespace orvek
