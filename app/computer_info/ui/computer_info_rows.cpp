/*
 * Builds the pieces of the computer description: the rounded section frame, fixed detail rows, and
 * a row builder for each kind of collected JSON object (network adapter, driver issue, volume,
 * shared folder, printer), plus disk blocks and the empty state. Builders read members through
 * text(), isTrue() and jsonMemberNumber, so a missing or null member gives a default string
 * instead of failing. List rows are DividedRow widgets whose padding and bottom line follow the
 * divider flag. Wrapped texts use SteadyLabel, which caches heights, and single-line names use
 * ElidedLabel. A section's half width is kept as a dynamic property, set by computerInfoSection
 * and read back by isHalfWidthSection.
 */
#include "computer_info/ui/computer_info_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "assets/material_icons.h"
#include "computer_info/ui/computer_info_badge.h"
#include "computer_info/ui/usage_bar.h"
#include "controls/flow_layout.h"
#include "controls/orvek_theme.h"
#include "controls/plain_tool_tip.h"
#include "platform/json_decode.h"

namespace orvek {

namespace {

using Text = OrvekTheme::Text;

// The dynamic property that holds a section's half-width flag.
const char kHalfWidth[] = "orvekHalfWidth";
// One fixed name column, so that values line up from row to row in the system section.
constexpr int kLabelColumn = 168;
// Fixed, so every volume's usage bar starts at the same x.
constexpr int kVolumeNameColumn = 150;

// A member as trimmed text; fallback when it is missing or null.
QString text(const nlohmann::json& object, const char* name, const QString& fallback = {}) {
    // Only a missing member or a null one gives fallback. A present string of spaces trims to
    // empty and stays empty, so callers test isEmpty where that matters.
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        return fallback;
    }
    return jsonTextForm(*found).trimmed();
}

bool isTrue(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    // Only a real JSON boolean counts. The string "true" or the number 1 gives false.
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

QString gigabytes(double value) {
    // Example: 15.96 gives "16.0 ГБ".
    return oneDecimal(value) + QStringLiteral(" ГБ");
}

// A label that remembers its heights for the last few widths. Nested box
// layouts ask a wrapped label for them again and again, and each answer lays
// the text out anew: rows added in batches took seconds to lay out. Rows set
// their texts once; a new font or style comes as a change event.
class SteadyLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override {
        // A linear search over at most kKept pairs. A width not yet seen is measured once by
        // QLabel and stored.
        for (const auto& [knownWidth, height] : heights_) {
            if (knownWidth == width) {
                return height;
            }
        }
        // When full, the oldest width is dropped. A ninth new width replaces the first one stored.
        if (heights_.size() == kKept) {
            heights_.erase(heights_.begin());
        }
        return heights_.emplace_back(width, QLabel::heightForWidth(width)).second;
    }

protected:
    void changeEvent(QEvent* event) override {
        // Any change event clears the heights, because a new font or style changes every measured
        // height.
        heights_.clear();
        QLabel::changeEvent(event);
    }

private:
    static constexpr size_t kKept = 8;
    // mutable because heightForWidth is const but fills the cache.
    mutable std::vector<std::pair<int, int>> heights_;
};

QLabel* label(const QString& content, Text role, const QColor& colour = OrvekTheme::text) {
    // Every wrapped text in the rows uses the caching label, shown as plain text.
    auto* shown = new SteadyLabel(content);
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    OrvekTheme::style(shown, role, colour);
    return shown;
}

QLabel* selectable(QLabel* shown) {
    // Selectable by mouse only, so the label takes no keyboard focus and adds no Tab stop.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setCursor(Qt::IBeamCursor);
    return shown;
}

QLabel* icon(const QString& name, int size, const QColor& colour) {
    auto* shown = new QLabel;
    shown->setTextFormat(Qt::PlainText);
    shown->setObjectName(QStringLiteral("icon_") + name);
    // The icon's name is kept in its object name. The pixmap is drawn at the label's device pixel
    // ratio.
    shown->setPixmap(MaterialIcons::pixmap(name, size, colour, shown->devicePixelRatioF()));
    shown->setFixedSize(size, size);
    return shown;
}

// One line, cut with an ellipsis when it does not fit; text() keeps it whole.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& content, Text role, const QColor& colour) : QLabel(content) {
        setTextFormat(Qt::PlainText);
        OrvekTheme::style(this, role, colour);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The tooltip holds the full text, which the painted line may cut.
        setPlainToolTip(*this, content);
    }
    // A zero minimum width lets a layout narrow the label below its text; paintEvent then shortens
    // the text to fit.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect area = contentsRect();
        // Elides to the width inside the contents margins and centres the line vertically.
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// A row of a list; with the divider flag it draws a thin line under itself.
class DividedRow : public QWidget {
public:
    explicit DividedRow(bool divider) : divider_(divider) {
        setObjectName(QStringLiteral("computerInfoRow"));
        // The flag is also kept as a property, where it can be read from outside the row.
        setProperty("divider", divider);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!divider_) {
            return;
        }
        QPainter painter(this);
        painter.setPen(QPen(OrvekTheme::border, 1));
        // Drawn on the row's last pixel row, inside the 11 px bottom padding that rowLayout leaves
        // when there is a divider.
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }

