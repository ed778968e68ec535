#include "host_entry.h"

#include <windows.h>

#include <objbase.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_host_window.h"
#include "command_line.h"
#include "console.h"
#include "engine_project.h"
#include "posted_dpi_change_drop.h"
#include "shortcut_maintenance.h"
#include "single_instance.h"
#include "startup_log.h"
#include "startup_log_file.h"
#include "unique_handle.h"

namespace orvek::host {

namespace {

constexpr wchar_t kWindowTitle[] = L"ORVEK Service";
// The title of older releases, still recognised as a running instance.
constexpr wchar_t kLegacyWindowTitle[] = L"windows_client";
constexpr LogicalPoint kWindowOrigin{10, 10};
constexpr LogicalSize kWindowSize{1280, 720};
constexpr wchar_t kApplicationName[] = L"ORVEK Service";
constexpr wchar_t kBrandIconFileName[] = L"orvek_service_brand_20261102.ico";
constexpr char kEngineDataFolder[] = "data";

// COM for the main thread as a single-threaded apartment, released only when
// it was taken: an unbalanced CoUninitialize would release someone else's.
class ComApartment {
public:
    ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (initialized_) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialized_;
};

// The shortcuts are brought up to date on a thread of their own, after the
// window's first paint: the desktops and the Start menu may hold many files.
class ShortcutUpkeep {
public:
    ShortcutUpkeep() = default;
    ShortcutUpkeep(const ShortcutUpkeep&) = delete;
    ShortcutUpkeep& operator=(const ShortcutUpkeep&) = delete;
    ~ShortcutUpkeep() { finish(); }

    void start() {
        if (thread_.joinable()) {
            return;
        }
        thread_ = std::thread([] {
            try {
                const ComApartment com;
                MaintainShortcuts(kApplicationName, kBrandIconFileName);
            } catch (...) {
                // Silent, as the pass itself: the shortcuts stay as they were.
            }
        });
    }

    // Before the instance lets a second one in, which would do the same.
    void finish() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::thread thread_;
};

// "exit" ends the log once: after the loop, or already at the end of the
// Windows session, after which the loop may never end.
class ExitLine {
public:
    void write() {
        if (!written_) {
            written_ = true;
            WriteStartupLog(kLogExit);
        }
    }

private:
    bool written_ = false;
};

}  // namespace

int RunHost() {
    WriteStartupLog(kLogStart);
    AttachOrCreateConsole();
    std::vector<std::string> arguments = CommandLineArgumentsUtf8();
    const bool background = TakeSwitch(arguments, kBackgroundSwitch);

    UniqueKernelHandle mutex(CreateMutexW(nullptr, TRUE, kSingleInstanceMutexName));
    const DWORD mutexError = GetLastError();
    if (!mutex || mutexError == ERROR_ALREADY_EXISTS) {
        WriteStartupLog(kLogExistingInstance);
        // A start at logon finds the program already running: nothing to show.
        if (!background) {
            ActivateExistingInstance(kWindowTitle, kLegacyWindowTitle);
        }
        return 0;
    }
    WriteStartupLog(kLogMutexAcquired);

    std::optional<ComApartment> com;
    com.emplace();
    WriteStartupLog(kLogComInitialized);
    ShortcutUpkeep shortcuts;

    // The engine's process-wide part comes before its first window and goes
    // after it.
    auto runtime = engine::startEngineRuntime();
    const PostedDpiChangeDrop postedDpiChangeDrop;
    auto project = engine::EngineProject::fromDataFolder(kEngineDataFolder);
    WriteStartupLog(kLogProjectCreated);
    project.entryPointArguments = std::move(arguments);

    auto window = std::make_unique<AppHostWindow>(
        std::move(project),
        background ? AppHostWindow::FirstShow::whenAsked : AppHostWindow::FirstShow::onFirstFrame);
    if (!window->Open(kWindowTitle, kWindowOrigin, kWindowSize)) {
        WriteStartupLog(kLogWindowCreateFailed);
        window.reset();
        return 1;
    }
    WriteStartupLog(kLogWindowCreated);
    // Only the quit paths end the loop; they post the quit message themselves.
    window->SetQuitOnDestroy(false);
    ExitLine exitLine;
    window->SetSessionEndHandler([&exitLine] { exitLine.write(); });
    window->SetAfterFirstPaint([&shortcuts] { shortcuts.start(); });
    InstallConsoleQuit(window->GetNativeHandle());

    runtime->runMessageLoop();

    // The engine and its facilities (the file dialog uses COM) go first, in
    // case the loop ended without a quit path having destroyed the window.
    window.reset();
    runtime.reset();
    shortcuts.finish();
    com.reset();
    mutex.reset();
    exitLine.write();
    ConsoleQuitFinished();
    return 0;
}

}  // namespace orvek::host
