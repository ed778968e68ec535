#pragma once

class QWidget;

namespace orvek {

// The pages of the side navigation, in its order: profile, service request,
// remote help, about us, history.
inline constexpr int kShellPageCount = 5;

// A new page for index (0 to kShellPageCount - 1); the caller owns it. Pages
// are made afresh on every selection, so each starts from a clean state.
QWidget* createShellPage(int index);

}  // namespace orvek
