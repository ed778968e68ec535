#pragma once

#include <qcoro/qcorotask.h>
#include <exception>
#include <optional>

namespace orvek::test {

namespace detail {

template <typename T>
QCoro::Task<std::optional<T>> capture(QCoro::Task<T> task, std::exception_ptr* failure) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
        co_return std::nullopt;
    }
}

inline QCoro::Task<bool> capture(QCoro::Task<void> task, std::exception_ptr* failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        *failure = std::current_exception();
    }
    co_return true;
}

}  // namespace detail

// Runs the task to its end in a nested event loop and gives its value or
// throws its exception. QCoro::waitFor alone never returns when the task
// throws.
template <typename T>
T runTask(QCoro::Task<T> task) {
    std::exception_ptr failure;
    auto result = QCoro::waitFor(detail::capture(std::move(task), &failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

}  // namespace orvek::test
