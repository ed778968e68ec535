// Prints what Windows reports of a running program's memory, in KiB:
//
//   process_memory NAME.exe   ->   "PRIVATE_BYTES WORKING_SET"
//
// Private bytes are the process's committed private memory (its commit
// charge, what Task Manager calls the commit size), the working set what is
// resident. Windows gives the commit charge twice, as PrivateUsage and
// PagefileUsage; Wine fills only the second.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>

namespace {

DWORD findProcess(const wchar_t* name) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, name) == 0) {
            found = entry.th32ProcessID;
        }
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: process_memory NAME.exe\n");
        return 2;
    }
    const DWORD id = findProcess(argv[1]);
    const HANDLE process = id ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id) : nullptr;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (!process ||
        !GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof(counters))) {
        std::fprintf(stderr, "process_memory: no running %ls\n", argv[1]);
        return 1;
    }
    const SIZE_T privateBytes =
        counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    std::printf("%llu %llu\n", static_cast<unsigned long long>(privateBytes / 1024),
                static_cast<unsigned long long>(counters.WorkingSetSize / 1024));
    CloseHandle(process);
    return 0;
}
