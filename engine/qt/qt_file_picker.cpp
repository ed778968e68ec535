/*
 * Shows a Qt file dialog as a coroutine and returns the chosen paths in Windows form; close()
 * rejects the open dialog, so a waiting pick resumes with no files.
 */
#include "qt_file_picker.h"

#include <qcoro/qcorosignal.h>
#include <QFileDialog>

namespace orvek::engine {

QCoro::Task<QStringList> QtFilePicker::pickFiles(QString filterLabel) {
    if (open_) {
        open_->raise();
        open_->activateWindow();
        co_return QStringList();
    }
    // Without a live view the dialog has no parent and is made application-modal.
    QPointer<QFileDialog> dialog = new QFileDialog(window_ ? window_->window() : nullptr);
    open_ = dialog;
    dialog->setObjectName("orvekFilePicker");
    dialog->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(filterLabel + " (*)");
    dialog->show();

    const auto result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    QStringList paths;
    // The QPointer check covers a dialog deleted while waiting; rejection gives an empty list.
    if (dialog && result == QDialog::Accepted) {
        for (QString path : dialog->selectedFiles()) {
            // The application works with Windows paths everywhere.
            paths.append(path.replace(u'/', u'\\'));
        }
    }
    delete dialog.data();
    co_return paths;
}

void QtFilePicker::close() {
    if (open_) {
        open_->reject();
    }
}

}  // namespace orvek::engine
