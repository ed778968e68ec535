/*
 * Stands in for DPAPI's current-user protection off Windows. forCurrentUser finds or creates a
 * 32-byte secret for each user under the tree, and protect and unprotect seal data with
 * AES-256-GCM under that secret. A protected blob is the magic "WSDP", a 12-byte random nonce, the
 * 16-byte GCM tag and then the ciphertext, which is as long as the plaintext. Key creation writes
 * a draft file for each process and hard-links it into place, so concurrent first uses settle on
 * one secret. Every failure, from lacking randomness to a bad tag, comes back as nullopt, not as
 * an exception.
 */
#include "stand_in_dpapi.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace orvek::winstubs {

namespace {

// The key size fits AES-256, and 12 bytes is GCM's usual nonce size; the tag is GCM's full 16
// bytes.
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Marks blobs made here; unprotect refuses any blob that does not start with these four bytes.
const QByteArray kMagic = QByteArrayLiteral("WSDP");

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// EVP_CIPHER_CTX_free frees the context when the unique_ptr leaves scope; a null from
// EVP_CIPHER_CTX_new stays null, and callers check for it.
CipherContext newContext() {
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

// Fills the bytes from OpenSSL's generator and gives nullopt when RAND_bytes does not report
// success, so no key or nonce is ever left as uninitialized bytes.
std::optional<QByteArray> randomBytes(int count) {
    QByteArray data(count, Qt::Uninitialized);
    if (RAND_bytes(bytes(data), count) != 1) {
        return std::nullopt;
    }
    return data;
}

std::optional<QByteArray> readKey(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Reading one byte more than the key size tells a 32-byte file from a longer one: a file of 33
    // or more bytes yields 33 and is refused, and so is one shorter than 32.
    QByteArray key = file.read(kKeyBytes + 1);
    return key.size() == kKeyBytes ? std::optional(key) : std::nullopt;
}

// The first process to publish its secret wins; the others read it.
std::optional<QByteArray> readOrMakeKey(const QString& path) {
    // An existing file is read as it stands; if it has the wrong size the result is nullopt, and
    // no fresh key is made.
    if (QFileInfo::exists(path)) {
        return readKey(path);
    }
    const std::optional<QByteArray> key = randomBytes(kKeyBytes);
    if (!key || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        return std::nullopt;
    }
    // The draft name carries the process id, so two processes making a key at once write different
    // drafts, and NewOnly refuses a leftover draft of the same name.
    const QString draft =
        path + QStringLiteral(".new-") + QString::number(QCoreApplication::applicationPid());
    QFile file(draft);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(*key) != kKeyBytes ||
        !file.flush()) {
        return std::nullopt;
    }
    file.close();
    // link() never replaces: a secret published meanwhile stays.
    ::link(QFile::encodeName(draft).constData(), QFile::encodeName(path).constData());
    // Whether or not this process's link won, the path now holds the secret linked first, so
    // reading it back gives every racing process the same key.
    QFile::remove(draft);
    return readKey(path);
}

// USERNAME becomes a path segment, so empty names, "." and "..", and names with a slash or
// backslash are refused to keep the key inside Users.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(u'/') && !name.contains(u'\\');
}

}  // namespace

std::optional<StandInDpapi> StandInDpapi::forCurrentUser(const StandInTree& tree) {
    const QString user = qEnvironmentVariable("USERNAME");
    if (!isPlainName(user)) {
        return std::nullopt;
    }
    const std::optional<QByteArray> key =
        readOrMakeKey(tree.root() + QStringLiteral("/Users/") + user +
                      QStringLiteral("/AppData/Roaming/Microsoft/Protect/winstub-user-key"));
    if (!key) {
        return std::nullopt;
    }
    return StandInDpapi(*key);
}

std::optional<QByteArray> StandInDpapi::protect(const QByteArray& data) const {
    const std::optional<QByteArray> nonce = randomBytes(kNonceBytes);
    const CipherContext context = newContext();
    if (!nonce || !context) {
        return std::nullopt;
    }
    // GCM is a stream mode, so the ciphertext has exactly the plaintext's length and the final
    // step adds no bytes.
    QByteArray sealed(data.size(), Qt::Uninitialized);
    QByteArray tag(kTagBytes, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    // The tag can be fetched only after EncryptFinal_ex; it is what lets unprotect detect any
    // changed byte.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key_), bytes(*nonce)) !=
            1 ||
        EVP_EncryptUpdate(context.get(), bytes(sealed), &length, bytes(data),
                          static_cast<int>(data.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), bytes(sealed) + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, bytes(tag)) != 1) {
        return std::nullopt;
    }
    // Example: 5 bytes of data give 4 + 12 + 16 + 5 = 37 bytes.
    return kMagic + *nonce + tag + sealed;
}

std::optional<QByteArray> StandInDpapi::unprotect(const QByteArray& blob) const {
    // The header is 32 bytes; a shorter blob cannot hold the magic, nonce and tag, and is refused.
    const qsizetype header = kMagic.size() + kNonceBytes + kTagBytes;
    const CipherContext context = newContext();
    if (blob.size() < header || !blob.startsWith(kMagic) || !context) {
        return std::nullopt;
    }
    const QByteArray nonce = blob.mid(kMagic.size(), kNonceBytes);
    // Not const, because EVP_CIPHER_CTX_ctrl takes a non-const pointer for the expected tag.
    QByteArray tag = blob.mid(kMagic.size() + kNonceBytes, kTagBytes);
    const QByteArray sealed = blob.mid(header);
    QByteArray data(sealed.size(), Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    // The expected tag must be set before DecryptFinal_ex, which is where GCM checks it; a wrong
    // key or a changed nonce, tag or ciphertext byte makes Final fail, and the decrypted bytes are
    // dropped.
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key_), bytes(nonce)) !=
            1 ||
        EVP_DecryptUpdate(context.get(), bytes(data), &length, bytes(sealed),
                          static_cast<int>(sealed.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytes(data) + length, &finalLength) != 1) {
        return std::nullopt;
    }
    return data;
}

}  // namespace orvek::winstubs
