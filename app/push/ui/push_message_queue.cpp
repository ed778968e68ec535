/*
 * Queues messages first in, first out and shows at most one bar at a time. enqueue shows a message
 * at once only when no bar is up. Each bar's closed signal clears shown_ and pulls the next
 * message, and its openRequested goes to the URL opener.
 */
#include "push/ui/push_message_queue.h"

#include "platform/url_opener.h"
#include "push/ui/push_message_bar.h"

namespace orvek {

PushMessageQueue::PushMessageQueue(QWidget* host, UrlOpener& urls,
                                   std::chrono::milliseconds shownFor)
    : QObject(host), host_(host), urls_(urls), shownFor_(shownFor) {
}

void PushMessageQueue::enqueue(AppPushMessage message) {
    waiting_.push_back(std::move(message));
    if (shown_ == nullptr) {
        showNext();
    }
}

void PushMessageQueue::raise() {
    if (shown_ != nullptr) {
        shown_->raise();
    }
}

void PushMessageQueue::showNext() {
    if (waiting_.empty()) {
        return;
    }
    auto* bar = new PushMessageBar(host_, waiting_.front(), shownFor_);
    waiting_.pop_front();
    shown_ = bar;
    connect(bar, &PushMessageBar::openRequested, this,
            [this](const QUrl& link) { urls_.open(link); });
    connect(bar, &PushMessageBar::closed, this, [this] {
        shown_ = nullptr;
        showNext();
    });
}

}  // namespace orvek
