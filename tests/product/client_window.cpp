// Drives a running ORVEK_Service.exe from outside, as another program of the
// session would: finds its main window and posts the host's messages to it.
//
//   client_window run LOG PROGRAM [ARGUMENT]
//                               starts PROGRAM with its output going to
//                               LOG, waits for it and ends with its exit code
//   client_window shown MS      waits until the window is visible with the Qt
//                               engine's view inside it
//   client_window hidden MS     waits until the window is there with the Qt
//                               view, then checks it stays hidden for MS
//   client_window pid           prints the process id of the window's program
//   client_window shortcut LNK  prints the shortcut's target and, on a second
//                               line, its icon file and index
//   client_window request       posts the tray menu's "request" command
//   client_window click X Y     clicks at X, Y of the window's client area, as
//                               the customer's mouse does (a negative value
//                               counts from the right or bottom edge)
//   client_window scroll X Y N  turns the wheel N notches towards the
//                               customer (down) there
//   client_window quit          posts the private quit request

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "tray_menu.h"
#include "win32_window.h"
#include "window_messages.h"

namespace {

struct Search {
    HWND window = nullptr;
    std::wstring viewClass;
};

BOOL CALLBACK findView(HWND child, LPARAM context) {
    wchar_t name[256] = {};
    GetClassNameW(child, name, 256);
    // Qt names its window classes after itself ("Qt640QWindowIcon"); the test
    // engine's view has a class of its own.
    if (std::wcsncmp(name, L"Qt", 2) == 0) {
        reinterpret_cast<Search*>(context)->viewClass = name;
        return FALSE;
    }
    return TRUE;
}

Search findClient() {
    Search search;
    search.window = FindWindowW(orvek::host::kWindowClassName, nullptr);
    if (search.window != nullptr) {
        EnumChildWindows(search.window, findView, reinterpret_cast<LPARAM>(&search));
    }
    return search;
}

int waitShown(DWORD limitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    Search search;
    while (GetTickCount64() < end) {
        search = findClient();
        if (search.window != nullptr && IsWindowVisible(search.window) &&
            !search.viewClass.empty()) {
            std::printf("shown with the view %ls\n", search.viewClass.c_str());
            return 0;
        }
        Sleep(100);
    }
    std::printf("not shown: window %s, Qt view %s\n", search.window ? "found" : "missing",
                search.viewClass.empty() ? "missing" : "found");
    return 1;
}

// The window of a start at logon: made, with the view, and never shown.
int waitHidden(DWORD stayMs) {
    const ULONGLONG madeBy = GetTickCount64() + 60000;
    Search search;
    while (GetTickCount64() < madeBy && (search = findClient()).viewClass.empty()) {
        Sleep(100);
    }
    if (search.viewClass.empty()) {
        std::printf("no window with the Qt view\n");
        return 1;
    }
    const ULONGLONG end = GetTickCount64() + stayMs;
    while (GetTickCount64() < end) {
        if (IsWindowVisible(findClient().window)) {
            std::printf("the window was shown\n");
            return 1;
        }
        Sleep(100);
    }
    std::printf("hidden with the view %ls\n", search.viewClass.c_str());
    return 0;
}

int printProcessId() {
    const HWND window = findClient().window;
    DWORD process = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &process) == 0) {
        std::printf("no client window\n");
        return 1;
    }
    std::printf("%lu\n", process);
    return 0;
}

int printShortcut(const wchar_t* path) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    Microsoft::WRL::ComPtr<IShellLinkW> link;
    Microsoft::WRL::ComPtr<IPersistFile> file;
    wchar_t target[MAX_PATH] = {};
    wchar_t icon[MAX_PATH] = {};
    int iconIndex = 0;
    const bool read = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                                 IID_PPV_ARGS(&link))) &&
                      SUCCEEDED(link.As(&file)) && SUCCEEDED(file->Load(path, STGM_READ)) &&
                      SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
                      SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &iconIndex));
    if (!read) {
        std::printf("cannot read the shortcut %ls\n", path);
        return 1;
    }
    std::printf("%ls\n%ls,%d\n", target, icon, iconIndex);
    return 0;
}

// A program of the GUI subsystem gets no output of its own under Wine, so it
// is given a file as its standard output and error.
int run(const wchar_t* logPath, const wchar_t* program, const wchar_t* argument) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    const HANDLE log = CreateFileW(logPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        std::printf("cannot write %ls\n", logPath);
        return 1;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = log;
    startup.hStdError = log;
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
    if (argument != nullptr) {
        commandLine += L" " + std::wstring(argument);
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::printf("cannot start %ls: error %lu\n", program, GetLastError());
        return 1;
    }
    CloseHandle(log);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}

// A point of the client area in screen coordinates; a negative coordinate
// counts from the right or bottom edge.
bool clientPoint(HWND window, int x, int y, POINT& point) {
    RECT area{};
    if (window == nullptr || !GetClientRect(window, &area)) {
        return false;
    }
    point = {x < 0 ? area.right + x : x, y < 0 ? area.bottom + y : y};
    return ClientToScreen(window, &point) != FALSE;
}

// Through the system's input queue, as a real mouse: the cursor moves there
// first, then the buttons or the wheel.
int mouse(int x, int y, const std::vector<INPUT>& events) {
    POINT point{};
    if (!clientPoint(findClient().window, x, y, point)) {
        std::printf("no client window to click\n");
        return 1;
    }
    SetCursorPos(point.x, point.y);
    Sleep(100);
    for (INPUT event : events) {
        if (SendInput(1, &event, sizeof(INPUT)) != 1) {
            std::printf("input refused: error %lu\n", GetLastError());
            return 1;
        }
        Sleep(50);
    }
    return 0;
}

INPUT mouseEvent(DWORD flags, DWORD data = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    input.mi.mouseData = data;
    return input;
}

int post(UINT message, WPARAM wparam) {
    const HWND window = findClient().window;
    if (window == nullptr || !PostMessageW(window, message, wparam, 0)) {
        std::printf("no client window to post to\n");
        return 1;
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring verb = argc > 1 ? argv[1] : L"";
    if (verb == L"run" && (argc == 4 || argc == 5)) {
        return run(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    }
    if (verb == L"shown" && argc == 3) {
        return waitShown(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    }
    if (verb == L"hidden" && argc == 3) {
        return waitHidden(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    }
    if (verb == L"pid" && argc == 2) {
        return printProcessId();
    }
    if (verb == L"shortcut" && argc == 3) {
        return printShortcut(argv[2]);
    }
    if (verb == L"request" && argc == 2) {
        return post(WM_COMMAND, orvek::host::kTrayRequestCommand);
    }
    if (verb == L"click" && argc == 4) {
        return mouse(_wtoi(argv[2]), _wtoi(argv[3]),
                     {mouseEvent(MOUSEEVENTF_LEFTDOWN), mouseEvent(MOUSEEVENTF_LEFTUP)});
    }
    if (verb == L"scroll" && argc == 5) {
        const int notches = _wtoi(argv[4]);
        return mouse(
            _wtoi(argv[2]), _wtoi(argv[3]),
            std::vector<INPUT>(notches > 0 ? notches : 0,
                               mouseEvent(MOUSEEVENTF_WHEEL, static_cast<DWORD>(-WHEEL_DELTA))));
    }
    if (verb == L"quit" && argc == 2) {
        return post(orvek::host::kQuitRequestMessage, 0);
    }
    std::printf(
        "usage: client_window run LOG PROGRAM [ARGUMENT] | shown MS | hidden MS | pid | "
        "shortcut LNK | request | click X Y | scroll X Y N | quit\n");
    return 2;
}