private:
    bool divider_;
};

// The row's layout: padding above, and below when a divider follows.
template <typename Layout>
Layout* rowLayout(DividedRow* row, bool divider) {
    auto* layout = new Layout(row);
    // Example: a row with a divider gets 10 px above and 11 below; the last row in a list gets 10
    // and 2.
    layout->setContentsMargins(0, 10, 0, divider ? 11 : 2);
    layout->setSpacing(12);
    return layout;
}

class SectionFrame : public QFrame {
public:
    SectionFrame() { setObjectName(QStringLiteral("computerInfoSection")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvekTheme::border, 1));
        painter.setBrush(OrvekTheme::field);
        // Uses the same half-pixel inset as the card, so the 1 px border is not clipped, with a
        // smaller 18 px radius.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    }
};

class DiskBlock : public QFrame {
public:
    DiskBlock() { setObjectName(QStringLiteral("physicalDiskLabel")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(OrvekTheme::border, 1));
        // A faint tint of the text colour sets each disk block apart from the section fill.
        painter.setBrush(OrvekTheme::tint(OrvekTheme::text, 8));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

QWidget* badgeLine(const std::vector<std::pair<QString, QColor>>& badges) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("badgeLine"));
    // The badges wrap onto further lines, with 6 px gaps, when the row is narrow.
    auto* flow = new FlowLayout(6, 6, {}, line);
    for (const auto& [content, colour] : badges) {
        flow->addWidget(new ComputerInfoBadge(content, colour));
    }
    return line;
}

}  // namespace

QString oneDecimal(double value) {
    // No "-0.0" for a value that rounds to nothing.
    if (!std::isfinite(value) || std::abs(value) < 0.05) {
        value = 0;
    }
    return QString::number(value, 'f', 1);
}

