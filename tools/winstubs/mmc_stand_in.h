#pragma once

#include <QStringList>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// mmc.exe opening a console file: only Device Manager ("devmgmt.msc") is
// known. It opens no window; the call log shows that it was started.
int runMmc(const QStringList& arguments, const std::optional<StandInTree>& tree);

}  // namespace orvek::winstubs
