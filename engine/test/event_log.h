#pragma once

#include <string_view>

namespace orvek::engine::test {

// Appends one line to the events file that the test named, if any.
void writeEvent(std::string_view line);

}  // namespace orvek::engine::test
