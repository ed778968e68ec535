/*
 * Builds the attachments box of the request page: a header row with the screenshot and add-files
 * buttons, then a hint while the list is empty, or else a flow of chips, one per attachment, that
 * wraps into rows. setAttachments rebuilds every chip from the list it is given, and the widget
 * keeps no attachment list of its own. User actions leave only as signals: screenshotRequested,
 * addRequested, and removeRequested with the attachment's id. The owner acts on them and then
 * calls setAttachments again.
 */
#include "requests/ui/attachment_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "assets/material_icons.h"
#include "controls/flow_layout.h"
#include "controls/orvek_outline_button.h"
#include "controls/orvek_theme.h"
#include "controls/plain_tool_tip.h"

namespace orvek {
namespace {

// Used for both the horizontal and the vertical gap of the chip flow.
constexpr int kChipGap = 8;
// Wide enough for a screenshot's whole name.
constexpr int kChipMaxWidth = 400;
// The 20px border radius in the chip's style sheet is half of this height, which makes the chip's
// ends fully round.
constexpr int kChipHeight = 40;
constexpr int kIconSize = 18;

const QString kHint = QStringLiteral(
    "Можно прикрепить фото, PDF, документы и другие файлы. Они попадут в карточку Trello.");
const QString kRemoveTip = QStringLiteral("Удалить");
const QString kScreenshotTip = QStringLiteral("Сделать снимок экрана и приложить к заявке");

QLabel* iconLabel(const char* name, int size, const QColor& color) {
    auto* label = new QLabel;
    label->setPixmap(MaterialIcons::pixmap(QString::fromLatin1(name), size, color, 2.0));
    label->setFixedSize(size, size);
    return label;
}

// A file name that is cut with an ellipsis when the chip has no room for it.
class ElidedName : public QLabel {
public:
    // The full name is kept apart from the shown text, because resizeEvent replaces the text with
    // an elided form; the accessible name and the tool tip keep the whole name.
    explicit ElidedName(const QString& name) : full_(name) {
        setObjectName(QStringLiteral("attachmentChipName"));
        setTextFormat(Qt::PlainText);
        setAccessibleName(name);
        setPlainToolTip(*this, name);
        setMinimumWidth(24);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        OrvekTheme::style(this, OrvekTheme::Text::body, OrvekTheme::text);
        setText(name);
    }

    QString fullName() const { return full_; }
    // Asks for the full name's width plus 2 pixels, so the layout gives the whole name when there
    // is room. A name 300 pixels wide asks for 302, and the chip's 400 maximum width caps what it
    // can get.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()};
    }

protected:
    // Each new width is elided again from full_, not from the current text, so widening the chip
    // brings back characters that were cut earlier.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

// The remove button captures only the attachment's id, so the signal names the pick, not the path,
// and two picks of the same file are removed separately.
QWidget* chip(const Attachment& attachment, AttachmentPicker* picker) {
    auto* chip = new QFrame;
    chip->setObjectName(QStringLiteral("attachmentChip"));
    chip->setFixedHeight(kChipHeight);
    chip->setMaximumWidth(kChipMaxWidth);
    chip->setStyleSheet(QStringLiteral(
        "#attachmentChip { background: rgba(255, 105, 0, 28); border: 1px solid rgba(255, 105, 0, "
        "110); border-radius: 20px; }"));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 0, 6, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel("insert_drive_file", kIconSize, OrvekTheme::accentLight));
    // Stretch factor 1 gives the name whatever width the icon and the button leave.
    row->addWidget(new ElidedName(attachmentFileName(attachment.path)), 1);

    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("attachmentChipRemove"));
    remove->setToolTip(kRemoveTip);
    remove->setAccessibleName(kRemoveTip);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setAutoRaise(true);
    remove->setIcon(
        QIcon(MaterialIcons::pixmap(QStringLiteral("close"), kIconSize, OrvekTheme::text, 2.0)));
    remove->setIconSize(QSize(kIconSize, kIconSize));
    remove->setFixedSize(30, 30);
    remove->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 15px; background: transparent; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 24); }") +
        OrvekTheme::focusFrameRule(QStringLiteral("QToolButton")));
    const quint64 id = attachment.id;
    // The picker is the connection's context, so the lambda is disconnected if the picker is
    // destroyed before the button.
    QObject::connect(remove, &QToolButton::clicked, picker,
                     [picker, id] { emit picker->removeRequested(id); });
    row->addWidget(remove);
    return chip;
}

}  // namespace

// With no backslash, lastIndexOf gives -1 and the whole path is returned, while a path ending in a
// backslash gives an empty name. For "D:\docs\plan.pdf" the result is "plan.pdf".
QString attachmentFileName(const QString& path) {
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

AttachmentPicker::AttachmentPicker(QWidget* parent)
    : QFrame(parent),
      screenshot_(new OrvekOutlineButton(QStringLiteral("Снимок экрана"),
                                         QStringLiteral("screenshot_monitor"),
                                         [this] { emit screenshotRequested(); })),
      add_(new OrvekOutlineButton(QStringLiteral("Добавить файлы"),
                                  QStringLiteral("add_photo_alternate"),
                                  [this] { emit addRequested(); })),
      hint_(new QLabel(kHint)),
      chips_(new QWidget),
      chipFlow_(new FlowLayout(kChipGap, kChipGap, {}, chips_)) {
    screenshot_->setObjectName(QStringLiteral("requestScreenshot"));
    screenshot_->setAccessibleName(kScreenshotTip);
    screenshot_->setToolTip(kScreenshotTip);
    screenshot_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    add_->setObjectName(QStringLiteral("requestAddFiles"));
    // 180 wide, or as wide as the label needs in the fonts at hand.
    add_->setMinimumWidth(180);
    add_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hint_->setObjectName(QStringLiteral("attachmentHint"));
    hint_->setWordWrap(true);
    hint_->setTextFormat(Qt::PlainText);
    OrvekTheme::style(hint_, OrvekTheme::Text::body, OrvekTheme::mutedText);
    chips_->setObjectName(QStringLiteral("attachmentChips"));
    chipFlow_->setContentsMargins(0, 0, 0, 0);

    auto* title = new QLabel(QStringLiteral("Вложения"));
    OrvekTheme::style(title, OrvekTheme::Text::bodyStrong, OrvekTheme::text);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(iconLabel("attach_file", 22, OrvekTheme::accentLight));
    header->addWidget(title);
    header->addStretch();
    header->addWidget(screenshot_);
    header->addWidget(add_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    column->addLayout(header);
    column->addWidget(hint_);
    column->addWidget(chips_);
    // Starts with an empty list, so the box opens showing the hint and hiding the chip area.
    setAttachments({});
}

void AttachmentPicker::setAttachments(const std::vector<Attachment>& attachments) {
    while (QLayoutItem* item = chipFlow_->takeAt(0)) {
        // Later, not now: the chip may hold the button whose click brought
        // us here.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    // Chips are added in the list's order, so the flow shows them in that order.
    for (const Attachment& attachment : attachments) {
        chipFlow_->addWidget(chip(attachment, this));
    }
    // Exactly one of the hint and the chip area is visible at any time.
    hint_->setVisible(attachments.empty());
    chips_->setVisible(!attachments.empty());
}

// Draws the frame itself: a 1-pixel rounded border of radius 14 over the field color. The
// rectangle is inset by half a pixel so the antialiased line is not clipped at the widget's edges.
void AttachmentPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2C, 0x30, 0x36), 1));
    painter.setBrush(OrvekTheme::field);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace orvek
