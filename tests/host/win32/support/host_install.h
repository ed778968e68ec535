#pragma once

#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace orvek::host::testing {

// Written out here rather than taken from the host, so a renamed file fails the tests.
inline constexpr wchar_t kBrandIconFile[] = L"orvek_service_brand_20261102.ico";

// A copy of the built host in a folder of its own, laid out as installed:
// ORVEK_Service.exe, the brand icon file and data\app.so (an empty stand-in:
// the test engine only checks that the application library is there).
class HostInstall {
public:
    struct Options {
        std::wstring executableName = L"ORVEK_Service.exe";
        bool applicationLibrary = true;
        bool brandIcon = true;
    };

    HostInstall() : HostInstall(Options{}) {}
    explicit HostInstall(const Options& options);

    const std::filesystem::path& folder() const { return folder_.path(); }
    std::wstring executable() const;

private:
    TempFolder folder_;
    std::wstring executableName_;
};

// The built host and its brand icon, beside the test programs.
std::filesystem::path builtHost();
std::filesystem::path builtBrandIcon();

}  // namespace orvek::host::testing
