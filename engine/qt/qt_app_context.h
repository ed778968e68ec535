#pragma once

#include <QPointer>
#include <QWidget>
#include <utility>

#include "app_context.h"

namespace orvek::engine {

// What the application receives at its entry point, made by the view
// controller from its engine and root container.
class QtAppContext final : public AppContext {
public:
    using PostFrameSink = std::function<void(std::function<void()>)>;

    QtAppContext(QWidget* rootContainer, BinaryMessenger& messenger,
                 const FacilityRegistry& facilities, const std::vector<std::string>& arguments,
                 PostFrameSink postFrameSink)
        : rootContainer_(rootContainer),
          messenger_(messenger),
          facilities_(facilities),
          arguments_(arguments),
          postFrameSink_(std::move(postFrameSink)) {}

    QWidget* rootContainer() override { return rootContainer_; }
    BinaryMessenger& messenger() override { return messenger_; }
    const FacilityRegistry& facilities() const override { return facilities_; }
    const std::vector<std::string>& arguments() const override { return arguments_; }
    void addPostFrameCallback(std::function<void()> callback) override {
        postFrameSink_(std::move(callback));
    }
    void setShutdownCallback(std::function<void()> callback) override {
        shutdown_ = std::move(callback);
    }

    // For the view controller, once: the callback goes with the call.
    std::function<void()> takeShutdownCallback() { return std::exchange(shutdown_, {}); }

private:
    QPointer<QWidget> rootContainer_;
    BinaryMessenger& messenger_;
    const FacilityRegistry& facilities_;
    const std::vector<std::string>& arguments_;
    PostFrameSink postFrameSink_;
    std::function<void()> shutdown_;
};

}  // namespace orvek::engine
