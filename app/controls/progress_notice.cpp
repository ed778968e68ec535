/*
 * Lays out a 36 px accent spinner over a centred, wrapped bold label, held in the vertical middle
 * by stretches above and below. Nothing changes after construction; the spinner animates on its
 * own while it is shown.
 */
#include "controls/progress_notice.h"

#include <QLabel>
#include <QVBoxLayout>

#include "controls/orvek_theme.h"
#include "controls/progress_spinner.h"

namespace orvek {

ProgressNotice::ProgressNotice(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("progressText"));
    // Plain text, so the text is shown exactly as passed.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    OrvekTheme::style(label, OrvekTheme::Text::bodyStrong);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(18);
    column->addStretch();
    column->addWidget(new ProgressSpinner(36, OrvekTheme::accent), 0, Qt::AlignHCenter);
    column->addWidget(label);
    column->addStretch();
}

}  // namespace orvek
