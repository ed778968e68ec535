#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>

namespace orvek::host {

// A later start's request to the running instance to show its window. Only
// an instance of the same executable file is asked (a copy of the program in
// another folder is left alone). True when the request was sent; never
// longer than the time limit.
QCoro::Task<bool> activateExistingInstance(QString serverPath, QString ownExecutable,
                                           std::chrono::milliseconds limit);

}  // namespace orvek::host
