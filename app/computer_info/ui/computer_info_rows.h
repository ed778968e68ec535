#pragma once

#include <QColor>
#include <QString>
#include <nlohmann/json.hpp>

#include "computer_info/computer_info.h"

class QWidget;

namespace orvek {

// The small views the computer information dialog is made of. A row with
// its divider flag draws a thin line under itself; every text from Windows
// is shown as plain text.

// A number with exactly one decimal and a point: 15.9, 0.0, 476.9.
QString oneDecimal(double value);

// One line per graphics adapter: its name, with its memory when it has any.
QString graphicsText(const ComputerInfo::Objects& graphics);

// How a device problem is marked.
struct DriverIssueLook {
    int code = 0;
    bool driverMissing = false;  // codes 28, 31, 39, 40
    bool severe = false;         // those and 43, 48, 52, 54
    QColor colour;               // red when severe, else the accent
};
DriverIssueLook driverIssueLook(const nlohmann::json& issue);

// A framed card: icon and title in a line, the content below. A half-width
// section stands beside another when there is room.
QWidget* computerInfoSection(const QString& iconName, const QString& title, QWidget* content,
                             bool halfWidth);
bool isHalfWidthSection(const QWidget* section);

QWidget* computerDetailRow(const QString& label, const QString& value, bool divider);
QWidget* networkInfoRow(const nlohmann::json& adapter, bool divider);
QWidget* driverIssueRow(const nlohmann::json& issue, bool divider);
QWidget* driverHealthOk();
QWidget* physicalDiskLabel(const nlohmann::json& disk);
QWidget* volumeUsageRow(const nlohmann::json& volume, bool divider);
QWidget* sharedFolderRow(const nlohmann::json& share, bool divider);
QWidget* printerInfoRow(const nlohmann::json& printer, bool divider);
QWidget* computerEmptyState(const QString& text);

}  // namespace orvek
