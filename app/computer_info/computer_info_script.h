#pragma once

#include <QString>

namespace orvek {

// The PowerShell script that describes the computer: one compact JSON object
// with the members computer_name, operating_system, processor, memory_gb,
// graphics, disks, volumes, network, shares, printers and driver_issues.
const QString& computerInfoScript();

}  // namespace orvek
