#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace orvek {

class ClientShell;
class PreferenceStore;
class WindowChannel;

// The app root: the brand's dark theme around the client shell, its only
// screen. It owns the platform services that the shell uses.
class OrvekWindowsApp : public QWidget {
    Q_OBJECT

public:
    OrvekWindowsApp(std::unique_ptr<PreferenceStore> preferences,
                    std::unique_ptr<WindowChannel> windowChannel,
                    std::function<void(std::function<void()>)> addPostFrameCallback,
                    QWidget* parent = nullptr);
    ~OrvekWindowsApp() override;

    ClientShell* shell() const { return shell_; }

private:
    std::unique_ptr<PreferenceStore> preferences_;
    std::unique_ptr<WindowChannel> windowChannel_;
    ClientShell* shell_;
};

}  // namespace orvek
