#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace orvek {

// A reverse lookup's reply that is no JSON object in UTF-8.
class NominatimReplyUnreadable : public std::runtime_error {
public:
    NominatimReplyUnreadable() : std::runtime_error("Nominatim reply unreadable") {}
};

// The address text of a successful Nominatim reverse lookup: its
// "display_name", trimmed; none when that is missing, null or blank. A text
// is taken as it is, a number or a truth value as JSON writes it; an array or
// an object counts as no address. Throws NominatimReplyUnreadable when the
// body is no JSON object.
std::optional<QString> nominatimDisplayName(const QByteArray& body);

}  // namespace orvek
