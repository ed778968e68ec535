#pragma once

#include <QPointer>
#include <QWidget>

#include "file_picker.h"

namespace orvek::engine {

// Qt's file dialog, shown without blocking the window it belongs to.
class QtFilePicker final : public FilePicker {
public:
    explicit QtFilePicker(QWidget* window) : window_(window) {}

    QCoro::Task<QStringList> pickFiles(QString filterLabel) override;

private:
    QPointer<QWidget> window_;
};

}  // namespace orvek::engine
