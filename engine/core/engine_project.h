#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvek::engine {

// Name of the application library's entry point when the project gives none.
inline constexpr const char* kDefaultEntryPoint = "orvek_app_main";

// What the host hands the engine to start the application. Paths are Windows
// text relative to the folder of the host executable ("data\\app.so"); each
// engine resolves them for its platform.
struct EngineProject {
    std::string assetsPath;
    std::string icuDataPath;
    std::string applicationLibraryPath;
    std::string entryPointName;  // empty: kDefaultEntryPoint
    std::vector<std::string> entryPointArguments;
    std::array<std::int32_t, 3> engineSettings{};  // zero selects the engine's defaults

    // The record for a data folder name, as the host builds it.
    static EngineProject fromDataFolder(const std::string& dataFolder);
};

}  // namespace orvek::engine
