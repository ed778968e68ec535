#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include "file_picker.h"

namespace orvek::engine {

// Qt's file dialog, modal to the window it belongs to: one at a time. A pick
// asked for while one is open brings that one to the front and gives no
// files.
class QtFilePicker final : public FilePicker {
public:
    explicit QtFilePicker(QWidget* window) : window_(window) {}

    QCoro::Task<QStringList> pickFiles(QString filterLabel) override;
    void close() override;

private:
    QPointer<QWidget> window_;
    QPointer<QFileDialog> open_;
};

}  // namespace orvek::engine
