/*
 * Derived checks on the four profile fields, each judged after trimming so that text of only
 * spaces counts as missing.
 */
#include "profile/client_profile.h"

namespace orvek {

QString ClientProfile::fullName() const {
    return (firstName + u' ' + lastName).trimmed();
}

bool ClientProfile::isReady() const {
    return !phone.trimmed().isEmpty() && !firstName.trimmed().isEmpty() &&
           !lastName.trimmed().isEmpty() && !company.trimmed().isEmpty();
}

bool ClientProfile::isNonEmpty() const {
    // fullName covers both names, so a first name alone is enough here though isReady would still
    // refuse it.
    return !phone.trimmed().isEmpty() || !company.trimmed().isEmpty() || !fullName().isEmpty();
}

}  // namespace orvek
