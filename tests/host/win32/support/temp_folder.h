#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace orvek::host::testing {

// A fresh folder under the temporary folder, removed with everything in it
// when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A path inside the folder, as Windows text.
    std::wstring file(const std::wstring& relative) const;

private:
    std::filesystem::path path_;
};

// Creates (or truncates) a file with that content, creating its folders.
void writeFile(const std::filesystem::path& path, const std::string& content = {});
std::string readFile(const std::filesystem::path& path);
// The last write time of a file; zero when it cannot be read.
FILETIME lastWrite(const std::filesystem::path& path);
// Sets the last write time of a file to a moment long past and returns it:
// any later write then shows at once, whatever the clock's resolution.
FILETIME backdate(const std::filesystem::path& path);

}  // namespace orvek::host::testing
