// The repair script's output as the client reads it: both streams decoded
// with replacement, only their last 8192 characters kept, and the failed
// stage searched in what is left.

#include <QStringDecoder>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/text_tail_collector.h"
#include "remote/rustdesk_repair.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    constexpr qsizetype kUnits = orvek::RustDeskRepair::kRepairOutputUnits;

    // The first byte picks where the stream is cut into chunks.
    const qsizetype chunk = bytes.isEmpty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 97;
    orvek::TextTailCollector output(QStringConverter::Utf8, kUnits);
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        FUZZ_CHECK(output.take(bytes.mid(at, chunk)));
        FUZZ_CHECK(output.text().size() <= kUnits);
    }

    const QString text = output.text() + u'\n';
    if (const std::optional<QString> stage = orvek::repairFailureStage(text)) {
        FUZZ_CHECK(stage->size() >= 1 && stage->size() <= 100);
        FUZZ_CHECK(!stage->contains(u']') && !stage->contains(u'\r') && !stage->contains(u'\n'));
        FUZZ_CHECK(text.contains(QStringLiteral("ORVEK_RUSTDESK_ERROR [") + *stage + u']'));
    }
    // Valid UTF-8 that fits comes through whole, whatever the chunks.
    QStringDecoder strict(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString whole = strict.decode(bytes);
    if (!strict.hasError() && whole.size() <= kUnits) {
        FUZZ_CHECK(output.text() == whole);
    }
    return 0;
}
