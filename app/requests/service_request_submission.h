#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "profile/client_profile.h"

namespace orvek {

class AppClientRegistration;
class ServiceBackend;

// What a request says besides its files, as the customer typed it, trimmed.
struct ServiceRequestTexts {
    QString address;
    QString place;
    QString problem;
};

// One file of a request.
struct ServiceRequestFile {
    // Windows form.
    QString path;
    // The name the server is told.
    QString name;
    // Asked before each piece is read; false ends the submission.
    std::function<bool()> keepReading = {};
};

// The server answered, but not with success.
struct ServiceRequestRejected {
    int status;
};
// The server answered with something that is not a request's reply.
struct ServiceRequestUnreadable {};
// Nothing of the request reached the server: neither the registration nor
// the request itself found it (no name, no connection, no secure channel).
struct ServiceRequestNotReached {};

// Sends one service request: registers the profile, then the texts and the
// files as one multipart form. The request page and the outbox both send
// through here, so that a request sent later is the same on the wire as one
// sent at once, but for its idempotency key.
class ServiceRequestSubmission {
public:
    // Files are asked for once the registration has succeeded, so that they
    // are taken as they stand when their reading starts.
    using FileSource = std::function<std::vector<ServiceRequestFile>()>;

    // Both must outlive every submission.
    ServiceRequestSubmission(ServiceBackend& backend, AppClientRegistration& registration);

    // The server's request number as shown ("создана" when it named none).
    // Throws ClientRegistrationFailure, ServiceRequestRejected,
    // ServiceRequestUnreadable, ServiceRequestNotReached, or what ends the
    // call otherwise (timeout, broken transfer, unreadable file).
    // idempotencyKey, when not empty, goes as "Idempotency-Key".
    QCoro::Task<QString> submit(ClientProfile profile, ServiceRequestTexts texts, FileSource files,
                                QByteArray idempotencyKey = {});

private:
    ServiceBackend& backend_;
    AppClientRegistration& registration_;
};

}  // namespace orvek
