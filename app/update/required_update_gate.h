#pragma once

#include "required_windows_update.h"

class QWidget;

namespace orvek {

// The gate shown while a required release is not installed: the versions and
// why the work screens are closed. The caller owns the returned page.
QWidget* buildRequiredUpdateGate(const RequiredWindowsUpdate& update);

}  // namespace orvek
