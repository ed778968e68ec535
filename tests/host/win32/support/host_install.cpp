/*
 * Lays out a copy of the host built beside the running test program in a temporary folder, adding
 * the brand icon and an application library file as the options ask.
 */
#include "host_install.h"

#include <windows.h>

#include <vector>

namespace orvek::host::testing {

namespace {

std::filesystem::path testProgramFolder() {
    // Sized for the longest extended-length path, so the module path is not cut short.
    std::vector<wchar_t> path(32768);
    GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return std::filesystem::path(path.data()).parent_path();
}

}  // namespace

std::filesystem::path builtHost() {
    return testProgramFolder() / L"ORVEK_Service.exe";
}

std::filesystem::path builtBrandIcon() {
    return testProgramFolder() / kBrandIconFile;
}

HostInstall::HostInstall(const Options& options) : executableName_(options.executableName) {
    // copy_file without options throws if that name already exists in the folder.
    std::filesystem::copy_file(builtHost(), folder() / executableName_);
    if (options.brandIcon) {
        std::filesystem::copy_file(builtBrandIcon(), folder() / kBrandIconFile);
    }
    if (options.applicationLibrary) {
        writeFile(folder() / L"data" / L"app.so");
    }
}

std::wstring HostInstall::executable() const {
    return (folder() / executableName_).wstring();
}

}  // namespace orvek::host::testing
