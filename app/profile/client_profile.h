#pragma once

#include <QString>

namespace orvek {

// The customer's own description: phone, first name, last name, company.
// No field is ever absent; a missing value is the empty text.
struct ClientProfile {
    QString phone;
    QString firstName;
    QString lastName;
    QString company;

    // First name, one space, last name, trimmed.
    QString fullName() const;
    // All four fields are non-blank after trimming.
    bool isReady() const;
    // The phone, the company or fullName() is non-blank after trimming.
    bool isNonEmpty() const;

    friend bool operator==(const ClientProfile&, const ClientProfile&) = default;
};

}  // namespace orvek
