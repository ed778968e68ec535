#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/settings.h"
#include "scoped_variable.h"
#include "stand_in_process.h"
#include "update/update_control_answer.h"
#include "update/update_control_transport.h"

namespace orvek::test {
namespace {

using Json = nlohmann::json;

// The update launcher as the client starts it, with raw input lines.
class UpdateLauncherStandInTest : public PowerShellStandInTest {
protected:
    // No worker reaches a development server of someone else's.
    ScopedVariable website_{"ORVEK_DEV_WEBSITE_ORIGIN", "http://127.0.0.1:9"};

    // Uses the kSwitches switches plus -WindowStyle Hidden before -Command, with the launcher
    // script in place of the wrapper.
    Outcome launch(const QByteArray& line) const {
        const QStringList arguments{
            "-NoLogo",          "-NoProfile", "-NonInteractive",
            "-ExecutionPolicy", "Bypass",     "-WindowStyle",
            "Hidden",           "-Command",   WindowsUpdateControlTransport::launcherScript()};
        return run(arguments, line);
    }

    // A Start record for the installed service executable. It carries the build's helper hash and
    // build 31, with an empty run ID because no run has started.
    Json record() const {
        return {{"action", "Start"},
                {"product", "Service"},
                {"executable",
                 (windows_.variables()["ProgramFiles"] + "\\ORVEK Service\\ORVEK_Service.exe")
                     .toStdString()},
                {"exe_name", "ORVEK_Service.exe"},
                {"sha256", buildSettings().updateHelperSha256.toStdString()},
                {"expected_build", 31},
                {"request_id", "00112233445566778899aabbccddeeff"},
                {"run_id", ""},
                {"requested_utc", "2026-12-16T22:41:18.123Z"}};
    }

    // One input line: the compact JSON dump, base64-encoded, plus a line feed.
    static QByteArray line(const Json& value) {
        return QByteArray::fromStdString(value.dump()).toBase64() + '\n';
    }
};

TEST_F(UpdateLauncherStandInTest, UndecodableInputEndsWith70AndNothingElse) {
    // Empty input, non-base64 text, base64 of JSON null and two more lines all end with exit code
    // 70 and no output. The last line is 8193 × 4 = 32772 characters, longer than the launcher
    // reads.
    for (const QByteArray& input :
         {QByteArray(), QByteArray("not base64!\n"), QByteArray("bnVsbA==\n") /* null */,
          QByteArray("e30\n"), QByteArray("W10=").repeated(8193) + '\n'}) {
        const Outcome outcome = launch(input);
        EXPECT_EQ(outcome.exitCode, 70) << input.left(20).toStdString();
        EXPECT_TRUE(outcome.output.isEmpty());
    }
    // 32768 characters are still read: an object of no use gets the failure
    // answer.
    const Json padded{{"padding", std::string(24576 - 15, 'x')}};
    const QByteArray longest = line(padded);
    ASSERT_EQ(longest.size(), 32769);
    const Outcome outcome = launch(longest);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(Json::parse(outcome.output.toStdString(), nullptr, false)["error_code"],
              "helper_untrusted");
}

TEST_F(UpdateLauncherStandInTest, FieldRulesAsPowerShellComparesThem) {
    const auto answerTo = [this](Json changes) {
        Json input = record();
        input.update(changes);
        const Outcome outcome = launch(line(input));
        EXPECT_EQ(outcome.exitCode, 0) << changes.dump();
        return Json::parse(outcome.output.toStdString(), nullptr, false);
    };
    // -in and -match ignore case.
    EXPECT_EQ(answerTo({{"action", "start"}})["control_state"], "queued");
    // A build given as the string "31" also passes.
    EXPECT_EQ(answerTo({{"expected_build", "31"}})["control_state"], "queued");
    // Each change breaks one rule: an unknown action or product, a short request ID, a wrong hash
    // or one of 64 A's, build 0, or an executable outside the install folder.
    for (const Json& changes :
         {Json{{"action", "Install"}}, Json{{"product", "Agent"}}, Json{{"request_id", "0011"}},
          Json{{"sha256", "abc"}}, Json{{"expected_build", 0}},
          Json{{"executable", "C:\\Users\\customer\\Desktop\\ORVEK_Service.exe"}},
          Json{{"sha256", std::string(64, 'A')}}}) {
        const Json answer = answerTo(changes);
        EXPECT_EQ(answer["error_code"], "helper_untrusted") << changes.dump();
        // The answer echoes the request ID it was given, including the changed one where the case
        // changes it.
        EXPECT_EQ(answer["request_id"], changes.value("request_id", record()["request_id"]));
        // No run ID is handed out on a refusal.
        EXPECT_EQ(answer["run_id"], "");
    }
    Json unconvertible = record();
    unconvertible["expected_build"] = "thirty-one";
    EXPECT_EQ(launch(line(unconvertible)).exitCode, 1) << "the catch block's own [int] fails";
}

// What the client's controller makes of the stand-in helper's steered answers.
TEST_F(UpdateLauncherStandInTest, SteeredAnswersAreRefusedByTheController) {
    // Writes the helper's steering file, then sends Start while the request has no run ID and
    // Status once it has one. acceptControlAnswer judges the answer against the request.
    const auto progressOf = [this](const Json& controls, UpdateControlRequest& request) {
        EXPECT_TRUE(windows_.setControlFile("update-helper.json",
                                            QByteArray::fromStdString(controls.dump())));
        Json input = record();
        input["action"] = request.runId.isEmpty() ? "Start" : "Status";
        input["run_id"] = request.runId.toStdString();
        const Json answer = Json::parse(launch(line(input)).output.toStdString());
        return acceptControlAnswer(answer, request);
    };
    UpdateControlRequest request;
    request.expectedBuild = 31;
    request.requestId = QStringLiteral("00112233445566778899aabbccddeeff");
    request.requestedUtc = QStringLiteral("2026-12-16T22:41:18.123Z");

    EXPECT_EQ(progressOf({{"start", "cancelled"}}, request),
              UpdateProgress::of(UpdatePhase::cancelled, QStringLiteral("elevation_denied"), true));
    // An answer for another build is a format failure, not a progress value.
    EXPECT_THROW(progressOf({{"expected_build", 32}}, request), UpdateControlFormatFailure);
    EXPECT_EQ(progressOf({{"start", "failed"}, {"error_code", "helper_missing"}}, request),
              UpdateProgress::of(UpdatePhase::failed, QStringLiteral("helper_missing")));

    // A copy, so the later steps carry the run ID that the queued answer sets while request stays
    // without one.
    UpdateControlRequest started = request;
    EXPECT_EQ(progressOf({{"phase_ms", 5000}}, started), UpdateProgress::of(UpdatePhase::queued));
    ASSERT_FALSE(started.runId.isEmpty());
    // An answer naming another run is rejected as a format failure.
    EXPECT_THROW(progressOf({{"run_id", "other"}}, started), UpdateControlFormatFailure);
    // An unknown status gives uncertain progress rather than an exception.
    EXPECT_EQ(progressOf({{"status", "unknown"}}, started),
              UpdateProgress::of(UpdatePhase::uncertain, QStringLiteral("status_invalid")));
}

}  // namespace
}  // namespace orvek::test
