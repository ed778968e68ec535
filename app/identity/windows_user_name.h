#pragma once

#include <QString>

#include "platform/environment.h"

namespace orvek {

// "DOMAIN\user" from USERDOMAIN and USERNAME (each trimmed) when both are set
// and the user name holds no backslash of its own; otherwise the user name
// alone, which may be empty.
QString windowsUserName(const Environment& environment);

}  // namespace orvek
