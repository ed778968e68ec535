/*
 * Deletes a detached widget tree over several event-loop turns. A PiecewiseDeleter parented to
 * owner takes a snapshot of the descendants. On each zero-interval timer tick it deletes the last
 * ones for at most 4 ms; when none are left, it deletes itself, which deletes the root. A QPointer
 * comes back null once its widget has been deleted, so a piece already deleted with an earlier
 * parent, or elsewhere, is skipped.
 */
#include "piecewise_deletion.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <vector>

namespace orvek {

namespace {

constexpr std::chrono::milliseconds kTurnTime{4};

class PiecewiseDeleter final : public QObject {
public:
    PiecewiseDeleter(QWidget* root, QObject* owner) : QObject(owner), root_(root) {
        // Parents come before their descendants here, so taking from the end
        // deletes leaves first and every deletion stays small.
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            pieces_.emplace_back(widget);
        }
        turn_.setInterval(0);
        connect(&turn_, &QTimer::timeout, this, &PiecewiseDeleter::deleteSome);
        turn_.start();
    }

    // Runs after the last piece is deleted, and also when owner is destroyed first; either way the
    // root and whatever it still holds go with it.
    ~PiecewiseDeleter() override { delete root_.data(); }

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
        }
    }

    QPointer<QWidget> root_;
    std::vector<QPointer<QWidget>> pieces_;
    QTimer turn_;
};

}  // namespace

void deleteInPieces(QWidget* root, QObject* owner) {
    if (root == nullptr) {
        return;
    }
    // Detached before the deleter takes its snapshot, so the old parent neither lays it out nor
    // deletes it.
    root->hide();
    root->setParent(nullptr);
    if (owner == nullptr) {
        delete root;
        return;
    }
    new PiecewiseDeleter(root, owner);
}

}  // namespace orvek
