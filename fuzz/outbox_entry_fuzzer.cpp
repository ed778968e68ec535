// An outbox entry's file as the client reads it back from the disk, where it
// may have been damaged: whatever it holds, the reader gives a whole entry
// or none, and an entry it gives is written back to the same entry.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "requests/outbox_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<orvek::OutboxEntry> entry = orvek::outboxEntryFromJson(bytes);
    if (!entry) {
        return 0;
    }
    FUZZ_CHECK(entry->idempotencyKey.size() == 32);
    for (const orvek::OutboxEntry::File& file : entry->files) {
        FUZZ_CHECK(!file.name.isEmpty() && file.size >= 0);
    }
    FUZZ_CHECK(entry->fileBytes() >= 0);
    const std::optional<orvek::OutboxEntry> again =
        orvek::outboxEntryFromJson(orvek::outboxEntryJson(*entry));
    FUZZ_CHECK(again && again->idempotencyKey == entry->idempotencyKey &&
               again->files.size() == entry->files.size() &&
               again->fileBytes() == entry->fileBytes());
    // Texts that are valid UTF-8 come back as they were.
    if (QString::fromUtf8(bytes).toUtf8() == bytes) {
        FUZZ_CHECK(again->texts.problem == entry->texts.problem &&
                   again->profile.phone == entry->profile.phone);
    }
    return 0;
}
