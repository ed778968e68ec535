/*
 * Streams the installer through a SHA-256 hash and returns the digest as upper-case hex together
 * with the file's size; a failure to open or read the file throws.
 */
#include "installer_facts.h"

#include <QCryptographicHash>
#include <QFile>
#include <stdexcept>

namespace orvek::release {

InstallerFacts installerFacts(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        throw std::runtime_error("cannot read the installer " + path.toStdString());
    }
    return {QString::fromLatin1(hash.result().toHex().toUpper()), file.size()};
}

}  // namespace orvek::release
