/*
 * Turns the X-Client-Token header into an admitted Client. requireToken refuses an empty header.
 * byToken and byDevice look the token up in the Store. admitted then refuses a missing match with
 * 401 and a revoked device with 403, checked in that order.
 */
#include "client_auth.h"

#include "http_error.h"

namespace orvek::devserver {

std::string ClientAuth::requireToken(const httplib::Request& request) {
    std::string token = request.get_header_value("X-Client-Token");
    if (token.empty()) {
        throw HttpError(401, kMissingTokenDetail);
    }
    return token;
}

Client ClientAuth::byToken(const httplib::Request& request) const {
    return admitted(store_.clientByToken(requireToken(request)));
}

Client ClientAuth::byDevice(const httplib::Request& request, const std::string& deviceId) const {
    return admitted(store_.clientByDevice(deviceId, requireToken(request)));
}

Client ClientAuth::admitted(const std::optional<Client>& client) {
    if (!client) {
        throw HttpError(401, kUnknownTokenDetail);
    }
    if (client->revoked) {
        throw HttpError(403, kRevokedDetail);
    }
    return *client;
}

}  // namespace orvek::devserver
