#pragma once

#include <functional>
#include <memory>

#include "binary_messenger.h"
#include "platform/settings.h"
#include "shell/client_shell.h"

namespace orvek::engine {
class FilePicker;
class UrlLauncher;
}  // namespace orvek::engine

namespace orvek {

class PreferenceStore;

// The composition root: the platform services and the long-lived services
// of the application, made once by the library's entry point in the order
// that each needs the ones before it. The shell and its pages get them by
// reference and never outlive this object.
//
// Going away is the one shutdown of the application: first the task scope
// closes (the services abort their transfers, children and channel calls,
// and the event loop runs until every task they served has ended), then the
// services go, the other way round. If a task does not end in time the
// services are left behind rather than freed under it.
class AppServices {
public:
    // messenger: the engine's end of the window channel; urlLauncher and
    // filePicker: the host's facilities, null when it has none. All of them
    // must outlive this object. program: the full path of the installed
    // program that the update helper's launcher checks; empty for the path
    // the system started this process by (tests run the application from
    // elsewhere than its installation).
    AppServices(const Settings& settings, std::unique_ptr<PreferenceStore> preferences,
                engine::BinaryMessenger& messenger, engine::UrlLauncher* urlLauncher,
                engine::FilePicker* filePicker = nullptr, QString program = {});
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // What the shell works with. addPostFrameCallback runs a callback once,
    // after the next frame has been drawn.
    ClientShell::Services shellServices(
        std::function<void(std::function<void()>)> addPostFrameCallback);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace orvek
