#pragma once

namespace orvek {

// The program's own version: shown in the side navigation and the update
// gate, compared with announced releases and sent with the registration.
inline constexpr char kAppVersion[] = "1.0.28";
inline constexpr int kAppBuild = 29;

}  // namespace orvek
