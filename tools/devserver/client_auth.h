#pragma once

#include <httplib.h>

#include <string>

#include "server_state.h"
#include "store.h"

namespace orvek::devserver {

// The detail texts of refused tokens. The client recognises the revoked one.
inline constexpr const char* kRevokedDetail = "windows client registration is revoked";
inline constexpr const char* kMissingTokenDetail = "missing client token";
inline constexpr const char* kUnknownTokenDetail = "invalid client token";

// Checks the "X-Client-Token" of a request-server call. A missing token or one
// that matches no device is refused with 401, a revoked device with 403; each
// check throws HttpError.
class ClientAuth {
public:
    explicit ClientAuth(const Store& store) : store_(store) {}

    // The header's token.
    static std::string requireToken(const httplib::Request& request);
    // The device the token is bound to, for calls that do not name a device.
    Client byToken(const httplib::Request& request) const;
    // The device that the call names, when the token is the one bound to it.
    Client byDevice(const httplib::Request& request, const std::string& deviceId) const;

private:
    static Client admitted(const std::optional<Client>& client);

    const Store& store_;
};

}  // namespace orvek::devserver
