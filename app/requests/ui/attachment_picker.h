#pragma once

#include <QFrame>
#include <QString>
#include <QtGlobal>
#include <vector>

class QLabel;
class QWidget;

namespace orvek {

class FlowLayout;
class OrvekOutlineButton;

// One picked file. The same file may be picked more than once; each pick is
// an entry of its own, told apart by its id.
struct Attachment {
    quint64 id = 0;
    // Full local path in Windows form.
    QString path;
    // A file the page made (a screenshot): removed with its chip or once the
    // request has gone.
    bool temporary = false;
};

// The part of a path after its last backslash.
QString attachmentFileName(const QString& path);

// The framed box of a request's files: a header with "Снимок экрана" and
// "Добавить файлы", then
// a hint while there are none, otherwise one chip per file, in order,
// wrapped in rows. It shows what it is given and reports what is asked.
class AttachmentPicker : public QFrame {
    Q_OBJECT

public:
    explicit AttachmentPicker(QWidget* parent = nullptr);

    void setAttachments(const std::vector<Attachment>& attachments);

signals:
    void addRequested();
    void screenshotRequested();
    void removeRequested(quint64 id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrvekOutlineButton* screenshot_;
    OrvekOutlineButton* add_;
    QLabel* hint_;
    QWidget* chips_;
    FlowLayout* chipFlow_;
};

}  // namespace orvek
