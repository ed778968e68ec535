#pragma once

#include <windows.h>

#include <deque>
#include <functional>

namespace orvek::engine::test {

// Runs tasks later on the thread that owns it, from its message loop, in the
// order they were posted. Tasks still waiting when it goes are dropped.
class TaskWindow {
public:
    TaskWindow();
    ~TaskWindow();
    TaskWindow(const TaskWindow&) = delete;
    TaskWindow& operator=(const TaskWindow&) = delete;

    void post(std::function<void()> task);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept;
    void runOne();

    HWND window_ = nullptr;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace orvek::engine::test
