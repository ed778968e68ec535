// Drives a running ORVEK_Service.exe from outside, as another program of the
// session would: finds its main window and posts the host's messages to it.
//
//   client_window run LOG PROGRAM  starts PROGRAM with its output going to
//                               LOG, waits for it and ends with its exit code
//   client_window shown MS      waits until the window is visible with the Qt
//                               engine's view inside it
//   client_window request       posts the tray menu's "request" command
//   client_window quit          posts the private quit request

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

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

// A program of the GUI subsystem gets no output of its own under Wine, so it
// is given a file as its standard output and error.
int run(const wchar_t* logPath, const wchar_t* program) {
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
    if (verb == L"run" && argc == 4) {
        return run(argv[2], argv[3]);
    }
    if (verb == L"shown" && argc == 3) {
        return waitShown(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    }
    if (verb == L"request" && argc == 2) {
        return post(WM_COMMAND, orvek::host::kTrayRequestCommand);
    }
    if (verb == L"quit" && argc == 2) {
        return post(orvek::host::kQuitRequestMessage, 0);
    }
    std::printf("usage: client_window run LOG PROGRAM | shown MS | request | quit\n");
    return 2;
}
