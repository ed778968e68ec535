// The release public key file that orvek-release verify reads: an
// RSAKeyValue XML text, made into an OpenSSL key.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "release_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const orvek::release::ReleaseKey key = orvek::release::publicKeyFromXml(text);
    if (!key) {
        return 0;
    }
    // A key read is written back in the same form, and that reads again as
    // the same key.
    const QString written = orvek::release::publicKeyXml(key.get());
    const orvek::release::ReleaseKey again = orvek::release::publicKeyFromXml(written);
    FUZZ_CHECK(again);
    FUZZ_CHECK(orvek::release::publicKeyXml(again.get()) == written);
    return 0;
}
