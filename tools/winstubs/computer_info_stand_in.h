#pragma once

#include <QStringList>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// powershell.exe started with the computer description script: the eight
// switches and the script's exact text, without the input wrapper.
bool isComputerInfoQuery(const QStringList& arguments);

// Prints a description of this machine as the script's one compact JSON
// object: name, system, processor and memory, graphics from /sys/class/drm,
// disks from /sys/block, volumes by statvfs, IPv4 adapters with their
// default gateways, and the print queues lpstat lists when it is installed.
// Windows has shares and problem devices that this machine lacks: they are
// empty unless .winstubs/computer-info.json
// says otherwise; each member of that object replaces the member of the
// same name as it stands. The behaviour file powershell.exe.computer-info.json
// can make it hang, fail or print something else.
int runComputerInfo(const std::optional<StandInTree>& tree);

// This build's description, once the behaviour file has let the work go on.
// The Windows build of the stand-ins has none: it answers with
// kBadInvocation and says so on standard error.
int describeThisMachine(const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
