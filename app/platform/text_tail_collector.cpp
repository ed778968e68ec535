#include "platform/text_tail_collector.h"

namespace orvek {

TextTailCollector::TextTailCollector(QStringConverter::Encoding encoding, qsizetype maxUnits)
    : decoder_(encoding), maxUnits_(maxUnits) {
}

bool TextTailCollector::take(const QByteArray& chunk) {
    // The decoder keeps a character split between chunks for the next one.
    text_ += decoder_.decode(chunk);
    if (text_.size() > maxUnits_) {
        text_.remove(0, text_.size() - maxUnits_);
    }
    return true;
}

}  // namespace orvek
