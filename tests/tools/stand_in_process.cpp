#include "stand_in_process.h"

#include <QProcess>

#include "platform/powershell_runner.h"

namespace orvek::test {

Outcome runStandIn(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished()) << program.toStdString();
    // A crash reports -1 instead of whatever exit code the process holds.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QString PowerShellStandInTest::powerShell() const {
    return windows_.variables()["SystemRoot"] + "/System32/WindowsPowerShell/v1.0/powershell.exe";
}

Outcome PowerShellStandInTest::run(const QStringList& arguments, const QByteArray& input) const {
    return runStandIn(powerShell(), arguments, input);
}

Outcome PowerShellStandInTest::runScript(const QString& script, const QByteArray& input) const {
    return run(kSwitches + QStringList{powerShellWrapper(script)}, input);
}

}  // namespace orvek::test
