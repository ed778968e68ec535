#pragma once

#include "profile/ui/profile_screen.h"
#include "shell/client_shell_state.h"

class QWidget;

namespace orvek {

class AppClientRegistration;
struct ClientProfile;
struct CompanyInfo;
class ComputerInfoCollector;
class Environment;
class ProcessLauncher;
class RemoteSupport;
class ServiceBackend;
struct ServiceRequestFacilities;
class TaskScope;
class UrlOpener;

// What the remote-help page and what the shell puts on it (the computer
// information dialog, the desktop branding switch) are made from.
struct RemoteHelpServices {
    RemoteSupport& support;
    ComputerInfoCollector& computerInfo;
    ProcessLauncher& launcher;
    const Environment& environment;
};

// What the pages are made from; all of it outlives the page.
struct ShellPageServices {
    const ClientProfile& profile;
    ProfileScreen::SaveAction saveProfile;
    TaskScope& tasks;
    UrlOpener& urls;
    const CompanyInfo& company;
    ServiceBackend& backend;
    AppClientRegistration& registration;
    const ServiceRequestFacilities& requestFacilities;
    const RemoteHelpServices& remoteHelp;
};

// A new page, named "page" and its place in the navigation; the caller owns
// it. Pages are made afresh on every selection, so each starts from a clean
// state.
QWidget* createShellPage(ShellPage which, const ShellPageServices& services);

}  // namespace orvek
