#include "platform/utf8_output_collector.h"

namespace orvek {

Utf8OutputCollector::Utf8OutputCollector(qsizetype maxBytes) : maxBytes_(maxBytes) {
}

bool Utf8OutputCollector::take(const QByteArray& chunk) {
    if (!valid()) {
        return false;
    }
    bytes_ += chunk;
    // The decoder decodes, and so finds errors, only when its result is
    // taken. It keeps a character that is split between chunks.
    const QString checked = streamCheck_.decode(chunk);
    return valid();
}

bool Utf8OutputCollector::valid() const {
    return bytes_.size() <= maxBytes_ && !streamCheck_.hasError();
}

std::optional<QString> Utf8OutputCollector::text() const {
    if (!valid()) {
        return std::nullopt;
    }
    // Stateless: a sequence cut off at the end is an error too.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes_);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace orvek
