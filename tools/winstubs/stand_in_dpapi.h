#pragma once

#include <QByteArray>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// DPAPI's current-user scope for the stand-in user named by USERNAME: what
// one user of the tree protects unprotects only for that same user. The
// user's secret is made on first use and kept in the user's profile folder,
// Users\<USERNAME>\AppData\Roaming\Microsoft\Protect\winstub-user-key;
// protection is AES-256-GCM under it, so a changed byte does not unprotect
// either. The Windows build uses the real DPAPI of the user it runs as
// instead; USERNAME and the tree play no part there.
class StandInDpapi {
public:
    // nullopt when USERNAME is not a plain name or the secret cannot be read
    // or made.
    static std::optional<StandInDpapi> forCurrentUser(const StandInTree& tree);

    std::optional<QByteArray> protect(const QByteArray& data) const;
    // nullopt when the blob was not protected for this user or was changed.
    std::optional<QByteArray> unprotect(const QByteArray& blob) const;

private:
    explicit StandInDpapi(QByteArray key) : key_(std::move(key)) {}

    QByteArray key_;
};

}  // namespace orvek::winstubs
