#include "orvek_windows_app.h"

#include <QVBoxLayout>

#include "app_client_registration.h"
#include "client_shell.h"
#include "local_identity.h"
#include "orvek_theme.h"
#include "preference_store.h"
#include "service_backend.h"
#include "window_channel.h"

namespace orvek {

OrvekWindowsApp::OrvekWindowsApp(const Settings& settings,
                                 std::unique_ptr<PreferenceStore> preferences,
                                 std::unique_ptr<WindowChannel> windowChannel,
                                 std::function<void(std::function<void()>)> addPostFrameCallback,
                                 QWidget* parent)
    : QWidget(parent),
      preferences_(std::move(preferences)),
      windowChannel_(std::move(windowChannel)),
      identity_(std::make_unique<LocalIdentity>(
          LocalIdentity::Services{launcher_, environment_, *preferences_})),
      backend_(std::make_unique<ServiceBackend>(http_, *identity_, settings)),
      rustDesk_(launcher_, environment_, settings.rustDeskHost),
      registration_(std::make_unique<AppClientRegistration>(
          AppClientRegistration::Services{*backend_, *identity_, *preferences_, environment_,
                                          [this] { return rustDesk_.registeredRustDeskId(); }})),
      shell_(new ClientShell({*preferences_, *windowChannel_, std::move(addPostFrameCallback),
                              *identity_, *registration_})) {
    setObjectName(QStringLiteral("orvekWindowsApp"));
    // The host's window keeps its own title; this names the application.
    setWindowTitle(QStringLiteral("ORVEK Windows"));
    OrvekTheme::apply(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell_);
}

OrvekWindowsApp::~OrvekWindowsApp() {
    // Children normally go after the members; the shell uses the services
    // (it removes its channel handler on the way out), so it goes first.
    delete shell_;
}

}  // namespace orvek
