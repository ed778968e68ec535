#pragma once

#include <QStringList>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// powershell.exe started to print its own Windows session number: the four
// switches and the one-line command, without the input wrapper.
bool isSessionQuery(const QStringList& arguments);

// Prints the tree's session number, the text of .winstubs/session-id (1 when
// there is no such file), and exits with 0. The behaviour file
// powershell.exe.session.json can make it hang or fail.
int runSessionQuery(const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
