#pragma once

#include <httplib.h>

#include <cstdint>
#include <filesystem>

namespace orvek::devserver {

// Serves the first sizeBytes of a real installer file (the setup built in
// this tree) in pieces, so that it never sits in memory whole.
void serveInstallerFile(const std::filesystem::path& file, std::int64_t sizeBytes,
                        httplib::Response& response);

}  // namespace orvek::devserver
