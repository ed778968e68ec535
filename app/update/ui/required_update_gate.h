#pragma once

#include "update/required_windows_update.h"

class QWidget;

namespace orvek {

// The gate shown while a required release is not installed: the versions,
// why the work screens are closed, and below them the installation's
// controls (UpdateProgressControls), which become part of the page. The
// caller owns the returned page.
QWidget* buildRequiredUpdateGate(const RequiredWindowsUpdate& update,
                                 QWidget* progressControls = nullptr);

}  // namespace orvek
