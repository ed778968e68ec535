#pragma once

#include <QString>

namespace orvek::winstubs {

// [IO.File]::Replace: the destination becomes the source in one step and
// backup names the old destination afterwards. The caller deletes backup.
bool replaceKeepingBackup(const QString& source, const QString& destination, const QString& backup);

// [IO.File]::Move: fails instead of overwriting an existing destination.
bool moveWithoutReplacing(const QString& source, const QString& destination);

}  // namespace orvek::winstubs
