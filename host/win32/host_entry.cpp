#include "host_entry.h"

#include <windows.h>

#include <objbase.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_host_window.h"
#include "command_line.h"
#include "console.h"
#include "engine_project.h"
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

// The system sends WM_DPICHANGED with a pointer to the new bounds; a posted
// one can only come from another process, pointing nowhere.
bool IsPostedDpiChange(const MSG& message) {
    return message.message == WM_DPICHANGED;
}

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
    MaintainShortcuts(kApplicationName, kBrandIconFileName);
    WriteStartupLog(kLogComInitialized);

    // The engine's process-wide part comes before its first window and goes
    // after it.
    auto runtime = engine::startEngineRuntime();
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
    InstallConsoleQuit(window->GetNativeHandle());

    runtime->runMessageLoop(IsPostedDpiChange);

    // The engine and its facilities (the file dialog uses COM) go first, in
    // case the loop ended without a quit path having destroyed the window.
    window.reset();
    runtime.reset();
    com.reset();
    mutex.reset();
    WriteStartupLog(kLogExit);
    ConsoleQuitFinished();
    return 0;
}

}  // namespace orvek::host
