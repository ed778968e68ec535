/*
 * Implements the test view controller, which creates its view only when given an engine. It wires
 * the view's frame and channel callbacks to that engine. view_ is declared after engine_, so the
 * view is destroyed first and its callbacks never outlive the engine. createViewController takes
 * ownership only of a TestEngine.
 */
#include "test_view_controller.h"

#include <string>

#include "event_log.h"

namespace orvek::engine::test {

TestViewController::TestViewController(int width, int height, std::unique_ptr<TestEngine> engine)
    : engine_(std::move(engine)) {
    // Without an engine there is no view, no event, and forceRedraw does nothing.
    if (!engine_) {
        return;
    }
    // A raw pointer is enough because the view, which holds these lambdas, is destroyed before
    // engine_.
    auto* testEngine = engine_.get();
    view_ = std::make_unique<TestView>(
        width, height, [testEngine](bool shown) { testEngine->frameDrawn(shown); },
        [testEngine](const std::string& channel, ByteBuffer message, std::uintptr_t tag) {
            testEngine->sendFromApplication(channel, std::move(message), tag);
        });
    // Logged only when a view was actually created, in the sizes it was given.
    writeEvent("view " + std::to_string(width) + " " + std::to_string(height));
}

void TestViewController::forceRedraw() {
    if (view_) {
        view_->requestFrame();
    }
}

std::optional<std::intptr_t> TestViewController::handleTopLevelWindowProc(NativeWindowHandle,
                                                                          std::uint32_t,
                                                                          std::uintptr_t,
                                                                          std::intptr_t) {
    return std::nullopt;  // the test engine needs none of the host's messages
}

}  // namespace orvek::engine::test

namespace orvek::engine {

std::unique_ptr<ViewController> createViewController(int width, int height,
                                                     std::unique_ptr<Engine> engine) {
    // Only this library's engines can be driven here; any other counts as none.
    std::unique_ptr<test::TestEngine> testEngine;
    // A null engine or one of another type fails the cast. Such an engine stays in engine and is
    // destroyed when this function returns, so the controller gets null.
    if (dynamic_cast<test::TestEngine*>(engine.get())) {
        testEngine.reset(static_cast<test::TestEngine*>(engine.release()));
    }
    return std::make_unique<test::TestViewController>(width, height, std::move(testEngine));
}

}  // namespace orvek::engine
