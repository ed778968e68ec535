/*
 * Checks that a project made from a data folder joins that folder to fixed file names with a
 * backslash, and leaves the entry point name, its arguments and all three engine settings empty or
 * zero for the engine to choose.
 */
#include "engine_project.h"

#include <gtest/gtest.h>

namespace orvek::engine {
namespace {

TEST(EngineProject, DataFolderRecordLeavesEntryPointAndSettingsToTheEngine) {
    const auto project = EngineProject::fromDataFolder("data");
    EXPECT_EQ(project.assetsPath, "data\\app_assets");
    EXPECT_EQ(project.icuDataPath, "data\\icudtl.dat");
    EXPECT_EQ(project.applicationLibraryPath, "data\\app.so");
    EXPECT_TRUE(project.entryPointName.empty());
    EXPECT_TRUE(project.entryPointArguments.empty());
    EXPECT_EQ(project.engineSettings, (std::array<std::int32_t, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace orvek::engine
