/*
 * Turns phone text into the +7 form by counting its ASCII digits, checks that form exactly, and
 * spaces it into groups for display; all three rely on the same digit filter.
 */
#include "profile/kz_phone.h"

#include <QRegularExpression>

namespace orvek {

namespace {

// Only ASCII digits count; other scripts' digits are non-digits here.
QString asciiDigits(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        }
    }
    return digits;
}

}  // namespace

QString normalizeKzPhone(const QString& input) {
    const QString digits = asciiDigits(input);
    if (digits.isEmpty()) {
        return {};
    }
    // Ten digits are read as the number without country code: "701 234 56 78" becomes
    // "+77012345678".
    if (digits.size() == 10) {
        return QStringLiteral("+7") + digits;
    }
    // A leading 8 is replaced by the code: "87012345678" becomes "+77012345678".
    if (digits.size() == 11 && digits.startsWith(u'8')) {
        return QStringLiteral("+7") + digits.mid(1);
    }
    if (digits.size() == 11 && digits.startsWith(u'7')) {
        return u'+' + digits;
    }
    // Any other count keeps the trimmed input, so isKzPhone rejects it rather than a guessed
    // number.
    return input.trimmed();
}

bool isKzPhone(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(\+7[0-9]{10})")));
    return pattern.match(text).hasMatch();
}

QString formatKzPhone(const QString& text) {
    const QString digits = asciiDigits(text);
    // Text that does not reduce to 7 plus ten digits comes back untouched, so a partly typed field
    // keeps what was written.
    if (digits.size() != 11 || !digits.startsWith(u'7')) {
        return text;
    }
    // Groups of 3, 3, 2 and 2 after the 7: "+77012345678" becomes "+7 701 234 56 78".
    return QStringLiteral("+7 %1 %2 %3 %4")
        .arg(digits.mid(1, 3), digits.mid(4, 3), digits.mid(7, 2), digits.mid(9, 2));
}

}  // namespace orvek
