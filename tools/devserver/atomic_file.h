#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvek::devserver {

// Writes the whole content to a staging file beside the target, flushes it to
// disk and renames it into place: a reader, or the next start after a crash,
// sees the old file or the new one, never a part. Creates missing folders.
void writeFileAtomically(const std::filesystem::path& path, std::string_view content);

std::string readWholeFile(const std::filesystem::path& path);

}  // namespace orvek::devserver
