#include <windows.h>

#include "host_entry.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        return orvek::host::RunHost();
    } catch (...) {
        // Out of memory on the way: end with the failure code, not a crash dialog.
        return 1;
    }
}
