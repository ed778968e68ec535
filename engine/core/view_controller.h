#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine.h"
#include "view.h"

namespace orvek::engine {

// Owns the engine and its view. The host checks engine() and view(): either
// is null when the engine could not start.
class ViewController {
public:
    virtual ~ViewController() = default;

    virtual Engine* engine() = 0;
    virtual View* view() = 0;

    // Asks for a new frame even if nothing has changed, so that a first
    // frame (and the next-frame callback) comes.
    virtual void forceRedraw() = 0;

#ifdef _WIN32
    // Offers a message of the host's top-level window to the engine. A value
    // when the engine handled it: the window procedure returns that value.
    virtual std::optional<std::intptr_t> handleTopLevelWindowProc(NativeWindowHandle window,
                                                                  std::uint32_t message,
                                                                  std::uintptr_t wparam,
                                                                  std::intptr_t lparam) = 0;
#endif
};

// Defined by the linked engine. A view of width x height physical pixels on
// the given engine; with a null engine, a controller without engine or view.
std::unique_ptr<ViewController> createViewController(int width, int height,
                                                     std::unique_ptr<Engine> engine);

}  // namespace orvek::engine
