/*
 * Shows the computer's description as an overlay that covers the whole parent window, with a card
 * centred in it whose body is swapped between a spinner, a failure message and scrolled sections.
 * The first show starts load() in the TaskScope; load sets loading_, error_ and info_ and calls
 * render(), which drops the old body and builds the body that the state calls for. buildSections()
 * adds every section at once and gives each list's rows to one RowBatches, which adds them over
 * later event-loop turns and signals sectionsBuilt when it is done. A hand-placed overlay scroll
 * bar mirrors the hidden inner one. done() stops the collection, drops the body piece by piece and
 * then deletes the dialog; closing_ makes this happen once.
 */
#include "computer_info/ui/computer_info_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>

#include "assets/material_icons.h"
#include "computer_info/computer_info_collector.h"
#include "computer_info/ui/computer_info_rows.h"
#include "computer_info/ui/piecewise_deletion.h"
#include "controls/announce.h"
#include "controls/flow_layout.h"
#include "controls/orvek_outline_button.h"
#include "controls/orvek_primary_button.h"
#include "controls/orvek_theme.h"
#include "controls/progress_spinner.h"
#include "controls/row_batches.h"
#include "platform/windows_path.h"

namespace orvek {

namespace {

using Text = OrvekTheme::Text;

// The card leaves this much of a smaller window in total: 24 px on each side once resizeEvent
// centres it.
constexpr int kOuterMargin = 48;
// How long one event-loop turn makes rows. Showing, laying out and painting
// them takes several times as long again, so a turn stays near 20 ms.
constexpr std::chrono::milliseconds kRowBatchTime{2};

// Plain text, so that collected content is never read as rich text; wrapped, so that long values
// take more lines instead of widening the card.
QLabel* plainLabel(const QString& content, Text role, const QColor& colour = OrvekTheme::text) {
    auto* shown = new QLabel(content);
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    OrvekTheme::style(shown, role, colour);
    return shown;
}

// A fixed square whose pixmap is drawn at the label's own device pixel ratio, so the icon stays
// sharp on scaled screens.
QLabel* iconLabel(const QString& name, int size, const QColor& colour) {
    auto* shown = new QLabel;
    shown->setTextFormat(Qt::PlainText);
    shown->setPixmap(MaterialIcons::pixmap(name, size, colour, shown->devicePixelRatioF()));
    shown->setFixedSize(size, size);
    return shown;
}

// A round 40×40 header button. Its tip is also its accessible name. The Disabled pixmap is a
// dimmed tint, so the refresh button looks off while render() keeps it disabled during a load.
QToolButton* iconButton(const QString& iconName, const QString& tip, const QString& objectName) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    QIcon icon;
    icon.addPixmap(MaterialIcons::pixmap(iconName, 22, OrvekTheme::text, 2.0), QIcon::Normal);
    icon.addPixmap(MaterialIcons::pixmap(iconName, 22, OrvekTheme::tint(OrvekTheme::text, 70), 2.0),
                   QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 20); }") +
        OrvekTheme::focusFrameRule(QStringLiteral("QToolButton")));
    return button;
}

// The card's rounded surface. The half-pixel inset keeps the 1 px border inside the widget, so its
// edges are not clipped.
class Card : public QFrame {
public:
    Card() { setObjectName(QStringLiteral("computerInfoCard")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvekTheme::border, 1));
        painter.setBrush(OrvekTheme::surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    }
};

// A 1 px divider that stretches across the width it is given.
class Line : public QWidget {
public:
    Line() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), OrvekTheme::border); }
};

// Every item's row, each but the last with its divider, added in batches;
// or the empty state.
QWidget* rowList(const ComputerInfo::Objects& items,
                 QWidget* (*makeRow)(const nlohmann::json&, bool), const QString& emptyText,
                 RowBatches& batches) {
    // With no items, the section shows the empty-state text instead of an empty list.
    if (items.empty()) {
        return computerEmptyState(emptyText);
    }
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the last item gets no divider. For 3 items, indexes 0 and 1 get one and index 2 does
    // not.
    for (size_t index = 0; index < items.size(); ++index) {
        const bool divider = index + 1 < items.size();
        // The item is copied into the maker, because the row is built on a later turn. By then
        // render() may already have replaced info_.
        batches.add(layout,
                    [item = items[index], makeRow, divider] { return makeRow(item, divider); });
    }
    return list;
}

}  // namespace

