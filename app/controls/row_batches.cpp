#include "controls/row_batches.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace orvek {

RowBatches::RowBatches(std::chrono::nanoseconds batchTime, QObject* parent)
    : QObject(parent), batchTime_(batchTime) {
    // A zero timer, not a queued call: it waits until the events already
    // posted (laying out, painting) and the input are handled.
    nextBatch_.setSingleShot(true);
    nextBatch_.setInterval(0);
    connect(&nextBatch_, &QTimer::timeout, this, &RowBatches::runBatch);
}

void RowBatches::add(QVBoxLayout* list, Make make) {
    pending_.push_back({list, std::move(make)});
}

void RowBatches::start() {
    if (!started_) {
        started_ = true;
        nextBatch_.start();
    }
}

void RowBatches::runBatch() {
    QElapsedTimer clock;
    clock.start();
    const auto timeLeft = [&] {
        return std::chrono::nanoseconds(clock.nsecsElapsed()) < batchTime_;
    };
    bool madeOne = false;
    while (!pending_.empty() && (!madeOne || timeLeft())) {
        // A list gets the rows of one batch as one block: showing the rows one
        // by one would lay the whole list out again for each.
        const QPointer<QVBoxLayout> list = pending_.front().list;
        auto* block = new QWidget;
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        do {
            const Make make = std::move(pending_.front().make);
            pending_.pop_front();
            madeOne = true;
            try {
                rows->addWidget(make());
            } catch (...) {
                // Called from a timer: a row that cannot be made is left out.
            }
        } while (!pending_.empty() && pending_.front().list == list && timeLeft());
        if (list) {
            list->addWidget(block);
        } else {
            delete block;
        }
    }
    if (pending_.empty()) {
        emit done();
        return;
    }
    // The turn ends here: the rows just added are laid out and painted, and
    // input is handled, before the next batch.
    nextBatch_.start();
}

}  // namespace orvek
