/*
 * Tests WindowsUpdateControlTransport, which starts PowerShell with a launcher script to start the
 * update helper or ask its status. The fixture rebuilds the transport on demand with a helper
 * digest, an executable path and time limits. It steers the helper's output and delay through
 * windows_ control files and reads the recorded process calls. Each test must leave no task
 * running, since TearDown releases the transport and then waits up to five seconds for the task
 * scope to close.
 */
#include "update/update_control_transport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/qt/qt_environment.h"
#include "platform/qt/qt_process_launcher.h"
#include "platform/settings.h"
#include "platform/task_scope.h"
#include "run_task.h"
#include "scoped_variable.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using test::runTask;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// The transport against the stand-in launcher and update helper in a
// stand-in Windows tree, with the helper digest this build expects.
class UpdateControlTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(windows_.valid());
        // A valid request that tests copy and spoil: a build, a 32-hex-digit request id and a UTC
        // time.
        request_.expectedBuild = 31;
        request_.requestId = QStringLiteral("00112233445566778899aabbccddeeff");
        request_.requestedUtc = QStringLiteral("2026-12-16T22:41:18.123Z");
    }
    void TearDown() override {
        transport_.reset();
        EXPECT_TRUE(tasks_.close(QDeadlineTimer(5000)));
    }

    QString installedExecutable() const {
        return windows_.variables()[QStringLiteral("ProgramFiles")] +
               QStringLiteral("/ORVEK Service/ORVEK_Service.exe");
    }

    // Each call replaces transport_, so a reference returned earlier must not be used afterwards.
    // A null executable means the installed path under ProgramFiles.
    WindowsUpdateControlTransport& transport(QString digest = kDigest, QString executable = {},
                                             UpdateTransportLimits limits = {}) {
        transport_ = std::make_unique<WindowsUpdateControlTransport>(
            launcher_, environment_, digest,
            executable.isNull() ? installedExecutable() : executable, limits);
        return *transport_;
    }

    // Writes the helper's control file as JSON; the keys used here are output, delay_ms and start.
    void helperControls(const Json& controls) {
        ASSERT_TRUE(windows_.setControlFile(QStringLiteral("update-helper.json"),
                                            QByteArray::fromStdString(controls.dump())));
    }

    int powerShellCalls() const {
        int calls = 0;
        for (const Json& call : windows_.calls()) {
            calls += call["program"] == "powershell.exe" ? 1 : 0;
        }
        return calls;
    }

    // The failure text of a call, or "answered".
    std::string failureOf(QCoro::Task<Json> call) {
        // runTask rethrows the task's exception, so the returned text is the message the transport
        // threw.
        try {
            runTask(std::move(call));
            return "answered";
        } catch (const std::exception& failure) {
            return failure.what();
        }
    }

    // The shipped helper's digest, which this build expects.
    inline static const QString kDigest = buildSettings().updateHelperSha256;
    test::StandInWindows windows_;
    // No worker reaches a development server of someone else's.
    test::ScopedVariable website_{"ORVEK_DEV_WEBSITE_ORIGIN", "http://127.0.0.1:9"};
    TaskScope tasks_;
    QtProcessLauncher launcher_;
    QtEnvironment environment_;
    std::unique_ptr<WindowsUpdateControlTransport> transport_;
    UpdateControlRequest request_;
};

TEST_F(UpdateControlTransportTest, LauncherRunsTheHelperWithTheRequest) {
    // A successful start answers queued. acceptControlAnswer copies the helper's 32-character run
    // id into the request, which the status call below then uses.
    const Json started = runTask(transport().start(request_));
    EXPECT_EQ(started["control_state"], "queued") << started.dump();
    UpdateControlRequest current = request_;
    EXPECT_EQ(acceptControlAnswer(started, current), UpdateProgress::of(UpdatePhase::queued));
    ASSERT_EQ(current.runId.size(), 32);

    const std::vector<Json> calls = windows_.calls();
    ASSERT_EQ(calls.size(), 1u);
    // PowerShell runs without logo, profile or prompts, with the execution policy bypassed and a
    // hidden window. The launcher script is passed inline after -Command.
    const Json expectedArguments{"-NoLogo",
                                 "-NoProfile",
                                 "-NonInteractive",
                                 "-ExecutionPolicy",
                                 "Bypass",
                                 "-WindowStyle",
                                 "Hidden",
                                 "-Command",
                                 WindowsUpdateControlTransport::launcherScript().toStdString()};
    EXPECT_EQ(calls[0]["arguments"], expectedArguments);

    // The status names the helper's run; its worker has started.
    const Json status = runTask(transport_->status(current));
    EXPECT_EQ(status["run_id"], current.runId.toStdString());
    EXPECT_TRUE(status["control_state"] == "queued" || status["control_state"] == "running")
        << status.dump();
    // running() is 0 once each call's task has ended, while the helper's worker may still be
    // going.
    EXPECT_EQ(transport_->running(), 0);
}