// Above 1120×840 the card stays at 1040×780. Below that it is the window less kOuterMargin: a
// 1000×700 window gives 952×652. A window under 48 px gives a negative size, which resizeEvent
// raises to zero.
QSize ComputerInfoDialog::cardSize(QSize window) {
    return {window.width() > 1120 ? 1040 : window.width() - kOuterMargin,
            window.height() > 840 ? 780 : window.height() - kOuterMargin};
}

ComputerInfoDialog::ComputerInfoDialog(QWidget* parent, Collect collect, ProcessLauncher& launcher,
                                       const Environment& environment, TaskScope& tasks)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      collect_(std::move(collect)),
      launcher_(launcher),
      environment_(environment),
      tasks_(tasks),
      // Sized by the whole window even when a page opens it.
      window_(parent ? parent->window() : nullptr),
      card_(new Card) {
    // The dialog has no layout of its own. card_ is placed by hand in resizeEvent, and everything
    // else sits inside the card.
    setObjectName(QStringLiteral("computerInfoDialog"));
    setWindowTitle(QStringLiteral("Сведения о компьютере"));
    setAccessibleName(QStringLiteral("Сведения о компьютере"));
    // A translucent window, so the 150-alpha fill in paintEvent dims the window beneath instead of
    // hiding it.
    setAttribute(Qt::WA_TranslucentBackground);
    // Blocks input to its own parent window only.
    setWindowModality(Qt::WindowModal);
    // A window of its own takes nothing from the window below.
    OrvekTheme::apply(this);
    setAutoFillBackground(false);
    // card_ was made in the initialiser list, before the dialog was set up. It becomes a child
    // here so that it is drawn and deleted with the dialog.
    card_->setParent(this);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(24, 20, 18, 16);
    heading->setSpacing(14);
    heading->addWidget(iconLabel(QStringLiteral("monitor_heart"), 32, OrvekTheme::accent), 0,
                       Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* title = plainLabel(QStringLiteral("Сведения о компьютере"), Text::title);
    title->setObjectName(QStringLiteral("dialogTitle"));
    titles->addWidget(title);
    QLabel* subtitle =
        plainLabel(QStringLiteral("Данные отображаются локально и не отправляются в ORVEK."),
                   Text::body, OrvekTheme::mutedText);
    subtitle->setObjectName(QStringLiteral("dialogSubtitle"));
    titles->addWidget(subtitle);
    heading->addLayout(titles, 1);
    refresh_ = iconButton(QStringLiteral("refresh"), QStringLiteral("Обновить сведения"),
                          QStringLiteral("refreshButton"));
    // Refresh starts another load. render() disables the button while one runs, so a second load
    // can't start on top of it.
    connect(refresh_, &QToolButton::clicked, this, &ComputerInfoDialog::startLoad);
    heading->addWidget(refresh_, 0, Qt::AlignTop);
    QToolButton* closeButton = iconButton(QStringLiteral("close"), QStringLiteral("Закрыть"),
                                          QStringLiteral("closeButton"));
    // Closing goes through reject() and so through done(), which stops the collection and deletes
    // the dialog.
    connect(closeButton, &QToolButton::clicked, this, &ComputerInfoDialog::reject);
    heading->addWidget(closeButton, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(heading);
    layout->addWidget(new Line);
    // Holds the single current body, which render() swaps. The stretch of 1 lets the body take all
    // the card height under the heading.
    bodyHolder_ = new QVBoxLayout;
    bodyHolder_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bodyHolder_, 1);
    // Content scrolls clear of the rounded bottom corners.
    layout->addSpacing(10);

    // Without a parent window the dialog keeps whatever geometry it is given. With one, it tracks
    // that window's every move and resize through eventFilter.
    if (window_) {
        window_->installEventFilter(this);
        followWindow();
    }
    // loading_ starts true, so the first body is the spinner. The collection itself waits for
    // showEvent.
    render();
}

// rowBatches_ is a QPointer that turns null when its sections are deleted. So a dropped body, as
// well as a finished one, counts as not building.
bool ComputerInfoDialog::isBuilding() const {
    return rowBatches_ && !rowBatches_->isDone();
}

void ComputerInfoDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show collects. Later shows keep whatever was last collected.
    if (!started_) {
        started_ = true;
        startLoad();
    }
}

