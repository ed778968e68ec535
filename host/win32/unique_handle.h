#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace orvek::host {

// Owners of Win32 handles: each closes its handle with the matching call when
// it goes. A null handle is "none"; calls that fail with INVALID_HANDLE_VALUE
// must be checked before their result is wrapped.
template <class Handle, class Closer>
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<Handle>, Closer>;

struct KernelHandleCloser {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
struct FindHandleCloser {
    void operator()(HANDLE handle) const noexcept { FindClose(handle); }
};
struct MenuCloser {
    void operator()(HMENU menu) const noexcept { DestroyMenu(menu); }
};
struct LibraryCloser {
    void operator()(HMODULE module) const noexcept { FreeLibrary(module); }
};
struct LocalMemoryCloser {
    void operator()(void* memory) const noexcept { LocalFree(memory); }
};
struct TaskMemoryCloser {
    void operator()(void* memory) const noexcept { CoTaskMemFree(memory); }
};

using UniqueKernelHandle = UniqueHandle<HANDLE, KernelHandleCloser>;
using UniqueFindHandle = UniqueHandle<HANDLE, FindHandleCloser>;
using UniqueMenu = UniqueHandle<HMENU, MenuCloser>;
using UniqueLibrary = UniqueHandle<HMODULE, LibraryCloser>;
template <class T>
using UniqueLocalMemory = std::unique_ptr<T, LocalMemoryCloser>;
template <class T>
using UniqueTaskMemory = std::unique_ptr<T, TaskMemoryCloser>;

}  // namespace orvek::host
