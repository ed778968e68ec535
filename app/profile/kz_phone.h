#pragma once

#include <QString>

namespace orvek {

// Kazakhstan phone rules of the profile.
QString normalizeKzPhone(const QString& input);  // the stored and sent form
bool isKzPhone(const QString& text);             // "+7" and ten digits, nothing else
QString formatKzPhone(const QString& text);      // the input field's form

}  // namespace orvek