// The coroutine's task is handed to tasks_, which carries it on after this call returns.
void ComputerInfoDialog::startLoad() {
    tasks_.start(load());
}

QCoro::Task<void> ComputerInfoDialog::load() {
    // Tells the code after co_await whether the dialog still exists, since done() or the parent
    // may delete it during the collection.
    const QPointer<ComputerInfoDialog> self(this);
    loading_ = true;
    // Clears any earlier failure before rendering the spinner, so a retry does not show the old
    // message.
    error_.reset();
    render();
    // A copy: the dialog may be gone while the collection runs.
    const Collect collect = collect_;
    // A fresh stop for each load. The destructor and done() reach only the latest one through
    // collection_.
    collection_ = std::make_shared<RunStop>();
    std::optional<ComputerInfo> collected;
    try {
        collected = co_await collect(collection_);
    } catch (...) {
        collected.reset();
    }
    // A dialog that was closed or deleted meanwhile is left untouched. A closed one is hidden, and
    // deleting its body has already begun.
    if (!self || !self->isVisible()) {
        co_return;
    }
    if (collected) {
        info_ = std::move(collected);
    } else {
        // An earlier description stays, hidden behind the message.
        error_ = QStringLiteral(
            "Не удалось получить сведения Windows. Попробуйте обновить данные или запустите "
            "программу повторно.");
    }
    // Clearing loading_ first lets render() choose between the failure body and the content body.
    loading_ = false;
    render();
}

void ComputerInfoDialog::openDeviceManager() {
    // Nothing is reported: Device Manager either opens or it does not.
    try {
        // mmc.exe is located through the environment. If it can't be found, nothing is started.
        const std::optional<QString> mmc =
            windowsSystemProgram(environment_, QStringLiteral("mmc.exe"));
        if (mmc) {
            launcher_.startDetached(*mmc, {QStringLiteral("devmgmt.msc")});
        }
    } catch (...) {
    }
}

void ComputerInfoDialog::followWindow() {
    // Takes the window's top-left in global coordinates and its size, so the dialog lies exactly
    // over it.
    setGeometry(QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size()));
}

void ComputerInfoDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // expandedTo keeps a negative size from a tiny window at zero. Example: a 1200×900 dialog gets
    // a 1040×780 card at (80, 60).
    const QSize size = cardSize(this->size()).expandedTo(QSize(0, 0));
    card_->setGeometry(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

bool ComputerInfoDialog::eventFilter(QObject* watched, QEvent* event) {
    // Following the window keeps the overlay aligned. A body resize moves the overlay scroll bar
    // along the body's right edge.
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        followWindow();
    } else if (body_ && watched == body_ && event->type() == QEvent::Resize) {
        placeScrollBar();
    }
    // The event is only watched, never swallowed: the base result is returned.
    return QDialog::eventFilter(watched, event);
}

void ComputerInfoDialog::paintEvent(QPaintEvent*) {
    // Dims everything around the card. The card paints its own surface over this.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 150));
}

