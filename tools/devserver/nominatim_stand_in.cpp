/*
 * Answers reverse geocoding calls in the shape of Nominatim's jsonv2 reply. It checks "format",
 * "lat" and "lon" and then answers with one fixed address, echoing only the coordinates. Bad
 * parameters get Nominatim's error object with status 400.
 */
#include "nominatim_stand_in.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "http_reply.h"

namespace orvek::devserver {

namespace {

// Nominatim reports bad parameters as {"error": {"code": 400, "message": ...}}.
void replyBadParameter(httplib::Response& response, const std::string& message) {
    replyJson(response, 400, {{"error", {{"code", 400}, {"message", message}}}});
}

std::optional<double> coordinate(const httplib::Request& request, const std::string& name,
                                 double limit) {
    const std::string text = request.get_param_value(name);
    double value = 0;
    // from_chars parses without the locale and accepts no leading space or "+". With the end
    // check, "43.25" passes while "43.25x" and "43.25 " fail. An empty text is refused on its own
    // because it gives no number at all.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The range is inclusive: for latitude, 90 and -90 pass and 90.5 does not.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value < -limit || value > limit) {
        return std::nullopt;
    }
    return value;
}

std::string sevenDecimals(double value) {
    char text[32];
    // Seven decimals, returned as text, so 43.25 becomes "43.2500000" in the reply.
    std::snprintf(text, sizeof text, "%.7f", value);
    return text;
}

}  // namespace

void NominatimStandIn::install(Router& router) {
    router.get("/reverse", &NominatimStandIn::reverse);
}

void NominatimStandIn::reverse(const httplib::Request& request, httplib::Response& response) {
    // A missing "format" is an empty value and is refused the same way as any other format.
    if (request.get_param_value("format") != "jsonv2") {
        return replyBadParameter(response, "Parameter 'format' must be jsonv2 on this server.");
    }
    const std::optional<double> latitude = coordinate(request, "lat", 90);
    // Longitude has the wider range of plus or minus 180; one bad coordinate refuses both.
    const std::optional<double> longitude = coordinate(request, "lon", 180);
    if (!latitude || !longitude) {
        return replyBadParameter(response, "Parameters 'lat' and 'lon' must be coordinates.");
    }
    replyJson(
        response, 200,
        {{"place_id", 1},
         {"licence", "Data © OpenStreetMap contributors, ODbL 1.0."},
         {"lat", sevenDecimals(*latitude)},
         {"lon", sevenDecimals(*longitude)},
         {"category", "building"},
         {"type", "yes"},
         {"addresstype", "building"},
         {"name", ""},
         {"display_name", "50, улица Жибек Жолы, Алмалинский район, Алматы, 050000, Казахстан"},
         {"address",
          {{"house_number", "50"},
           {"road", "улица Жибек Жолы"},
           {"city_district", "Алмалинский район"},
           {"city", "Алматы"},
           {"postcode", "050000"},
           {"country", "Казахстан"},
           {"country_code", "kz"}}}});
}

}  // namespace orvek::devserver
