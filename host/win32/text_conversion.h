#pragma once

#include <string>
#include <string_view>

namespace orvek::host {

// Text crosses between the host (UTF-16) and the application (UTF-8) only in
// valid form: text that does not convert becomes empty.
std::wstring Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::wstring_view text);

}  // namespace orvek::host
