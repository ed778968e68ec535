#pragma once

#include <memory>

#include "test_engine.h"
#include "test_view.h"
#include "view_controller.h"

namespace orvek::engine::test {

// Owns the test engine and its view.
class TestViewController final : public ViewController {
public:
    // A null engine gives a controller without engine or view.
    TestViewController(int width, int height, std::unique_ptr<TestEngine> engine);

    Engine* engine() override { return engine_.get(); }
    View* view() override { return view_.get(); }
    void forceRedraw() override;
    std::optional<std::intptr_t> handleTopLevelWindowProc(NativeWindowHandle window,
                                                          std::uint32_t message,
                                                          std::uintptr_t wparam,
                                                          std::intptr_t lparam) override;

private:
    std::unique_ptr<TestEngine> engine_;
    std::unique_ptr<TestView> view_;  // goes before the engine it reports to
};

}  // namespace orvek::engine::test
