#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "curl_http_client.h"
#include "qt_environment.h"
#include "qt_process_launcher.h"
#include "rustdesk_agent.h"
#include "settings.h"

namespace orvek {

class AppClientRegistration;
class ClientShell;
class LocalIdentity;
class PreferenceStore;
class ServiceBackend;
class WindowChannel;

// The app root: the brand's dark theme around the client shell, its only
// screen. It owns the platform services that the shell uses.
class OrvekWindowsApp : public QWidget {
    Q_OBJECT

public:
    OrvekWindowsApp(const Settings& settings, std::unique_ptr<PreferenceStore> preferences,
                    std::unique_ptr<WindowChannel> windowChannel,
                    std::function<void(std::function<void()>)> addPostFrameCallback,
                    QWidget* parent = nullptr);
    ~OrvekWindowsApp() override;

    ClientShell* shell() const { return shell_; }

private:
    std::unique_ptr<PreferenceStore> preferences_;
    std::unique_ptr<WindowChannel> windowChannel_;
    QtEnvironment environment_;
    QtProcessLauncher launcher_;
    // Made once: it holds the process's identity caches.
    std::unique_ptr<LocalIdentity> identity_;
    CurlHttpClient http_;
    std::unique_ptr<ServiceBackend> backend_;
    RustDeskAgent rustDesk_;
    std::unique_ptr<AppClientRegistration> registration_;
    ClientShell* shell_;
};

}  // namespace orvek
