/*
 * Checks path comparison and normalisation, and the UTF-8/UTF-16 conversions the host relies on,
 * by running tables of inputs against their expected results; the environment variable set for the
 * comparison cases is removed again at the end.
 */
#include "paths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "text_conversion.h"

namespace orvek::host {
namespace {

TEST(Paths, SamePathExpandsVariablesMakesAbsoluteAndIgnoresCase) {
    // One case writes the folder as a %...% reference, so the variable must exist in this process
    // before the cases run.
    SetEnvironmentVariableW(L"ORVEK_TEST_FOLDER", L"C:\\Program Files\\ORVEK");
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    } cases[] = {
        {L"C:\\Program Files\\ORVEK\\ORVEK_Service.exe",
         L"c:\\program files\\orvek\\orvek_service.EXE", true},
        {L"%ORVEK_TEST_FOLDER%\\ORVEK_Service.exe", L"C:\\Program Files\\ORVEK\\ORVEK_Service.exe",
         true},
        {L"C:\\Program Files\\Other\\..\\ORVEK\\ORVEK_Service.exe",
         L"C:/Program Files/ORVEK/ORVEK_Service.exe", true},
        {L"C:\\Program Files\\ORVEK\\ORVEK_Service.exe",
         L"D:\\Program Files\\ORVEK\\ORVEK_Service.exe", false},
        {L"C:\\Program Files\\ORVEK\\ORVEK_Service.exe",
         L"C:\\Program Files\\ORVEK\\ORVEK_Operator.exe", false},
        {L"", L"", false},
        {L"", L"C:\\Program Files\\ORVEK\\ORVEK_Service.exe", false},
    };
    // The paths are converted to UTF-8 only so that a failure message can print them.
    for (const auto& c : cases) {
        EXPECT_EQ(SamePath(c.a, c.b), c.same) << Utf16ToUtf8(c.a) << " | " << Utf16ToUtf8(c.b);
    }
    // Passing null deletes the variable, so later tests see the environment as it was.
    SetEnvironmentVariableW(L"ORVEK_TEST_FOLDER", nullptr);
}

TEST(Paths, NormalizeMakesAbsoluteAndKeepsEmptyEmpty) {
    // An empty path stays empty and does not become the current folder.
    EXPECT_EQ(NormalizePath(L""), L"");
    EXPECT_EQ(NormalizePath(L"C:\\ORVEK\\.\\Other\\..\\app.exe"), L"C:\\ORVEK\\app.exe");
}

// A failed conversion gives an empty string rather than a partial one: a single bad unit empties
// the whole text, as the lone surrogate before "x" shows.
TEST(TextConversion, TextThatDoesNotConvertBecomesEmpty) {
    EXPECT_EQ(Utf8ToUtf16("Отправить заявку"), L"Отправить заявку");
    EXPECT_EQ(Utf8ToUtf16("\xC3\x28"), L"");      // broken sequence
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), L"");  // encoded surrogate
    EXPECT_EQ(Utf16ToUtf8(L"Удаленная помощь"), "Удаленная помощь");
    EXPECT_EQ(Utf16ToUtf8(std::wstring(1, wchar_t(0xD800)) + L"x"), "");  // lone surrogate
}

}  // namespace
}  // namespace orvek::host
