#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "stand_in_windows.h"

namespace orvek::test {

struct Outcome {
    int exitCode = -1;  // -1 when the stand-in crashed
    QByteArray output;
    QByteArray errorOutput;
};

// Runs a stand-in as the client does; standard input ends after input.
Outcome runStandIn(const QString& program, const QStringList& arguments,
                   const QByteArray& input = {});

// A stand-in tree with its powershell.exe, run with or without the client's
// input wrapper.
class PowerShellStandInTest : public testing::Test {
protected:
    // The client's switches, up to the script.
    inline static const QStringList kSwitches{"-NoLogo",          "-NoProfile", "-NonInteractive",
                                              "-ExecutionPolicy", "Bypass",     "-Command"};

    void SetUp() override { ASSERT_TRUE(windows_.valid()); }

    QString powerShell() const;
    Outcome run(const QStringList& arguments, const QByteArray& input = {}) const;
    // The script inside the client's wrapper; input is the raw standard input.
    Outcome runScript(const QString& script, const QByteArray& input) const;

    StandInWindows windows_;
};

}  // namespace orvek::test
