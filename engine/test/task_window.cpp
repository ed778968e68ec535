/*
 * Runs queued tasks on the thread that owns a hidden message-only window. post() queues a task and
 * posts one private message, and each such message runs the oldest task. The window procedure
 * finds the object through the pointer stored at WM_NCCREATE.
 */
#include "task_window.h"

namespace orvek::engine::test {

namespace {

constexpr wchar_t kClassName[] = L"ORVEK_TEST_ENGINE_TASKS";
constexpr UINT kRunTaskMessage = WM_APP + 1;

void registerClass(WNDPROC windowProc) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);  // fails harmlessly when already registered
}

}  // namespace

TaskWindow::TaskWindow() {
    registerClass(&TaskWindow::windowProc);
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), this);
}

TaskWindow::~TaskWindow() {
    DestroyWindow(window_);
}

void TaskWindow::post(std::function<void()> task) {
    // One message is posted per task, so each delivered message has a task to run; runOne returns
    // at once if the queue is empty.
    tasks_.push_back(std::move(task));
    PostMessageW(window_, kRunTaskMessage, 0, 0);
}

void TaskWindow::runOne() {
    if (tasks_.empty()) {
        return;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    try {
        task();
    } catch (...) {
        // A failing task must not unwind into the message loop.
    }
}

LRESULT CALLBACK TaskWindow::windowProc(HWND window, UINT message, WPARAM wparam,
                                        LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        // The this pointer passed to CreateWindowExW arrives here and is kept in the window's user
        // data for later messages.
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == kRunTaskMessage) {
        if (auto* self = reinterpret_cast<TaskWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            self->runOne();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace orvek::engine::test
