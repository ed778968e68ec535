#pragma once

#include <QtGlobal>

namespace orvek::test {

// An upper bound on wall-clock time tells a step cut at its deadline from
// one that waited for what never ends (a stand-in that sleeps 30 s, a reply
// held for ever). The sanitizers and a machine busy with other work slow
// every step, so the bound gets this margin; whatever it must tell apart has
// to stay well above the bound with the margin.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kWallClockMargin = 3;
#else
inline constexpr int kWallClockMargin = 1;
#endif

constexpr qint64 wallClockBound(qint64 milliseconds) {
    return milliseconds * kWallClockMargin;
}

}  // namespace orvek::test