void ComputerInfoDialog::mousePressEvent(QMouseEvent* event) {
    // The click position is in dialog coordinates, the same as the card's geometry because the
    // card is a direct child. A press outside the card closes the dialog.
    if (!card_->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void ComputerInfoDialog::keyPressEvent(QKeyEvent* event) {
    // Arrows stay the buttons' own.
    static const std::array kScrollKeys = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home,
                                           Qt::Key_End};
    // scroll_ is set only while the content body is shown. The key goes to the hidden inner scroll
    // bar, and the overlay follows it through valueChanged.
    if (scroll_ != nullptr && std::ranges::find(kScrollKeys, event->key()) != kScrollKeys.end()) {
        QCoreApplication::sendEvent(scroll_->verticalScrollBar(), event);
        return;
    }
    QDialog::keyPressEvent(event);
}

ComputerInfoDialog::~ComputerInfoDialog() {
    // Gone with its window, without being closed first.
    if (collection_) {
        // Covers deletion together with the parent window, when done() never ran.
        collection_->stop();
    }
}

void ComputerInfoDialog::done(int result) {
    // QDialog::done hides the dialog, which is what load() checks with isVisible after its
    // co_await.
    QDialog::done(result);
    // The window below takes the keys again, its focus still on what opened
    // the dialog; not every window manager (nor none) gives it back.
    if (window_ && window_->isVisible()) {
        window_->activateWindow();
    }
    // done() can be called more than once, for instance by reject after a close. Stopping the
    // collection and requesting deletion must happen only the first time.
    if (closing_) {
        return;
    }
    closing_ = true;
    if (collection_) {
        // Stopping lets a pending load finish early; it then finds the dialog hidden and returns.
        collection_->stop();
    }
    // Deleted once its body has gone, a few widgets per turn.
    dropBody([this] { deleteLater(); });
}

void ComputerInfoDialog::dropBody(std::function<void()> finished) {
    // No more rows for a body that goes; a long one takes as long to delete
    // as to build.
    delete rowBatches_.data();
    if (body_) {
        // Taken out of the layout before it is deleted in pieces, so the next body gets the holder
        // alone.
        bodyHolder_->removeWidget(body_);
    }
    // body_ is cleared at once, so eventFilter and placeScrollBar stop using it. finished runs
    // only after deleteInPieces ends.
    deleteInPieces(std::exchange(body_, nullptr), this, std::move(finished));
}

void ComputerInfoDialog::render() {
    // Disabled for the whole load, and enabled again by the render() that ends it.
    refresh_->setEnabled(!loading_);
    dropBody();
    // Both belonged to the old body and go with it.
    scroll_ = nullptr;
    scrollBar_ = nullptr;
    if (loading_) {
        body_ = loadingBody();
    } else if (error_ || !info_) {
        body_ = failureBody();
    } else {
        body_ = contentBody(*info_);
    }
    bodyHolder_->addWidget(body_);
}

QWidget* ComputerInfoDialog::loadingBody() {
    // Stretches above and below centre the spinner and its text vertically.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("loadingBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(new ProgressSpinner(40, OrvekTheme::accent), 0, Qt::AlignHCenter);
    QLabel* text = plainLabel(QStringLiteral("Windows собирает сведения..."), Text::body,
                              OrvekTheme::mutedText);
    text->setObjectName(QStringLiteral("loadingText"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return body;
}

QWidget* ComputerInfoDialog::failureBody() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("failureBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(48, 24, 48, 24);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(iconLabel(QStringLiteral("error_outline"), 48, OrvekTheme::error), 0,
                      Qt::AlignHCenter);
    // The general text appears only when there is no info_ and no error message.
    QLabel* text = plainLabel(error_.value_or(QStringLiteral("Сведения недоступны.")), Text::body);
    text->setObjectName(QStringLiteral("errorText"));
    text->setAlignment(Qt::AlignCenter);
    announce(text, text->text());
    // Full width: an aligned label that wraps gets too little height.
    layout->addWidget(text);
    // Queued: the button lives in the body that the new load replaces.
    auto* retry =
        new OrvekPrimaryButton(QStringLiteral("Повторить"), QStringLiteral("refresh"), [this] {
            QMetaObject::invokeMethod(this, &ComputerInfoDialog::startLoad, Qt::QueuedConnection);
        });
    retry->setObjectName(QStringLiteral("retryButton"));
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return body;
}

QWidget* ComputerInfoDialog::contentBody(const ComputerInfo& info) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("contentBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // widgetResizable makes the sections follow the viewport's width, so the flow layout can
    // choose one or two columns.
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("sectionsArea"));
    // Not a stop of Tab's own, which would have no name: the dialog scrolls
    // it by keys.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // Its own bar would narrow the sections; an overlay in the margin
    // stands in for it.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(buildSections(info));
    // The card shows through; setWidget() made it opaque.
    scroll_->widget()->setAutoFillBackground(false);
    layout->addWidget(scroll_);

    // A child of the body with no layout. placeScrollBar puts it over the body's right margin, on
    // top of the scroll area.
    scrollBar_ = new QScrollBar(Qt::Vertical, body);
    scrollBar_->setObjectName(QStringLiteral("sectionsScrollBar"));
    QScrollBar* inner = scroll_->verticalScrollBar();
    QScrollBar* overlay = scrollBar_;
    // Copies the inner range and page step and hides the overlay when there is nothing to scroll.
    // The two valueChanged links don't loop, because setValue with an unchanged value emits
    // nothing.
    connect(inner, &QScrollBar::rangeChanged, overlay, [overlay, inner](int minimum, int maximum) {
        overlay->setRange(minimum, maximum);
        overlay->setPageStep(inner->pageStep());
        overlay->setVisible(maximum > minimum);
    });
    connect(inner, &QScrollBar::valueChanged, overlay, &QScrollBar::setValue);
    connect(overlay, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    // Sets the first range by hand, since rangeChanged has not fired yet for the new sections.
    overlay->setRange(inner->minimum(), inner->maximum());
    overlay->setVisible(inner->maximum() > inner->minimum());
    // The body's resizes reach eventFilter, which calls placeScrollBar.
    body->installEventFilter(this);
    return body;
}

void ComputerInfoDialog::placeScrollBar() {
    if (scrollBar_) {
        // A 10 px bar, 4 px from the right edge and 6 px from the top and bottom. Example: a
        // 1040×700 body gives x 1026, y 6, height 688.
        scrollBar_->setGeometry(body_->width() - 14, 6, 10, body_->height() - 12);
        scrollBar_->raise();
    }
}

QWidget* ComputerInfoDialog::buildSections(const ComputerInfo& info) {
    auto* sections = new QWidget;
    sections->setObjectName(QStringLiteral("computerInfoSections"));
    // Dies with the sections, so a new description or closing stops it.
    rowBatches_ = new RowBatches(kRowBatchTime, sections);
    RowBatches& batches = *rowBatches_;
    // Emitted when every batched row of this description is in place.
    connect(rowBatches_, &RowBatches::done, this, &ComputerInfoDialog::sectionsBuilt);
    // Example, with kSectionSpacing 16: at width 1000 a half-width section gets (1000 − 16) / 2 =
    // 492 px. At 700 it is below kTwoColumnWidth and takes the full 700.
    auto* flow = new FlowLayout(kSectionSpacing, kSectionSpacing, [](QWidget* section, int width) {
        if (isHalfWidthSection(section) && width >= kTwoColumnWidth) {
            return (width - kSectionSpacing) / 2;
        }
        return width;
    });
    sections->setLayout(flow);
    flow->setContentsMargins(kSectionMargin, kSectionMargin, kSectionMargin, kSectionMargin);

    // The system section is built at once, not batched. Its five fixed rows all have a divider
    // except the graphics row.
    auto* system = new QWidget;
    auto* systemRows = new QVBoxLayout(system);
    systemRows->setContentsMargins(0, 0, 0, 0);
    systemRows->setSpacing(0);
    systemRows->addWidget(
        computerDetailRow(QStringLiteral("Имя компьютера"), info.computerName, true));
    systemRows->addWidget(computerDetailRow(QStringLiteral("Windows"), info.operatingSystem, true));
    systemRows->addWidget(computerDetailRow(QStringLiteral("Процессор"), info.processor, true));
    systemRows->addWidget(computerDetailRow(QStringLiteral("Оперативная память"),
                                            oneDecimal(info.memoryGb) + QStringLiteral(" ГБ"),
                                            true));
    systemRows->addWidget(
        computerDetailRow(QStringLiteral("Видеокарта"), graphicsText(info.graphics), false));
    flow->addWidget(
        computerInfoSection(QStringLiteral("computer"), QStringLiteral("Система"), system, true));

    flow->addWidget(computerInfoSection(
        QStringLiteral("lan"), QStringLiteral("Сеть"),
        rowList(info.network, &networkInfoRow,
                QStringLiteral("Активное сетевое подключение не найдено."), batches),
        true));

    auto* drivers = new QWidget;
    auto* driverRows = new QVBoxLayout(drivers);
    driverRows->setContentsMargins(0, 0, 0, 0);
    driverRows->setSpacing(12);
    // The list's empty text goes unused: rowList is called only when there are driver issues.
    driverRows->addWidget(info.driverIssues.empty()
                              ? driverHealthOk()
                              : rowList(info.driverIssues, &driverIssueRow, QString(), batches));
    auto* deviceManager =
        new OrvekOutlineButton(QStringLiteral("Открыть Диспетчер устройств"),
                               QStringLiteral("settings"), [this] { openDeviceManager(); });
    deviceManager->setObjectName(QStringLiteral("deviceManagerButton"));
    auto* buttonLine = new QHBoxLayout;
    buttonLine->addWidget(deviceManager);
    buttonLine->addStretch(1);
    driverRows->addLayout(buttonLine);
    flow->addWidget(computerInfoSection(QStringLiteral("warning"),
                                        QStringLiteral("Проблемы драйверов и устройств"), drivers,
                                        false));

    auto* storage = new QWidget;
    auto* storageRows = new QVBoxLayout(storage);
    storageRows->setContentsMargins(0, 0, 0, 0);
    storageRows->setSpacing(10);
    if (info.disks.empty()) {
        storageRows->addWidget(
            computerEmptyState(QStringLiteral("Физические накопители не определены.")));
    } else {
        auto* disks = new QWidget;
        disks->setObjectName(QStringLiteral("physicalDisks"));
        // Each disk block keeps its preferred width within its own minimum and maximum, and blocks
        // wrap onto new lines with 12 px gaps.
        auto* diskFlow = new FlowLayout(12, 12, [](QWidget* disk, int) {
            return std::clamp(disk->sizeHint().width(), disk->minimumWidth(), disk->maximumWidth());
        });
        disks->setLayout(diskFlow);
        for (const nlohmann::json& disk : info.disks) {
            diskFlow->addWidget(physicalDiskLabel(disk));
        }
        storageRows->addWidget(disks);
    }
    // A divider appears only when both disk blocks and a volume list are shown.
    if (!info.disks.empty() && !info.volumes.empty()) {
        auto* divider = new Line;
        divider->setObjectName(QStringLiteral("storageDivider"));
        storageRows->addWidget(divider);
    }
    storageRows->addWidget(rowList(info.volumes, &volumeUsageRow,
                                   QStringLiteral("Разделы дисков не найдены."), batches));
    flow->addWidget(computerInfoSection(QStringLiteral("storage"),
                                        QStringLiteral("Накопители и разделы"), storage, false));

    flow->addWidget(computerInfoSection(
        QStringLiteral("folder_shared"), QStringLiteral("Общие папки"),
        rowList(info.shares, &sharedFolderRow,
                QStringLiteral("Пользовательские общие папки не найдены."), batches),
        true));
    flow->addWidget(
        computerInfoSection(QStringLiteral("print"), QStringLiteral("Установленные принтеры"),
                            rowList(info.printers, &printerInfoRow,
                                    QStringLiteral("Установленные принтеры не найдены."), batches),
                            true));
    // Starts only after all five lists are queued. The rows appear on later event-loop turns,
    // after this returns.
    batches.start();
    return sections;
}

}  // namespace orvek
