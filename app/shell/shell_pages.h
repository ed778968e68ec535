#pragma once

#include "client_shell_state.h"
#include "profile_screen.h"

class QWidget;

namespace orvek {

class AppClientRegistration;
struct RemoteSupportPageServices;
struct ClientProfile;
struct CompanyInfo;
class ServiceBackend;
struct ServiceRequestFacilities;
class TaskScope;
class UrlOpener;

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
    const RemoteSupportPageServices& remoteSupport;
};

// A new page, named "page" and its place in the navigation; the caller owns
// it. Pages are made afresh on every selection, so each starts from a clean
// state.
QWidget* createShellPage(ShellPage which, const ShellPageServices& services);

}  // namespace orvek
