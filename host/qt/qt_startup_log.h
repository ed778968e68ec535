#pragma once

#include <string_view>

namespace orvek::host {

// The startup log of the Linux host: the same file (under LOCALAPPDATA, in
// native form) and the same lines as the Windows host writes.
class QtStartupLog {
public:
    // Appends one line; a log that cannot be written is skipped silently.
    static void write(std::string_view text);
};

}  // namespace orvek::host
