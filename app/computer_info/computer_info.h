#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

namespace orvek {

// One description of the computer, as the collection script wrote it. The
// list items stay the script's JSON objects; only the dialog reads them.
struct ComputerInfo {
    using Objects = std::vector<nlohmann::json>;

    QString computerName;
    QString operatingSystem;
    QString processor;
    double memoryGb = 0;
    Objects graphics;
    Objects disks;
    Objects volumes;
    Objects network;
    Objects shares;
    Objects printers;
    Objects driverIssues;

    // Missing or null members take their defaults; hostName stands in for a
    // missing computer name.
    static ComputerInfo fromJson(const nlohmann::json& object, const QString& hostName);
};

// An array's object elements in order; a single object as a list of one;
// anything else as an empty list.
ComputerInfo::Objects jsonObjectList(const nlohmann::json& value);

// A number as it stands; anything else as its text form read as a number
// ("." as decimal point), 0 when it is none. Values that are not finite
// count as no number.
double jsonNumber(const nlohmann::json& value);

// jsonNumber of an object's member; 0 when it has none.
double jsonMemberNumber(const nlohmann::json& object, const char* name);

}  // namespace orvek
