#pragma once

#include <string>

namespace orvek::host {

// Session-local: one instance per Windows logon session.
inline constexpr wchar_t kSingleInstanceMutexName[] = L"Local\\ORVEK_Service_Single_Instance";

// Finds the main window of a running copy of this same executable (class
// APP_HOST_WIN32_WINDOW, one of the two titles), lets its process take the
// foreground and posts it the show request.
// True when a request was posted. A window of the program started from
// another folder is not taken.
bool ActivateExistingInstance(const std::wstring& title1, const std::wstring& title2);

}  // namespace orvek::host
