/*
 * Implements a text field that wraps a QLineEdit or a QPlainTextEdit, chosen once from the line
 * count, under a label, and paints the border and leading icon itself. Only one of lineEdit_ and
 * textEdit_ is set, and text, setText, editor and refreshLabel branch on which. refreshLabel
 * decides from the editor's focus and text whether the label floats; it runs after construction,
 * on each text change and on the editor's focus events, which the event filter catches and which
 * also repaint the border.
 */
#include "controls/orvek_input.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "assets/material_icons.h"
#include "controls/orvek_theme.h"

namespace orvek {
namespace {

constexpr int kInputIconSize = 22;
constexpr int kIconLeft = 16;
// The text column starts after the icon and a 14 px gap: 16 + 22 + 14 = 52 px from the left.
constexpr int kTextLeft = kIconLeft + kInputIconSize + 14;
constexpr int kSingleLineHeight = 60;

// The editors draw no background or border, so the painted field shows through; selections use the
// accent.
const char kEditorStyle[] =
    "background: transparent; border: none; color: #F3F4F6;"
    "selection-background-color: #FF6900; selection-color: #FFFFFF;";

}  // namespace

OrvekInput::OrvekInput(const QString& label, const QString& iconName, int lines, QWidget* parent)
    : QWidget(parent), labelText_(label), iconName_(iconName), floatingLabel_(new QLabel(label)) {
    floatingLabel_->setObjectName(QStringLiteral("inputLabel"));
    // Mouse clicks pass through the label instead of stopping on it.
    floatingLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    // The kTextLeft margin keeps the label and editor clear of the icon painted at kIconLeft.
    layout->setContentsMargins(kTextLeft, 8, 14, 8);
    layout->setSpacing(0);
    layout->addWidget(floatingLabel_);

    QWidget* editorWidget = nullptr;
    // A count of zero or below also gives a single-line field.
    if (lines <= 1) {
        lineEdit_ = new QLineEdit;
        lineEdit_->setFrame(false);
        // The label is refreshed before the signal goes out, so slots see it already in its new
        // state.
        connect(lineEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
            refreshLabel();
            emit textChanged(text);
        });
        editorWidget = lineEdit_;
        // The single-line field is fixed at 60 px; a multi-line field takes its height from the
        // editor instead.
        setFixedHeight(kSingleLineHeight);
        // QLineEdit keeps a small margin before its text; the label lines up with it.
        floatingLabel_->setIndent(2);
        // Centres the resting label (the placeholder) in the field.
        layout->insertStretch(0);
    } else {
        textEdit_ = new QPlainTextEdit;
        textEdit_->setFrameShape(QFrame::NoFrame);
        // With no document margin, the text starts at the layout margin, as in the single-line
        // field.
        textEdit_->document()->setDocumentMargin(0);
        // Tab moves the focus on instead of typing a tab character.
        textEdit_->setTabChangesFocus(true);
        connect(textEdit_, &QPlainTextEdit::textChanged, this, [this] {
            refreshLabel();
            emit textChanged(textEdit_->toPlainText());
        });
        editorWidget = textEdit_;
        textEdit_->setFont(OrvekTheme::font(OrvekTheme::Text::body));
        const int lineHeight = textEdit_->fontMetrics().lineSpacing();
        // With a line spacing of 17 px, lines = 4 gives 4 * 17 + 6 = 74 px.
        textEdit_->setFixedHeight(lines * lineHeight + 6);
    }
    editorWidget->setObjectName(QStringLiteral("inputEditor"));
    // The floating label is hidden while it rests in the field; screen
    // readers get the label from the editor itself.
    editorWidget->setAccessibleName(label);
    editorWidget->setStyleSheet(QString::fromLatin1(kEditorStyle));
    editorWidget->setFont(OrvekTheme::font(OrvekTheme::Text::body));
    // Focus changes of the editor reach eventFilter through this filter.
    editorWidget->installEventFilter(this);
    layout->addWidget(editorWidget);
    // This stretch, together with the one inserted at the top for single-line fields, centres the
    // content vertically.
    layout->addStretch();
    // Focusing the field, by call or by Tab, puts the focus in the editor.
    setFocusProxy(editorWidget);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refreshLabel();
}

QString OrvekInput::text() const {
    return lineEdit_ != nullptr ? lineEdit_->text() : textEdit_->toPlainText();
}

void OrvekInput::setText(const QString& text) {
    if (lineEdit_ != nullptr) {
        lineEdit_->setText(text);
    } else {
        textEdit_->setPlainText(text);
    }
}

QWidget* OrvekInput::editor() const {
    return lineEdit_ != nullptr ? static_cast<QWidget*>(lineEdit_) : textEdit_;
}

bool OrvekInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        refreshLabel();
        update();
    }
    // The filter only watches; every event still goes on to the editor.
    return QWidget::eventFilter(watched, event);
}

void OrvekInput::refreshLabel() {
    const bool focused = editor()->hasFocus();
    // The label floats while the editor has focus or text; an empty, unfocused field shows the
    // label as the editor's placeholder instead.
    const bool floating = focused || !text().isEmpty();
    OrvekTheme::style(floatingLabel_, OrvekTheme::Text::caption,
                      focused ? OrvekTheme::accentLight : OrvekTheme::mutedText);
    const QString placeholder = floating ? QString() : labelText_;
    if (lineEdit_ != nullptr) {
        // A single-line field hides the label entirely, so the placeholder, centred by the
        // stretch, takes its place.
        floatingLabel_->setVisible(floating);
        lineEdit_->setPlaceholderText(placeholder);
    } else {
        // The label keeps its room in a multi-line field, so the text does
        // not jump when the label floats up.
        floatingLabel_->setText(floating ? labelText_ : QString());
        textEdit_->setPlaceholderText(placeholder);
    }
}

void OrvekInput::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = editor()->hasFocus();
    // With focus the border is the accent at 1.6 px, otherwise a 1 px dark grey line.
    painter.setPen(
        QPen(focused ? OrvekTheme::accent : QColor(0x2C, 0x30, 0x36), focused ? 1.6 : 1));
    painter.setBrush(OrvekTheme::field);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    // In a single-line field the icon is centred, (60 - 22) / 2 = 19 px from the top; in a
    // multi-line field it stays 16 px down, beside the first line.
    const int iconTop = lineEdit_ != nullptr ? (height() - kInputIconSize) / 2 : 16;
    MaterialIcons::paint(painter, iconName_,
                         QRectF(kIconLeft, iconTop, kInputIconSize, kInputIconSize),
                         focused ? OrvekTheme::accentLight : OrvekTheme::mutedText);
}

}  // namespace orvek
