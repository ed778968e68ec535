// The real DPAPI for the user the program runs as (Wine has it too), so that
// what the client protects through the stand-in is what Windows would keep.

#include "stand_in_dpapi.h"

#include <windows.h>

#include <dpapi.h>

namespace orvek::winstubs {

namespace {

std::optional<QByteArray> takeBlob(BOOL done, DATA_BLOB& out) {
    if (!done) {
        return std::nullopt;
    }
    QByteArray data(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
    LocalFree(out.pbData);
    return data;
}

DATA_BLOB blobOf(const QByteArray& data) {
    // constData() is never null, not even for no bytes.
    return DATA_BLOB{static_cast<DWORD>(data.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(data.constData()))};
}

}  // namespace

std::optional<StandInDpapi> StandInDpapi::forCurrentUser(const StandInTree& /*tree*/) {
    return StandInDpapi(QByteArray());
}

std::optional<QByteArray> StandInDpapi::protect(const QByteArray& data) const {
    DATA_BLOB in = blobOf(data);
    DATA_BLOB out{};
    return takeBlob(
        CryptProtectData(&in, L"", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out),
        out);
}

std::optional<QByteArray> StandInDpapi::unprotect(const QByteArray& blob) const {
    DATA_BLOB in = blobOf(blob);
    DATA_BLOB out{};
    return takeBlob(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                       CRYPTPROTECT_UI_FORBIDDEN, &out),
                    out);
}

}  // namespace orvek::winstubs
