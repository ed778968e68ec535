/*
 * Turns the collection script's JSON into a ComputerInfo, whatever shape that JSON has. member()
 * yields a shared null for a missing member or for input that is not an object. textOr()
 * substitutes a default only for null, and the list and number helpers reduce anything unexpected
 * to an empty list or 0.
 */
#include "computer_info/computer_info.h"

#include <QLocale>
#include <cmath>

#include "platform/json_decode.h"

namespace orvek {

namespace {

// A static null, so member() can return a reference in every case.
const nlohmann::json kNull;

const nlohmann::json& member(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) {
        return kNull;
    }
    const auto found = object.find(name);
    return found != object.end() ? *found : kNull;
}

// Only null falls back to the default; any other value, an empty string included, is used in its
// trimmed text form.
QString textOr(const nlohmann::json& value, const QString& fallback) {
    return value.is_null() ? fallback : jsonTextForm(value).trimmed();
}

}  // namespace

ComputerInfo ComputerInfo::fromJson(const nlohmann::json& object, const QString& hostName) {
    ComputerInfo info;
    info.computerName = textOr(member(object, "computer_name"), hostName.trimmed());
    info.operatingSystem = textOr(member(object, "operating_system"), QStringLiteral("Windows"));
    info.processor = textOr(member(object, "processor"), QStringLiteral("Не определён"));
    info.memoryGb = jsonNumber(member(object, "memory_gb"));
    info.graphics = jsonObjectList(member(object, "graphics"));
    info.disks = jsonObjectList(member(object, "disks"));
    info.volumes = jsonObjectList(member(object, "volumes"));
    info.network = jsonObjectList(member(object, "network"));
    info.shares = jsonObjectList(member(object, "shares"));
    info.printers = jsonObjectList(member(object, "printers"));
    info.driverIssues = jsonObjectList(member(object, "driver_issues"));
    return info;
}

ComputerInfo::Objects jsonObjectList(const nlohmann::json& value) {
    ComputerInfo::Objects objects;
    // Example: a lone object gives a list of one; [{…}, 5, "x", {…}] gives the two objects in
    // order; a string gives an empty list.
    if (value.is_object()) {
        objects.push_back(value);
    } else if (value.is_array()) {
        for (const nlohmann::json& element : value) {
            if (element.is_object()) {
                objects.push_back(element);
            }
        }
    }
    return objects;
}

// Example: 16 stays 16, the text "15.9" reads as 15.9, and "1,5" fails and yields 0.
double jsonNumber(const nlohmann::json& value) {
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else {
        // "1,5" is no number here, not fifteen.
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        number = c.toDouble(jsonTextForm(value).trimmed(), &ok);
        if (!ok) {
            return 0;
        }
    }
    // NaN or infinity from either branch becomes 0.
    return std::isfinite(number) ? number : 0;
}

double jsonMemberNumber(const nlohmann::json& object, const char* name) {
    return jsonNumber(member(object, name));
}

}  // namespace orvek
