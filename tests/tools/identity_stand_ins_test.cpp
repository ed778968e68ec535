#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "identity/identity_scripts.h"
#include "scoped_variable.h"
#include "stand_in_process.h"

namespace orvek {
namespace {

using test::Outcome;
using test::ScopedVariable;

// A file that can't be opened reads as an empty array, so a missing document fails the comparison
// instead of aborting the test.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A fatal assertion here only returns from this helper. The calling test goes on and fails on
    // its later checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The identity's scripts run in the stand-in exactly as the client sends
// them, so a script that drifts from the client's text is not recognised.
class IdentityStandInsTest : public test::PowerShellStandInTest {
protected:
    // Sends inputText as the client does: one base64 line.
    Outcome runScript(const QString& script, const QByteArray& inputText) const {
        return PowerShellStandInTest::runScript(script, inputText.toBase64() + '\n');
    }
};

TEST_F(IdentityStandInsTest, SessionQueryAnswersOnlyItsOwnInvocation) {
    const QString command =
        "[Console]::Out.Write([System.Diagnostics.Process]::GetCurrentProcess().SessionId)";
    const QStringList query{"-NoLogo", "-NoProfile", "-NonInteractive", "-Command", command};
    const Outcome first = run(query);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.output, "1");
    ASSERT_TRUE(windows_.setControlFile("session-id", "4\n"));
    EXPECT_EQ(run(query).output, "4");

    // Each list differs from the query by one detail: -NonInteractive dropped, a trailing
    // semicolon, or an extra execution-policy pair. Each must be refused with exit code 2.
    const QStringList nearMisses[] = {
        {"-NoLogo", "-NoProfile", "-Command", command},
        {"-NoLogo", "-NoProfile", "-NonInteractive", "-Command", command + ";"},
        {"-NoLogo", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
         command},
    };
    for (const QStringList& arguments : nearMisses) {
        EXPECT_EQ(run(arguments).exitCode, 2) << arguments.join(' ').toStdString();
    }
}

TEST_F(IdentityStandInsTest, ProtectedDataUnprotectsOnlyForTheSameUserUnchanged) {
    const QByteArray secret = "Сәлем, token";
    const Outcome protectedOutcome = runScript(IdentityScripts::protectScript(), secret);
    ASSERT_EQ(protectedOutcome.exitCode, 0);
    const QByteArray blob = protectedOutcome.output;
    // Decoded from base64, the protected blob must not contain the plain text.
    EXPECT_FALSE(QByteArray::fromBase64(blob).contains("token"));
    EXPECT_TRUE(QFile::exists(
        windows_.root() + "/Users/customer/AppData/Roaming/Microsoft/Protect/winstub-user-key"));

    const Outcome same = runScript(IdentityScripts::unprotectScript(), blob);
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(same.output, secret);

    QByteArray damaged = QByteArray::fromBase64(blob);
    // Flipping the lowest bit of the last byte is enough to make unprotect fail with 70.
    damaged[damaged.size() - 1] = static_cast<char>(damaged.back() ^ 1);
    EXPECT_EQ(runScript(IdentityScripts::unprotectScript(), damaged.toBase64()).exitCode, 70);
    EXPECT_EQ(runScript(IdentityScripts::unprotectScript(), "not base64").exitCode, 70);
    {
        // Under another user name the same blob must not unprotect.
        ScopedVariable user("USERNAME", QByteArray("someone-else"));
        EXPECT_EQ(runScript(IdentityScripts::unprotectScript(), blob).exitCode, 70);
    }
    {
        // A user name of ".." makes protect itself fail with 70.
        ScopedVariable user("USERNAME", QByteArray(".."));
        EXPECT_EQ(runScript(IdentityScripts::protectScript(), secret).exitCode, 70);
    }
}

TEST_F(IdentityStandInsTest, ReplaceSwapsInOneStepAndLeavesNoBackup) {
    const QString folder = windows_.root() + "/identity";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Windows text, as the client sends it.
    const QString staging = windows_.root() + "\\identity\\doc.json.tmp-1-2";
    const QString destination = windows_.root() + "\\identity\\doc.json";
    const auto payload = [](const nlohmann::json& json) {
        return QByteArray::fromStdString(json.dump()).toBase64();
    };
    const nlohmann::json both = {{"source", staging.toStdString()},
                                 {"destination", destination.toStdString()}};
    // Each case names the staging and destination contents, the input line, the exit code and the
    // document expected afterwards.
    const struct {
        const char* name;
        const char* stagingContent;      // null: no staging file
        const char* destinationContent;  // null: no document yet
        QByteArray input;
        int exitCode;
        const char* documentAfter;
    } cases[] = {
        {"creates by a move", "new", nullptr, payload(both), 0, "new"},
        {"replaces", "new", "old", payload(both), 0, "new"},
        {"staging missing", nullptr, "old", payload(both), 70, "old"},
        {"payload not base64", "new", "old", "%%%", 70, "old"},
        {"payload not JSON", "new", "old", QByteArray("{source").toBase64(), 70, "old"},
        {"no destination", "new", "old", payload({{"source", staging.toStdString()}}), 70, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilding the folder keeps a failed case's staging file from leaking into the next
        // case.
        ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
        if (c.stagingContent != nullptr) {
            writeFile(folder + "/doc.json.tmp-1-2", c.stagingContent);
        }
        if (c.destinationContent != nullptr) {
            writeFile(folder + "/doc.json", c.destinationContent);
        }
        const Outcome outcome = runScript(IdentityScripts::replaceScript(), c.input);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.output, c.exitCode == 0 ? "ok" : "");
        EXPECT_EQ(fileBytes(folder + "/doc.json"), c.documentAfter);
        // On success the staging file has moved into place and only doc.json remains. On failure
        // any staging file that was written stays where it was.
        QStringList expectedFiles{"doc.json"};
        if (c.exitCode != 0 && c.stagingContent != nullptr) {
            expectedFiles.append("doc.json.tmp-1-2");
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expectedFiles);
    }
}

}  // namespace
}  // namespace orvek
