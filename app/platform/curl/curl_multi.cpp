/*
 * Drives libcurl's multi interface from the Qt event loop. The first add() makes the multi handle
 * and registers onSocket and onTimer, which only arm per-socket QSocketNotifiers and the
 * single-shot timer_. When one of these fires, act() passes its socket and events to
 * curl_multi_socket_action, and finishEnded() collects the transfers that ended. running_ and each
 * transfer's multi_ pointer agree on which transfers curl is running. Each transfer learns its end
 * through finish(), or through abandon() when the multi lets it go.
 */
#include "platform/curl/curl_multi.h"

#include <algorithm>
#include <climits>

#include "platform/curl/curl_transfer.h"
#include "platform/http_failure.h"

namespace orvek {

// The function-local static runs curl_global_init on the first call only; a failed init is kept,
// and every later call returns false without trying again.
bool curlReady() {
    // Never undone: other parts of the process may use curl as well.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

CurlMulti::CurlMulti() {
    // Single-shot because curl sets each time-out anew through onTimer; on expiry,
    // CURL_SOCKET_TIMEOUT with no events lets curl check its own deadlines.
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti() {
    abandonAll();
    if (multi_) {
        curl_multi_cleanup(multi_);
    }
}

void CurlMulti::abandonAll() {
    // Copied: remove() changes the set.
    for (CurlTransfer* transfer : std::set<CurlTransfer*>(running_)) {
        remove(*transfer);
        // Removed first, so the transfer's multi_ is already null when it is told and end() stops
        // waiting.
        transfer->abandon();
    }
}

bool CurlMulti::ready() {
    if (!multi_ && curlReady()) {
        multi_ = curl_multi_init();
        if (multi_) {
            curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
            curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
            curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
            curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        }
    }
    return multi_ != nullptr;
}

void CurlMulti::add(CurlTransfer& transfer) {
    if (!ready()) {
        throw HttpFailure("HTTP transport unavailable");
    }
    // Inserted before curl sees the handle and erased again on refusal, so running_ holds only
    // handles curl accepted.
    running_.insert(&transfer);
    if (curl_multi_add_handle(multi_, transfer.handle()) != CURLM_OK) {
        running_.erase(&transfer);
        throw HttpFailure("HTTP transport refused the request");
    }
    transfer.multi_ = this;
}

void CurlMulti::remove(CurlTransfer& transfer) {
    // A transfer not in running_ returns here, so removing it a second time, from ~CurlTransfer or
    // end(), does nothing.
    if (running_.erase(&transfer) == 0) {
        return;
    }
    transfer.multi_ = nullptr;
    curl_multi_remove_handle(multi_, transfer.handle());
}

int CurlMulti::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    auto* multi = static_cast<CurlMulti*>(self);
    try {
        if (what == CURL_POLL_REMOVE) {
            multi->unwatch(socket);
        } else {
            multi->watch(socket, what);
        }
        return 0;
    } catch (...) {
        return -1;  // curl fails the transfers on this socket
    }
}

int CurlMulti::onTimer(CURLM*, long timeoutMs, void* self) {
    auto* multi = static_cast<CurlMulti*>(self);
    // Curl must not be called back from here: the timer fires from the event
    // loop, even with a time-out of zero.
    if (timeoutMs < 0) {
        multi->timer_.stop();
    } else {
        // QTimer takes int milliseconds: a wait of 3000000000 ms from curl starts the timer at
        // 2147483647.
        multi->timer_.start(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
    }
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what) {
    SocketWatch& watch = watches_[socket];
    if (!watch.read) {
        watch.read = notifier(socket, QSocketNotifier::Read, CURL_CSELECT_IN);
        watch.write = notifier(socket, QSocketNotifier::Write, CURL_CSELECT_OUT);
    }
    watch.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlMulti::unwatch(curl_socket_t socket) {
    const auto found = watches_.find(socket);
    if (found == watches_.end()) {
        return;
    }
    // One of them may be the notifier that is firing right now.
    for (QSocketNotifier* notifier : {found->second.read, found->second.write}) {
        notifier->setEnabled(false);
        // Disabled and disconnected so that, until deleteLater takes it, the notifier cannot call
        // act() for a socket curl no longer watches.
        notifier->disconnect();
        notifier->deleteLater();
    }
    watches_.erase(found);
}

QSocketNotifier* CurlMulti::notifier(curl_socket_t socket, QSocketNotifier::Type type, int events) {
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(socket), type, &notifiers_);
    notifier->setEnabled(false);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [this, socket, events] { act(socket, events); });
    return notifier;
}

void CurlMulti::act(curl_socket_t socket, int events) {
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    // Any socket action may end transfers, so curl's message queue is read after each one.
    finishEnded();
}

void CurlMulti::finishEnded() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        const CURLcode result = message->data.result;
        char* data = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &data);
        auto* transfer = reinterpret_cast<CurlTransfer*>(data);
        // The message is gone once its handle is removed.
        remove(*transfer);
        // Told only after removal, so its multi_ is already null when end() wakes.
        transfer->finish(result);
    }
}

}  // namespace orvek
