#pragma once

namespace orvek::winstubs {

// Exit code of a stand-in started in a way the real tool would refuse, or
// with a broken test setup; distinct from the codes the tools themselves use.
inline constexpr int kBadInvocation = 2;

}  // namespace orvek::winstubs