TEST_F(UpdateControlTransportTest, InputRecordInOrder) {
    // withTicket sets the run id and replaces the requested time seen in the record.
    UpdateControlRequest request = request_.withTicket(
        QStringLiteral("ffeeddccbbaa99887766554433221100"), QStringLiteral("2026-12-16T22:41:19Z"));
    // The line is Base64 of compact JSON with keys in a fixed order, ending in one newline.
    // exe_name is the last path part, and expected_build is a number.
    const QByteArray line = WindowsUpdateControlTransport::inputLine(
        QStringLiteral("Status"), request,
        QStringLiteral("C:\\Program Files\\ORVEK Service\\ORVEK_Service.exe"),
        QStringLiteral("AB"));
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(QByteArray::fromBase64(line.chopped(1)),
              R"({"action":"Status","product":"Service","executable":"C:\\Program Files\\ORVEK )"
              R"(Service\\ORVEK_Service.exe","exe_name":"ORVEK_Service.exe","sha256":"AB",)"
              R"("expected_build":31,"request_id":"00112233445566778899aabbccddeeff",)"
              R"("run_id":"ffeeddccbbaa99887766554433221100",)"
              R"("requested_utc":"2026-12-16T22:41:19Z"})");
}

TEST_F(UpdateControlTransportTest, UntrustedHelperGetsTheLaunchersFailureAnswer) {
    // Built from the request alone, so every refusal below must match it exactly.
    const Json expected = WindowsUpdateControlTransport::untrustedHelperAnswer(request_);
    EXPECT_EQ(expected["error_code"], "helper_untrusted");
    const QString root = windows_.variables()[QStringLiteral("ProgramFiles")] +
                         QStringLiteral("/ORVEK Service/updater");
    const QString helper = root + QStringLiteral("/OrvekUpdateControl.ps1");

    // A client run from a copy outside Program Files.
    EXPECT_EQ(
        runTask(transport(kDigest, windows_.root() + QStringLiteral("/Desktop/ORVEK_Service.exe"))
                    .start(request_)),
        expected);
    // Another helper than the one shipped.
    EXPECT_EQ(runTask(transport(QString(64, u'A')).start(request_)), expected);
    // Owners and write rights the launcher refuses.
    for (const char* acl : {"owner", "writable", "reparse"}) {
        ASSERT_TRUE(windows_.setControlFile(QStringLiteral("update-helper-acl"), acl));
        EXPECT_EQ(runTask(transport().start(request_)), expected) << acl;
    }
    ASSERT_TRUE(windows_.setControlFile(QStringLiteral("update-helper-acl"), ""));
    // Reached through a link.
    ASSERT_TRUE(QFile::rename(helper, root + QStringLiteral("/real.ps1")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/real.ps1"), helper));
    EXPECT_EQ(runTask(transport().start(request_)), expected);
    // Missing.
    ASSERT_TRUE(QFile::remove(helper));
    EXPECT_EQ(runTask(transport().start(request_)), expected);
    const int launched = powerShellCalls();
    // Seven launches, each of which the launcher refuses: the outside copy, the wrong digest,
    // three ACL settings, the link, and the missing helper.
    EXPECT_EQ(launched, 7);

    // A malformed digest setting: the same answer, and no process at all.
    for (const QString& digest : {QString(), QString(63, u'A'), QString(64, u'G')}) {
        EXPECT_EQ(runTask(transport(digest).start(request_)), expected);
    }
    EXPECT_EQ(powerShellCalls(), launched);
}

TEST_F(UpdateControlTransportTest, RefusedBeforeAnyProcess) {
    UpdateControlRequest badId = request_;
    badId.requestId = QStringLiteral("0011223344556677");
    UpdateControlRequest noBuild = request_;
    noBuild.expectedBuild = 0;
    // A 16-character request id, a zero build and a disposed transport all fail with the same
    // message.
    EXPECT_EQ(failureOf(transport().start(badId)), "Update control unavailable");
    EXPECT_EQ(failureOf(transport().status(noBuild)), "Update control unavailable");
    // transport() makes a new transport and disposes it, and transport_ then refers to that
    // disposed one.
    transport().dispose();
    EXPECT_EQ(failureOf(transport_->start(request_)), "Update control unavailable");

    // A SystemRoot that is empty, relative, or holds a quote or a newline is refused before
    // launch, and so is one that is unset.
    for (const char* root :
         {"", "Windows", "relative/Windows", "/tmp/Win\"dows", "/tmp/Win\ndows"}) {
        test::ScopedVariable systemRoot("SystemRoot", root);
        EXPECT_EQ(failureOf(transport().start(request_)), "Invalid Windows root") << root;
    }
    {
        test::ScopedVariable systemRoot("SystemRoot", std::nullopt);
        EXPECT_EQ(failureOf(transport().start(request_)), "Invalid Windows root");
    }
    EXPECT_EQ(powerShellCalls(), 0);
}

TEST_F(UpdateControlTransportTest, AnswerOfAtMost65536BytesInStrictUtf8) {
    // The exact output is accepted. The oversized, non-UTF-8 and malformed outputs each fail with
    // their own message.
    helperControls({{"output", "exact"}});
    const Json exact = runTask(transport().start(request_));
    EXPECT_EQ(exact["control_state"], "queued");

    const struct {
        const char* output;
        const char* failure;
    } rows[] = {
        {"oversized", "Oversized control response"},
        {"not_utf8", "Control response is not UTF-8"},
        {"malformed", "Control response is not JSON"},
    };
    for (const auto& row : rows) {
        helperControls({{"output", row.output}});
        EXPECT_EQ(failureOf(transport().start(request_)), row.failure) << row.output;
    }
    // A non-zero exit fails as Control failed, and empty standard output is not JSON.
    windows_.setBehaviour(QStringLiteral("powershell.exe.update"), {{"exit_code", 70}});
    EXPECT_EQ(failureOf(transport().start(request_)), "Control failed");
    windows_.setBehaviour(QStringLiteral("powershell.exe.update"), {{"stdout", ""}});
    EXPECT_EQ(failureOf(transport().start(request_)), "Control response is not JSON");
}

TEST_F(UpdateControlTransportTest, StatusMayNotTakeAsLongAsStart) {
    // The helper waits 1.5 s and then answers cancelled. Status is limited to 0.5 s and times out,
    // while start, with 5 s, gets the answer.
    helperControls({{"delay_ms", 1500}, {"start", "cancelled"}});
    UpdateTransportLimits limits;
    limits.statusExit = 500ms;
    limits.startExit = 5000ms;
    EXPECT_EQ(failureOf(transport(kDigest, {}, limits).status(request_)), "Control timed out");
    ASSERT_FALSE(windows_.calls().empty());
    // The last recorded call is the timed-out process, which must be gone within two seconds.
    const qint64 pid = windows_.calls().back()["pid"].get<qint64>();
    EXPECT_TRUE(QTest::qWaitFor([pid] { return !test::StandInWindows::processExists(pid); }, 2000))
        << "the late process is ended";
    EXPECT_EQ(runTask(transport_->start(request_))["control_state"], "cancelled");
    EXPECT_EQ(transport_->running(), 0);
}

TEST_F(UpdateControlTransportTest, DisposeEndsTheRunningProcess) {
    // A ten-second delay keeps start pending. The coroutine writes either answered or the
    // exception text into the shared string.
    helperControls({{"delay_ms", 10000}});
    auto failure = std::make_shared<std::string>();
    tasks_.start([](QCoro::Task<Json> call, std::shared_ptr<std::string> out) -> QCoro::Task<void> {
        try {
            co_await std::move(call);
            *out = "answered";
        } catch (const std::exception& error) {
            *out = error.what();
        }
    }(transport().start(request_), failure));
    // Waits until the call counts as running and its process is recorded, so that dispose meets a
    // live process.
    ASSERT_TRUE(QTest::qWaitFor([this] { return transport_->running() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !windows_.calls().empty(); }, 5000));
    const qint64 pid = windows_.calls().back()["pid"].get<qint64>();
    // Dispose drops the running count to 0 at once, fails the pending call with Disposed and ends
    // the process.
    transport_->dispose();
    EXPECT_EQ(transport_->running(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&failure] { return !failure->empty(); }, 3000));
    EXPECT_EQ(*failure, "Disposed");
    EXPECT_TRUE(QTest::qWaitFor([pid] { return !test::StandInWindows::processExists(pid); }, 2000));
}

}  // namespace
}  // namespace orvek
