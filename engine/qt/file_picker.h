#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

namespace orvek::engine {

// Lets the customer choose files to open.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    // Several files at once, with one filter group that admits every file
    // type. Returns the chosen files' full paths in Windows form, in the
    // order given; empty when the customer cancels.
    virtual QCoro::Task<QStringList> pickFiles(QString filterLabel) = 0;
    // Ends the pick that is open, as if cancelled: the application is
    // closing.
    virtual void close() = 0;
};

}  // namespace orvek::engine
