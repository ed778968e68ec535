#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine.h"
#include "queued_messenger.h"
#include "task_window.h"
#include "test_plugin_registrar.h"

namespace orvek::engine::test {

// Stands in for the UI engine in the Windows host's tests. Its "application"
// answers every call on the window channel with an empty success, as the real
// shell does, and reports what it receives (see test_engine_protocol.h).
class TestEngine final : public Engine {
public:
    // Null when the project's application library is not there, as a real
    // engine fails when it cannot load the library.
    static std::unique_ptr<TestEngine> create(const EngineProject& project);
    ~TestEngine() override;

    BinaryMessenger& messenger() override { return *hostEnd_; }
    PluginRegistrar& registrarForPlugin(const std::string& pluginName) override;
    void setNextFrameCallback(std::function<void()> callback) override;
    void reloadSystemFonts() override;

    // Sends a message from the application side; the host's reply is reported
    // with the tag.
    void sendFromApplication(const std::string& channel, ByteBuffer message, std::uintptr_t tag);
    // Called when a frame has been drawn, while the view was shown or not.
    void frameDrawn(bool shown);

private:
    TestEngine();

    TaskWindow tasks_;  // first in, last out: the messengers post to it
    std::unique_ptr<QueuedMessenger> hostEnd_;
    std::unique_ptr<QueuedMessenger> appEnd_;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> registrars_;
    std::function<void()> nextFrame_;
};

}  // namespace orvek::engine::test
