// The stored identity document of a Windows user: a file anyone with access
// to the profile folder can change.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "identity/identity_document.h"

namespace {

// The seeds are written for this computer and session.
const QString kComputerName = QStringLiteral("DESKTOP-ORVEK01");
constexpr int kSessionId = 2;

bool isTrimmedText(const QString& text) {
    return !text.isEmpty() && text == text.trimmed();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    orvek::IdentityDocument document;
    try {
        document = orvek::IdentityDocument::parseFor(bytes, kComputerName, kSessionId);
    } catch (const orvek::IdentityDocumentFormatError&) {
        return 0;  // replaced by a new identity; any other exception is a fault
    }
    FUZZ_CHECK(document.computerName.toLower() == kComputerName.toLower());
    FUZZ_CHECK(document.windowsSessionId == kSessionId);
    FUZZ_CHECK(isTrimmedText(document.deviceId));
    FUZZ_CHECK(isTrimmedText(document.clientTokenDpapi));

    // What the client writes back reads as the same identity.
    const orvek::IdentityDocument again =
        orvek::IdentityDocument::parseFor(document.toJson(), kComputerName, kSessionId);
    FUZZ_CHECK(again.computerName == document.computerName);
    FUZZ_CHECK(again.windowsSessionId == document.windowsSessionId);
    FUZZ_CHECK(again.deviceId == document.deviceId);
    FUZZ_CHECK(again.clientTokenDpapi == document.clientTokenDpapi);
    return 0;
}
