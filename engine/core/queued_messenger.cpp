#include "queued_messenger.h"

#include <exception>
#include <iostream>
#include <map>

namespace orvek::engine {

struct QueuedMessenger::End {
    Post post;
    std::weak_ptr<End> peer;
    std::map<std::string, BinaryMessageHandler> handlers;
};

namespace {

// Failures of a handler or reply callback stop here: nothing may escape a
// task that the event loop runs. False when the call failed.
template <class F>
bool runGuarded(const char* what, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        std::cerr << "orvek engine: " << what << " failed: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "orvek engine: " << what << " failed\n";
    }
    return false;
}

}  // namespace

std::pair<std::unique_ptr<QueuedMessenger>, std::unique_ptr<QueuedMessenger>>
QueuedMessenger::createPair(const Post& post) {
    auto a = std::make_shared<End>();
    auto b = std::make_shared<End>();
    a->post = post;
    b->post = post;
    a->peer = b;
    b->peer = a;
    return {std::unique_ptr<QueuedMessenger>(new QueuedMessenger(a)),
            std::unique_ptr<QueuedMessenger>(new QueuedMessenger(b))};
}

void QueuedMessenger::send(const std::string& channel, ByteBuffer message, BinaryReply reply) {
    std::weak_ptr<End> sender = end_;
    std::weak_ptr<End> receiver = end_->peer;

    // The receiver answers through this once-only callback; the answer goes
    // back through the event loop to the sender, if it is still there.
    auto pending = std::make_shared<BinaryReply>(std::move(reply));
    BinaryReply respond = [sender, pending](ByteBuffer answer) {
        auto onReply = std::exchange(*pending, BinaryReply{});
        const auto end = sender.lock();
        if (!onReply || !end) {
            return;
        }
        end->post([sender, onReply = std::move(onReply), answer = std::move(answer)] {
            if (!sender.expired()) {
                runGuarded("reply callback", [&] { onReply(answer); });
            }
        });
    };

    end_->post([receiver, channel, message = std::move(message), respond]() mutable {
        BinaryMessageHandler handler;
        if (const auto end = receiver.lock()) {
            if (const auto it = end->handlers.find(channel); it != end->handlers.end()) {
                handler = it->second;  // a copy: the handler may remove itself
            }
        }
        if (!handler) {
            respond({});
            return;
        }
        if (!runGuarded("message handler", [&] { handler(std::move(message), respond); })) {
            // A handler that failed before answering must not leave its
            // caller waiting; after an answer this does nothing.
            respond({});
        }
    });
}

void QueuedMessenger::setMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
    if (handler) {
        end_->handlers[channel] = std::move(handler);
    } else {
        end_->handlers.erase(channel);
    }
}

}  // namespace orvek::engine
