#pragma once

#include <stdexcept>

namespace orvek {

// The work was ended because the application is closing. Nobody shows it:
// whoever waited for the work is on its way out as well.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("Cancelled: the application is closing") {}
};

}  // namespace orvek
