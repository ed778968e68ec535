/*
 * Checks how QtEnvironment reads process variables and folders, how the Windows-style path helpers
 * join and convert paths, and how FilePreferenceStore::userFilePath builds its path from APPDATA.
 * ScopedVariable sets or removes a variable only for its block. Each case therefore runs against a
 * known environment, and the nesting of the blocks decides what each lookup sees.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>

#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/windows_path.h"
#include "scoped_variable.h"

namespace orvek {
namespace {

using test::ScopedVariable;

TEST(QtEnvironment, TellsMissingFromEmptyVariables) {
    QtEnvironment environment;
    {
        ScopedVariable variable("ORVEK_TEST_VARIABLE", std::nullopt);
        // An unset variable reads as nullopt, while a variable set to an empty value reads as an
        // empty QString, so callers can tell the two apart.
        EXPECT_EQ(environment.variable("ORVEK_TEST_VARIABLE"), std::nullopt);
    }
    {
        ScopedVariable variable("ORVEK_TEST_VARIABLE", QByteArray());
        EXPECT_EQ(environment.variable("ORVEK_TEST_VARIABLE"), QString(""));
    }
    {
        // A name with parentheses, as Windows uses, must pass through unchanged.
        ScopedVariable variable("ProgramFiles(x86)", QByteArray("/tmp/Program Files (x86)"));
        EXPECT_EQ(environment.variable("ProgramFiles(x86)"), QString("/tmp/Program Files (x86)"));
    }
}

TEST(QtEnvironment, GivesTheProcessFolders) {
    QtEnvironment environment;
    EXPECT_FALSE(environment.hostName().isEmpty());
    EXPECT_EQ(environment.programFolder(),
              QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    EXPECT_EQ(environment.workingFolder(), QDir::toNativeSeparators(QDir::currentPath()));
}

TEST(WindowsPath, JoinsWithExactlyOneBackslash) {
    EXPECT_EQ(joinWindowsPath("C:\\Users\\a", "x.json"), "C:\\Users\\a\\x.json");
    EXPECT_EQ(joinWindowsPath("C:\\", "Windows"), "C:\\Windows");
    // Forward slashes in the folder are left as they are; only the join point gets a backslash,
    // and a folder that already ends in one, such as "C:\\", gets no second one.
    EXPECT_EQ(joinWindowsPath("/tmp/t/Windows", "System32"), "/tmp/t/Windows\\System32");
}

TEST(WindowsPath, NativeFormUsesSlashesHere) {
    // Here every backslash becomes a slash, so a path joined as Windows text can be opened on this
    // system.
    EXPECT_EQ(toNativePath("/tmp/t/Windows\\System32\\x.exe"), "/tmp/t/Windows/System32/x.exe");
}

TEST(PreferenceFilePath, FollowsAppData) {
    QtEnvironment environment;
    // Missing or blank APPDATA gives an empty path. Otherwise the value is trimmed and a trailing
    // backslash is absorbed, so "...\\Roaming\\" joined with the folder and file name still has
    // one separator between them.
    const std::pair<std::optional<QByteArray>, QString> cases[] = {
        {std::nullopt, ""},
        {QByteArray(" \t"), ""},
        {QByteArray(" /tmp/u/Roaming "), "/tmp/u/Roaming\\ORVEK Service\\preferences.json"},
        {QByteArray("C:\\Users\\a\\AppData\\Roaming\\"),
         "C:\\Users\\a\\AppData\\Roaming\\ORVEK Service\\preferences.json"},
    };
    for (const auto& [value, expected] : cases) {
        // The trace names the case, with "(missing)" for an unset variable.
        SCOPED_TRACE(value.value_or("(missing)").toStdString());
        ScopedVariable variable("APPDATA", value);
        EXPECT_EQ(FilePreferenceStore::userFilePath(environment), expected);
    }
}

}  // namespace
}  // namespace orvek
