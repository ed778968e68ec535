#pragma once

#include <nlohmann/json.hpp>

#include "controls/orvek_panel.h"

namespace orvek {

// One request of the history, its values shown as the server sent them.
class RequestHistoryCard : public OrvekPanel {
    Q_OBJECT

public:
    explicit RequestHistoryCard(const nlohmann::json& item, QWidget* parent = nullptr);
};

}  // namespace orvek
