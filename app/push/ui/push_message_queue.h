#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <deque>

#include "push/app_push_message.h"

class QWidget;

namespace orvek {

class PushMessageBar;
class UrlOpener;

// The window's push message bars, one at a time: a message queued while
// another is shown appears when that one has gone.
class PushMessageQueue final : public QObject {
    Q_OBJECT

public:
    // host: the window the bars lie over, and their owner; urls opens a bar's
    // link and must outlive this object.
    PushMessageQueue(QWidget* host, UrlOpener& urls, std::chrono::milliseconds shownFor);

    void enqueue(AppPushMessage message);
    // Messages waiting behind the one shown.
    std::size_t waiting() const { return waiting_.size(); }
    // Puts the shown bar back on top, over a screen the host has just shown.
    void raise();

private:
    void showNext();

    QWidget* host_;
    UrlOpener& urls_;
    std::chrono::milliseconds shownFor_;
    std::deque<AppPushMessage> waiting_;
    QPointer<PushMessageBar> shown_;
};

}  // namespace orvek
