#pragma once

#include <QString>
#include <QStringDecoder>

#include "platform/output_collector.h"

namespace orvek {

// One output stream decoded as it arrives, malformed bytes replaced rather
// than refused, keeping only the last maxUnits UTF-16 code units: a child
// that prints without end cannot grow the client's memory.
class TextTailCollector final : public OutputCollector {
public:
    TextTailCollector(QStringConverter::Encoding encoding, qsizetype maxUnits);

    // Never refuses.
    bool take(const QByteArray& chunk) override;

    // What was collected so far.
    const QString& text() const { return text_; }

private:
    QStringDecoder decoder_;
    qsizetype maxUnits_;
    QString text_;
};

}  // namespace orvek
