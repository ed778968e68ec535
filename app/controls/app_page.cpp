#include "controls/app_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/orvek_theme.h"
#include "controls/page_banner.h"

namespace orvek {

AppPage::AppPage(const QString& title, const QString& subtitle, const QString& bannerImage,
                 QWidget* parent)
    : QScrollArea(parent), titleRow_(new QHBoxLayout), body_(new QVBoxLayout) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a stop of Tab's own: the page scrolls to the control that takes the
    // focus, and Page Up and Page Down reach it from any control inside.
    setFocusPolicy(Qt::NoFocus);

    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setWordWrap(true);
    OrvekTheme::style(heading, OrvekTheme::Text::display);
    auto* caption = new QLabel(subtitle);
    caption->setObjectName(QStringLiteral("pageSubtitle"));
    caption->setWordWrap(true);
    OrvekTheme::style(caption, OrvekTheme::Text::body, OrvekTheme::mutedText);

    titleRow_->setSpacing(16);
    titleRow_->addWidget(heading, 1);
    body_->setSpacing(18);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(36, 32, 36, 36);
    column->setSpacing(0);
    column->addLayout(titleRow_);
    column->addSpacing(8);
    column->addWidget(caption);
    column->addSpacing(24);
    column->addWidget(new PageBanner(bannerImage));
    column->addSpacing(24);
    column->addLayout(body_);
    column->addStretch();
    setWidget(content);
    // The page lies on the window's background.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

void AppPage::setAction(QWidget* action) {
    titleRow_->addWidget(action, 0, Qt::AlignVCenter);
}

}  // namespace orvek
