#include "engine_project.h"

namespace orvek::engine {

namespace {
// Where our engine's build puts the application's assets under the data folder.
constexpr const char* kAssetsFolderName = "app_assets";
}  // namespace

EngineProject EngineProject::fromDataFolder(const std::string& dataFolder) {
    EngineProject project;
    project.assetsPath = dataFolder + "\\" + kAssetsFolderName;
    project.icuDataPath = dataFolder + "\\icudtl.dat";
    project.applicationLibraryPath = dataFolder + "\\app.so";
    return project;
}

}  // namespace orvek::engine
