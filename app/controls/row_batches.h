#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <deque>
#include <functional>

namespace orvek {

// Fills lists of rows a batch at a time, one batch per event-loop turn, so
// that a long list never holds the UI thread. A batch ends once its
// time is used up, after at least one row. Made a child of the widget that
// holds the lists, it stops when that goes.
class RowBatches : public QObject {
    Q_OBJECT

public:
    using Make = std::function<QWidget*()>;

    explicit RowBatches(std::chrono::nanoseconds batchTime, QObject* parent = nullptr);

    // Adds what make() gives to the end of list, after every row added
    // before it.
    void add(QVBoxLayout* list, Make make);

    // The first batch runs in the next turn, the rest in the turns after.
    void start();

    bool isDone() const { return pending_.empty(); }

signals:
    // Every row is in its list.
    void done();

private:
    struct Row {
        QPointer<QVBoxLayout> list;
        Make make;
    };

    void runBatch();

    std::chrono::nanoseconds batchTime_;
    std::deque<Row> pending_;
    QTimer nextBatch_;
    bool started_ = false;
};

}  // namespace orvek
