/*
 * Decodes UTF-8 with a stateless QStringDecoder; any decoding error yields nullopt instead of
 * replacement characters.
 */
#include "strict_utf8.h"

#include <QStringDecoder>

namespace orvek::host {

std::optional<QString> decodeStrictUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace orvek::host