QString graphicsText(const ComputerInfo::Objects& graphics) {
    if (graphics.empty()) {
        return QStringLiteral("Не определена");
    }
    QStringList lines;
    for (const nlohmann::json& adapter : graphics) {
        // One line per adapter. A positive memory size adds " (8.0 ГБ)", for instance, while zero
        // or less adds nothing.
        QString line = text(adapter, "name", QStringLiteral("Видеокарта"));
        const double memory = jsonMemberNumber(adapter, "memory_gb");
        if (memory > 0) {
            line += QStringLiteral(" (") + gigabytes(memory) + u')';
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

DriverIssueLook driverIssueLook(const nlohmann::json& issue) {
    DriverIssueLook look;
    bool ok = false;
    // The code arrives as text. Anything that does not parse as a number becomes 0, which is in
    // neither list.
    look.code = text(issue, "error_code").toInt(&ok);
    if (!ok) {
        look.code = 0;
    }
    const int missing[] = {28, 31, 39, 40};
    const int severe[] = {43, 48, 52, 54};
    // Codes in the first list mark a missing driver and are always severe; codes in the second
    // list are severe only. Example: 43 is severe but not missing, while 45 is neither and takes
    // the accent colour.
    look.driverMissing = std::ranges::find(missing, look.code) != std::end(missing);
    look.severe = look.driverMissing || std::ranges::find(severe, look.code) != std::end(severe);
    look.colour = look.severe ? OrvekTheme::error : OrvekTheme::accent;
    return look;
}

QWidget* computerInfoSection(const QString& iconName, const QString& title, QWidget* content,
                             bool halfWidth) {
    auto* section = new SectionFrame;
    // Read back by isHalfWidthSection when the dialog's flow layout sizes the section.
    section->setProperty(kHalfWidth, halfWidth);
    // The title is also the section's accessible name.
    section->setAccessibleName(title);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(icon(iconName, 22, OrvekTheme::accent));
    QLabel* titleLabel = label(title, Text::heading);
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    heading->addWidget(titleLabel, 1);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(8);
    layout->addLayout(heading);
    layout->addWidget(content);
    return section;
}

bool isHalfWidthSection(const QWidget* section) {
    return section->property(kHalfWidth).toBool();
}

QWidget* computerDetailRow(const QString& name, const QString& value, bool divider) {
    auto* row = new DividedRow(divider);
    auto* layout = rowLayout<QHBoxLayout>(row, divider);
    QLabel* nameLabel = label(name, Text::body, OrvekTheme::mutedText);
    nameLabel->setFixedWidth(kLabelColumn);
    layout->addWidget(nameLabel, 0, Qt::AlignTop);
    QLabel* valueLabel = selectable(label(
        value.trimmed().isEmpty() ? QStringLiteral("Не определено") : value, Text::bodyStrong));
    valueLabel->setObjectName(QStringLiteral("detailValue"));
    layout->addWidget(valueLabel, 1);
    return row;
}

QWidget* networkInfoRow(const nlohmann::json& adapter, bool divider) {
    auto* row = new DividedRow(divider);
    auto* layout = rowLayout<QVBoxLayout>(row, divider);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    // The name is elided beside the mode badge, so the badge always keeps its place on the top
    // line.
    auto* name = new ElidedLabel(text(adapter, "name", QStringLiteral("Сетевой адаптер")),
                                 Text::bodyStrong, OrvekTheme::text);
    name->setObjectName(QStringLiteral("networkName"));
    top->addWidget(name, 1);
    top->addWidget(new ComputerInfoBadge(text(adapter, "mode", QStringLiteral("Не определён")),
                                         OrvekTheme::accent));
    layout->addLayout(top);
    const QString ip = text(adapter, "ip");
    // The IP line is always shown, with a fallback word. The gateway line appears only when a
    // gateway is given.
    QLabel* ipLabel = selectable(label(
        QStringLiteral("IP: ") + (ip.isEmpty() ? QStringLiteral("не определён") : ip), Text::body));
    ipLabel->setObjectName(QStringLiteral("networkIp"));
    layout->addWidget(ipLabel);
    const QString gateway = text(adapter, "gateway");
    if (!gateway.isEmpty()) {
        QLabel* gatewayLabel =
            label(QStringLiteral("Шлюз: ") + gateway, Text::caption, OrvekTheme::mutedText);
        gatewayLabel->setObjectName(QStringLiteral("networkGateway"));
        layout->addWidget(gatewayLabel);
    }
    return row;
}

QWidget* driverIssueRow(const nlohmann::json& issue, bool divider) {
    const DriverIssueLook look = driverIssueLook(issue);
    const QString provider = text(issue, "driver_provider");
    const QString version = text(issue, "driver_version");
    // A missing is_signed counts as unsigned.
    const bool isSigned = isTrue(issue, "is_signed");

    auto* row = new DividedRow(divider);
    row->setProperty("severe", look.severe);
    auto* layout = rowLayout<QHBoxLayout>(row, divider);
    layout->addWidget(
        icon(look.driverMissing ? QStringLiteral("help_outline") : QStringLiteral("warning"), 26,
             look.colour),
        0, Qt::AlignTop);
    auto* details = new QVBoxLayout;
    details->setSpacing(5);
    QLabel* name =
        label(text(issue, "name", QStringLiteral("Неизвестное устройство")), Text::bodyStrong);
    name->setObjectName(QStringLiteral("deviceName"));
    details->addWidget(name);

    // The code badge is always present. Example: a missing driver with code 28 gets the code badge
    // and the driver-problem badge, both in the error colour.
    std::vector<std::pair<QString, QColor>> badges{
        {QStringLiteral("Код ") + QString::number(look.code), look.colour}};
    if (look.driverMissing) {
        badges.emplace_back(QStringLiteral("Проблема драйвера"), OrvekTheme::error);
    }
    // The unsigned-signature badge appears only when a provider is known; with no provider the
    // driver line already says there is no installed driver.
    if (!provider.isEmpty() && !isSigned) {
        badges.emplace_back(QStringLiteral("Подпись не подтверждена"), OrvekTheme::error);
    }
    details->addWidget(badgeLine(badges));

    QLabel* problem = label(text(issue, "error", QStringLiteral("Обнаружена проблема устройства")),
                            Text::body, look.colour);
    problem->setObjectName(QStringLiteral("deviceProblem"));
    details->addWidget(problem);

    QStringList kind;
    // Class and manufacturer are joined with a dot, leaving out blank ones. If both are blank,
    // there is no line at all.
    for (const char* member : {"device_class", "manufacturer"}) {
        const QString part = text(issue, member);
        if (!part.isEmpty()) {
            kind.append(part);
        }
    }
    if (!kind.isEmpty()) {
        QLabel* kindLabel =
            label(kind.join(QStringLiteral(" · ")), Text::caption, OrvekTheme::mutedText);
        kindLabel->setObjectName(QStringLiteral("deviceKind"));
        details->addWidget(kindLabel);
    }
    QString driverLine = QStringLiteral("Сведения об установленном драйвере отсутствуют");
    // The version is added only after a known provider; a version alone is not shown.
    if (!provider.isEmpty()) {
        driverLine = QStringLiteral("Драйвер: ") + provider;
        if (!version.isEmpty()) {
            driverLine += QStringLiteral(" · версия ") + version;
        }
    }
    QLabel* driver = label(driverLine, Text::caption, OrvekTheme::mutedText);
    driver->setObjectName(QStringLiteral("deviceDriver"));
    details->addWidget(driver);
    const QString deviceId = text(issue, "device_id");
    if (!deviceId.isEmpty()) {
        QLabel* id = selectable(label(deviceId, Text::caption, OrvekTheme::mutedText));
        id->setObjectName(QStringLiteral("deviceId"));
        details->addWidget(id);
    }
    layout->addLayout(details, 1);
    return row;
}

QWidget* driverHealthOk() {
    // Stands in for the driver list when there are no issues, using the success colour.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("driverHealthOk"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(10);
    layout->addWidget(icon(QStringLiteral("check_circle"), 24, OrvekTheme::success), 0,
                      Qt::AlignTop);
    layout->addWidget(label(QStringLiteral("Windows не обнаружила устройств с отсутствующими или "
                                           "неисправными драйверами."),
                            Text::body, OrvekTheme::success),
                      1);
    return row;
}

QWidget* physicalDiskLabel(const nlohmann::json& disk) {
    // Its 230–360 px bounds are what the disk FlowLayout clamps each block's width to.
    auto* block = new DiskBlock;
    block->setMinimumWidth(230);
    block->setMaximumWidth(360);
    auto* layout = new QHBoxLayout(block);
    layout->setContentsMargins(12, 10, 14, 10);
    layout->setSpacing(10);
    layout->addWidget(icon(QStringLiteral("album"), 26, OrvekTheme::accent), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QString name = text(disk, "name");
    // Unlike most members, an empty name here also gets the default, not just a missing or null
    // one.
    if (name.isEmpty()) {
        name = QStringLiteral("Накопитель");
    }
    auto* nameLabel = new ElidedLabel(name, Text::bodyStrong, OrvekTheme::text);
    nameLabel->setObjectName(QStringLiteral("diskName"));
    texts->addWidget(nameLabel);
    QLabel* detail = label(text(disk, "type", QStringLiteral("Накопитель")) +
                               QStringLiteral(" · ") + gigabytes(jsonMemberNumber(disk, "size_gb")),
                           Text::caption, OrvekTheme::mutedText);
    detail->setObjectName(QStringLiteral("diskDetail"));
    // One line, so the type and size stay together inside the block's narrow width.
    detail->setWordWrap(false);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    return block;
}

QWidget* volumeUsageRow(const nlohmann::json& volume, bool divider) {
    auto* row = new DividedRow(divider);
    auto* layout = rowLayout<QHBoxLayout>(row, divider);
    layout->setSpacing(16);
    // The label, when given, follows the name after two spaces, and both share one elided column.
    QString name = text(volume, "name", QStringLiteral("Диск"));
    const QString volumeLabel = text(volume, "label");
    if (!volumeLabel.isEmpty()) {
        name += QStringLiteral("  ") + volumeLabel;
    }
    auto* nameLabel = new ElidedLabel(name, Text::bodyStrong, OrvekTheme::text);
    nameLabel->setObjectName(QStringLiteral("volumeName"));
    nameLabel->setFixedWidth(kVolumeNameColumn);
    nameLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(nameLabel);
    const double used = jsonMemberNumber(volume, "used_gb");
    const double free = jsonMemberNumber(volume, "free_gb");
    const double total = jsonMemberNumber(volume, "total_gb");
    // The used fraction of the total. A total of zero or less shows an empty bar instead of
    // dividing by it. Example: 120 of 480 gives 0.25.
    layout->addWidget(new UsageBar(total > 0 ? used / total : 0), 1, Qt::AlignVCenter);
    QLabel* usage =
        label(QStringLiteral("Занято ") + oneDecimal(used) + QStringLiteral(" ГБ · Свободно ") +
                  oneDecimal(free) + QStringLiteral(" ГБ · Всего ") + oneDecimal(total) +
                  QStringLiteral(" ГБ"),
              Text::caption, OrvekTheme::mutedText);
    usage->setObjectName(QStringLiteral("volumeUsage"));
    usage->setWordWrap(false);
    usage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for four-digit sizes, so the columns line up.
    usage->setFixedWidth(usage->fontMetrics().horizontalAdvance(
        QStringLiteral("Занято 9999.9 ГБ · Свободно 9999.9 ГБ · Всего 9999.9 ГБ")));
    layout->addWidget(usage);
    return row;
}

QWidget* sharedFolderRow(const nlohmann::json& share, bool divider) {
    // The path, selectable, and the description appear only when present, under the name.
    auto* row = new DividedRow(divider);
    auto* layout = rowLayout<QHBoxLayout>(row, divider);
    layout->addWidget(icon(QStringLiteral("folder_shared"), 24, OrvekTheme::accent), 0,
                      Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel* name = label(text(share, "name", QStringLiteral("Общая папка")), Text::bodyStrong);
    name->setObjectName(QStringLiteral("shareName"));
    texts->addWidget(name);
    const QString path = text(share, "path");
    if (!path.isEmpty()) {
        QLabel* pathLabel = selectable(label(path, Text::body));
        pathLabel->setObjectName(QStringLiteral("sharePath"));
        texts->addWidget(pathLabel);
    }
    const QString description = text(share, "description");
    if (!description.isEmpty()) {
        QLabel* descriptionLabel = label(description, Text::caption, OrvekTheme::mutedText);
        descriptionLabel->setObjectName(QStringLiteral("shareDescription"));
        texts->addWidget(descriptionLabel);
    }
    layout->addLayout(texts, 1);
    return row;
}

QWidget* printerInfoRow(const nlohmann::json& printer, bool divider) {
    auto* row = new DividedRow(divider);
    auto* layout = rowLayout<QHBoxLayout>(row, divider);
    layout->addWidget(icon(QStringLiteral("print"), 24, OrvekTheme::accent), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* name = new ElidedLabel(text(printer, "name", QStringLiteral("Принтер")), Text::bodyStrong,
                                 OrvekTheme::text);
    name->setObjectName(QStringLiteral("printerName"));
    top->addWidget(name, 1);
    // The default badge comes before the status badge, both to the right of the elided name.
    if (isTrue(printer, "is_default")) {
        top->addWidget(new ComputerInfoBadge(QStringLiteral("По умолчанию"), OrvekTheme::accent));
    }
    const QString status = text(printer, "status", QStringLiteral("Установлен"));
    top->addWidget(new ComputerInfoBadge(
        status, status == QStringLiteral("Готов") ? OrvekTheme::success : OrvekTheme::accent));
    texts->addLayout(top);
    const QString driver = text(printer, "driver");
    if (!driver.isEmpty()) {
        QLabel* driverLabel = label(driver, Text::body);
        driverLabel->setObjectName(QStringLiteral("printerDriver"));
        texts->addWidget(driverLabel);
    }
    // The line always begins with network or local. Port follows when given, and the share name
    // only when the printer is shared and the name is not empty.
    QStringList parts{isTrue(printer, "is_network") ? QStringLiteral("Сетевой")
                                                    : QStringLiteral("Локальный")};
    const QString port = text(printer, "port");
    if (!port.isEmpty()) {
        parts.append(QStringLiteral("порт ") + port);
    }
    const QString shareName = text(printer, "share_name");
    if (isTrue(printer, "is_shared") && !shareName.isEmpty()) {
        parts.append(QStringLiteral("общий: ") + shareName);
    }
    QLabel* detail = label(parts.join(QStringLiteral(" · ")), Text::caption, OrvekTheme::mutedText);
    detail->setObjectName(QStringLiteral("printerDetail"));
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    return row;
}

QWidget* computerEmptyState(const QString& content) {
    // The muted icon and text that stand in for an empty list.
    auto* state = new QWidget;
    state->setObjectName(QStringLiteral("computerEmptyState"));
    auto* layout = new QHBoxLayout(state);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(10);
    layout->addWidget(icon(QStringLiteral("info_outline"), 20, OrvekTheme::mutedText), 0,
                      Qt::AlignTop);
    QLabel* shown = label(content, Text::body, OrvekTheme::mutedText);
    shown->setObjectName(QStringLiteral("emptyStateText"));
    layout->addWidget(shown, 1);
    return state;
}

}  // namespace orvek
