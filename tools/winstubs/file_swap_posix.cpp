#include "file_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <QFile>

namespace orvek::winstubs {

bool replaceKeepingBackup(const QString& source, const QString& destination,
                          const QString& backup) {
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    const QByteArray kept = QFile::encodeName(backup);
    // The destination is swapped in one rename; the backup is a second name
    // for the old document until then.
    return ::link(to.constData(), kept.constData()) == 0 &&
           ::rename(from.constData(), to.constData()) == 0;
}

bool moveWithoutReplacing(const QString& source, const QString& destination) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                       QFile::encodeName(destination).constData(), RENAME_NOREPLACE) == 0;
}

}  // namespace orvek::winstubs
