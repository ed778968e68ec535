#pragma once

#include "controls/orvek_button.h"

namespace orvek {

// The outlined secondary button in the accent colour.
class OrvekOutlineButton : public OrvekButton {
    Q_OBJECT

public:
    OrvekOutlineButton(const QString& label, const QString& iconName, Action action = {},
                       QWidget* parent = nullptr);
};

}  // namespace orvek
