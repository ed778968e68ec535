#include "platform/secure_random.h"

#include <QRandomGenerator>
#include <cstring>
#include <vector>

namespace orvek {

QByteArray secureRandomBytes(qsizetype count) {
    // system() always draws from the operating system (getrandom,
    // BCryptGenRandom), never from a seeded generator.
    std::vector<quint32> words(static_cast<std::size_t>((count + 3) / 4));
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    QByteArray bytes(count, Qt::Uninitialized);
    std::memcpy(bytes.data(), words.data(), static_cast<std::size_t>(count));
    return bytes;
}

}  // namespace orvek
