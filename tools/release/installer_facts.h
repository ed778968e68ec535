#pragma once

#include <QString>

#include "release_manifest.h"

namespace orvek::release {

// The installer file's SHA-256 and size, read in pieces. Throws
// std::runtime_error when it cannot be read.
InstallerFacts installerFacts(const QString& path);

}  // namespace orvek::release
