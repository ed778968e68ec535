#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <nlohmann/json.hpp>

#include "backend/service_backend.h"
#include "platform/customer_failure.h"
#include "platform/http_client.h"

namespace orvek {

// The server did not take the registration; the message says why.
class WindowsRegistrationFailure : public CustomerFailure {
public:
    explicit WindowsRegistrationFailure(QString message, bool serverNotReached = false)
        : CustomerFailure(std::move(message)), serverNotReached_(serverNotReached) {}
    // Nothing of the registration left the computer: the server was not reached.
    bool serverNotReached() const { return serverNotReached_; }

private:
    bool serverNotReached_;
};

// The customer's message for a registration the server refused, from the
// reply's "detail" (trimmed, any case) and its status.
QString windowsRegistrationFailureMessage(const HttpResponse& response);

// Sends the registration body with "client_token" appended last and gives
// the server's confirmation: a JSON object whose "ok" is true. Throws
// WindowsRegistrationFailure for every other outcome.
QCoro::Task<nlohmann::json> registerWindowsDevice(ServiceBackend& backend, QString clientToken,
                                                  nlohmann::ordered_json body);

}  // namespace orvek
