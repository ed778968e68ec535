/*
 * Checks the helpers behind the startup log: the text of a single line, and the folder and file
 * the log goes to for a given local app data folder.
 */
#include "startup_log.h"

#include <gtest/gtest.h>

namespace orvek::host {
namespace {

TEST(StartupLog, LineHasNoLeadingZerosAndEndsInCrLf) {
    // Fields are printed without padding, so a minute of 5 appears as 5, and every line ends in CR
    // LF.
    EXPECT_EQ(startupLogLine({2026, 11, 3, 9, 5, 7}, "start"), "[2026-11-3 9:5:7] start\r\n");
    EXPECT_EQ(startupLogLine({2026, 12, 31, 23, 59, 0}, "window.Create failed"),
              "[2026-12-31 23:59:0] window.Create failed\r\n");
}

TEST(StartupLog, FolderFollowsLocalAppDataOrFallsBack) {
    EXPECT_EQ(startupLogFolder(L"C:\\Users\\Айгуль\\AppData\\Local"),
              L"C:\\Users\\Айгуль\\AppData\\Local\\ORVEK Service");
    EXPECT_EQ(startupLogFolder(L""), L"C:\\ORVEK Service");
    // A 259-character folder is still used. One of 260 characters falls back exactly as an empty
    // one does.
    EXPECT_EQ(startupLogFolder(std::wstring(259, L'a')),
              std::wstring(259, L'a') + L"\\ORVEK Service");
    EXPECT_EQ(startupLogFolder(std::wstring(260, L'a')), L"C:\\ORVEK Service");
    EXPECT_EQ(startupLogFile(L"C:\\ORVEK Service"), L"C:\\ORVEK Service\\startup.log");
}

}  // namespace
}  // namespace orvek::host
