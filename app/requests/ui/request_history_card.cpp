#include "requests/ui/request_history_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "assets/material_icons.h"
#include "controls/orvek_theme.h"
#include "requests/history_items.h"

namespace orvek {
namespace {

enum class Selection { none, byMouse };

// Server text: never taken for markup.
QLabel* line(const QString& text, const char* objectName, OrvekTheme::Text role,
             const QColor& colour = OrvekTheme::text, Selection selection = Selection::none) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // However long a run without a space, the line may be narrower than it:
    // the run is cut at the card's edge rather than widening the page.
    label->setMinimumWidth(1);
    // A selectable label carries a text document of its own, which hundreds
    // of cards would pay for on every line: only the number, the one value a
    // customer passes on, can be selected.
    if (selection == Selection::byMouse) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    OrvekTheme::style(label, role, colour);
    return label;
}

}  // namespace

RequestHistoryCard::RequestHistoryCard(const nlohmann::json& item, QWidget* parent)
    : OrvekPanel(nullptr, 18, parent) {
    setObjectName(QStringLiteral("historyCard"));

    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("build"), 26, OrvekTheme::accent,
                                          icon->devicePixelRatioF()));
    icon->setFixedSize(26, 26);

    const HistoryCardText text = historyCardText(item);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addWidget(line(text.number, "historyCardNumber", OrvekTheme::Text::bodyStrong,
                            OrvekTheme::text, Selection::byMouse));
    lines->addWidget(
        line(text.meta, "historyCardMeta", OrvekTheme::Text::caption, OrvekTheme::mutedText));
    lines->addWidget(line(text.problem, "historyCardProblem", OrvekTheme::Text::body));
    lines->addWidget(
        line(text.address, "historyCardAddress", OrvekTheme::Text::caption, OrvekTheme::mutedText));

    QLabel* chip =
        line(text.status, "historyCardStatus", OrvekTheme::Text::caption, OrvekTheme::accentLight);
    chip->setWordWrap(false);
    chip->setContentsMargins(10, 4, 10, 4);
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; }")
                            .arg(OrvekTheme::accentLight.name(),
                                 OrvekTheme::tint(OrvekTheme::accent, 40).name(QColor::HexArgb)));

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(lines, 1);
    row->addWidget(chip, 0, Qt::AlignTop);
    bodyLayout()->addLayout(row);
}

}  // namespace orvek
