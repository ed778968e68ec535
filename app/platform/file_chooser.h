#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

namespace orvek {

// Lets the customer choose files to open.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // Several files at once, with one filter group named filterLabel that
    // admits every file type. The chosen files' full paths in Windows form,
    // in the order given; empty when the customer cancels.
    virtual QCoro::Task<QStringList> chooseFiles(QString filterLabel) = 0;
};

}  // namespace orvek
