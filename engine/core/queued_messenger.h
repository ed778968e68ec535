#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "binary_messenger.h"

namespace orvek::engine {

// One end of a connected pair of messengers. Everything one end does to the
// other goes through the post function, which runs the task later on the same
// thread (from the event loop), so a sender never waits for the receiver and
// is never re-entered by its own send. A reply travels back the same way, at
// most once, and is dropped when the sending end has gone.
class QueuedMessenger final : public BinaryMessenger {
public:
    using Task = std::function<void()>;
    using Post = std::function<void(Task)>;

    static std::pair<std::unique_ptr<QueuedMessenger>, std::unique_ptr<QueuedMessenger>> createPair(
        const Post& post);

    void send(const std::string& channel, ByteBuffer message, BinaryReply reply) override;
    void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;

private:
    struct End;
    explicit QueuedMessenger(std::shared_ptr<End> end) : end_(std::move(end)) {}

    std::shared_ptr<End> end_;
};

}  // namespace orvek::engine
