#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <limits>
#include <optional>

#include "platform/output_collector.h"

namespace orvek {

// One output stream of a child process, checked as strict UTF-8 while it
// arrives, so that a bad byte, or more bytes than allowed, refuses it at
// once (a launcher's output handler then kills the process).
class Utf8OutputCollector final : public OutputCollector {
public:
    explicit Utf8OutputCollector(qsizetype maxBytes = std::numeric_limits<qsizetype>::max());

    // False once the output is refused.
    bool take(const QByteArray& chunk) override;
    bool valid() const;

    // The whole output; none when it was refused or ends inside a character.
    std::optional<QString> text() const;

private:
    qsizetype maxBytes_;
    QByteArray bytes_;
    QStringDecoder streamCheck_{QStringConverter::Utf8};
};

}  // namespace orvek
