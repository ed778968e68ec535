/*
 * Drives InAppUpdateController against a scripted update helper. ScriptedTransport hands each
 * Start or Status call the next answer from a shared Script and records the request, while a fixed
 * clock and a fixed byte source make request ids and times predictable. The tests follow an
 * attempt from Start through Status polls to its end. They check which answers are refused as
 * uncertain, when a new Start is allowed, how worker states map to phases, and that nothing
 * changes after the observation limit or dispose. Separate tests cover requestedUtc, newId and
 * isZonedDateTime.
 */
#include "update/in_app_update.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QSignalSpy>
#include <QTest>
#include <deque>

#include "platform/secure_random.h"
#include "platform/task_scope.h"
#include "run_task.h"

namespace orvek {
namespace {

using test::runTask;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// The helper's run id, put in every answer and worker status; Status requests must carry it back
// as given.
const std::string kRun = "0123456789abcdef0123456789ABCDEF";
// The helper's own time for the attempt, with a zone offset. Status requests must repeat this text
// rather than the controller's UTC time.
const std::string kHelperTime = "2026-12-16T22:41:18.5+05:00";

// The update helper's side, as a script of answers: each call takes the next
// one, after an optional delay. Shared, so that it outlives the transport
// the controller owns.
struct Script {
    // A recorded call: its action, Start or Status, and the request as it arrived.
    struct Call {
        std::string action;
        UpdateControlRequest request;
    };
    using Answer = std::function<Json(const UpdateControlRequest&)>;
    std::vector<Call> calls;
    // Used front first, one per call.
    std::deque<Answer> answers;
    // Applied before each answer is taken, so a call can still be running when a test disposes the
    // controller or the observation ends.
    std::chrono::milliseconds delay{0};
    bool disposed = false;
};

class ScriptedTransport final : public UpdateControlTransport {
public:
    explicit ScriptedTransport(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    QCoro::Task<Json> start(UpdateControlRequest request) override {
        return answer(script_, "Start", std::move(request));
    }
    QCoro::Task<Json> status(UpdateControlRequest request) override {
        return answer(script_, "Status", std::move(request));
    }
    // Only records that dispose was called; a call already waiting still takes its answer.
    void dispose() override { script_->disposed = true; }

private:
    // Takes the Script by value, so the coroutine frame holds its own reference even if the
    // transport is destroyed while the call waits.
    static QCoro::Task<Json> answer(std::shared_ptr<Script> script, std::string action,
                                    UpdateControlRequest request) {
        // Recorded before the delay, so calls.size also counts calls whose answer is later
        // dropped.
        script->calls.push_back({action, request});
        if (script->delay > 0ms) {
            co_await QCoro::sleepFor(script->delay);
        }
        // With no answer left, UpdateTransportFailure is thrown into the controller instead of
        // returning a reply.
        if (script->answers.empty()) {
            throw UpdateTransportFailure("no answer scripted");
        }
        // Copied before pop_front destroys the front element.
        const Script::Answer next = script->answers.front();
        script->answers.pop_front();
        co_return next(request);
    }
    std::shared_ptr<Script> script_;
};

// An answer of the update helper to request, with its ticket.
Json answer(const UpdateControlRequest& request, const char* state, Json status = nullptr) {
    // Echoes the request's id and expected build, which the controller must find unchanged.
    // can_retry false and a null error_code are the defaults that rows override.
    return {{"protocol", 1},
            {"request_id", request.requestId.toStdString()},
            {"expected_build", request.expectedBuild},
            {"can_retry", false},
            {"control_state", state},
            {"error_code", nullptr},
            {"run_id", kRun},
            {"requested_utc", kHelperTime},
            {"status", status}};
}

// update merges more over the defaults, so a row can replace run_id or add byte counts.
Json worker(const char* state, Json more = Json::object()) {
    Json status{{"schema", 1}, {"app_id", "windows_client"}, {"run_id", kRun}, {"state", state}};
    status.update(more);
    return status;
}

// Captures by value and builds the answer from whatever request arrives. changes are merged last;
// for example, {expected_build: "31"} turns the echoed number into text.
Script::Answer reply(const char* state, Json status = nullptr, Json changes = Json::object()) {
    return [state, status, changes](const UpdateControlRequest& request) {
        Json a = answer(request, state, status);
        a.update(changes);
        return a;
    };
}

class InAppUpdateControllerTest : public ::testing::Test {
protected:
    // The second timing bounds how long an attempt is observed, as
    // AnAnswerAfterTheObservationEndedIsDropped shows with 150 ms.
    void SetUp() override { make({20ms, 1000ms}); }
    void TearDown() override {
        // The controller is destroyed before the scope is closed, and close must see every task
        // end within 5 s.
        controller_.reset();
        EXPECT_TRUE(tasks_.close(QDeadlineTimer(5000)));
    }

    void make(UpdateControllerTimings timings) {
        script_ = std::make_shared<Script>();
        // Replaces script_ too, so each call of make starts with no calls and no answers. The
        // clock sits 123000 microseconds past a whole second, which gives the .123 fraction in
        // requestedUtc.
        controller_ = std::make_unique<InAppUpdateController>(
            std::make_unique<ScriptedTransport>(script_), tasks_, timings,
            [] { return std::chrono::system_clock::time_point(1'781'649'678'123'000us); },
            [](qsizetype count) {
                // Byte i is 0xf0 + i % 16, so 16 bytes hex-encode to the id f0f1...feff checked
                // below.
                QByteArray bytes;
                for (qsizetype i = 0; i < count; ++i) {
                    bytes += static_cast<char>(0xf0 + i % 16);
                }
                return bytes;
            });
    }

    UpdatePhase phase() const { return controller_->progress().phase; }

    // Waits until every scripted answer is used and the call that took the
    // last one has ended.
    void drain() {
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return script_->answers.empty() && tasks_.running() == 0; }, 5000));
    }
    // No call runs and none is due, so nothing follows.
    bool settled() const { return tasks_.running() == 0 && !controller_->isPollDue(); }

    TaskScope tasks_;
    std::shared_ptr<Script> script_;
    std::unique_ptr<InAppUpdateController> controller_;
};

TEST_F(InAppUpdateControllerTest, FollowsOneAttemptToCompletion) {
    QSignalSpy changes(controller_.get(), &InAppUpdateController::progressChanged);
    // Start is answered queued and three Status polls follow. The download answer carries 5 of 10
    // bytes, and completion reports installed_build 32 after a start for 31.
    script_->answers = {
        reply("queued"),
        reply("running", worker("checking", {{"target_build", 31}})),
        reply("running",
              worker("downloading",
                     {{"target_build", 31}, {"downloaded_bytes", 5}, {"total_bytes", 10}})),
        reply("running", worker("completed", {{"target_build", 32}, {"installed_build", 32}})),
    };
    // start returns once Start is answered; the polls run afterwards in tasks_, which drain waits
    // for.
    runTask(controller_->start(31));
    drain();

    ASSERT_EQ(script_->calls.size(), 4u);
    const UpdateControlRequest& first = script_->calls[0].request;
    EXPECT_EQ(script_->calls[0].action, "Start");
    EXPECT_EQ(first.expectedBuild, 31);
    // The id is the hex of the fixture's bytes and the time is the fixed clock in UTC; a first
    // request has no run id yet.
    EXPECT_EQ(first.requestId, QStringLiteral("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff"));
    EXPECT_EQ(first.requestedUtc, QStringLiteral("2026-06-16T22:41:18.123Z"));
    EXPECT_TRUE(first.runId.isEmpty());
    for (std::size_t i = 1; i < script_->calls.size(); ++i) {
        EXPECT_EQ(script_->calls[i].action, "Status");
        // The helper's ticket, as it gave it.
        EXPECT_EQ(script_->calls[i].request.runId.toStdString(), kRun);
        EXPECT_EQ(script_->calls[i].request.requestedUtc.toStdString(), kHelperTime);
        EXPECT_EQ(script_->calls[i].request.requestId, first.requestId);
    }

    std::vector<UpdatePhase> phases;
    for (const QList<QVariant>& change : changes) {
        phases.push_back(change[0].value<UpdateProgress>().phase);
    }
    // starting is emitted before Start is answered, so four answers give five changes and index 3
    // is the downloading one.
    EXPECT_EQ(phases, (std::vector<UpdatePhase>{UpdatePhase::starting, UpdatePhase::queued,
                                                UpdatePhase::checking, UpdatePhase::downloading,
                                                UpdatePhase::completed}));
    EXPECT_EQ(changes[3][0].value<UpdateProgress>().downloadedBytes, 5);
    EXPECT_EQ(changes[3][0].value<UpdateProgress>().totalBytes, 10);

    // Final: no more polls, and no new attempt.
    EXPECT_TRUE(settled());
    // completed is final: a second start sends nothing.
    runTask(controller_->start(31));
    EXPECT_EQ(script_->calls.size(), 4u);
    EXPECT_EQ(phase(), UpdatePhase::completed);
}

TEST_F(InAppUpdateControllerTest, RefusedAnswersMakeTheStateUncertain) {
    const struct {
        const char* name;
        Script::Answer answer;
    } rows[] = {
        {"request id differing in case",
         [](const UpdateControlRequest& r) {
             Json a = answer(r, "queued");
             a["request_id"] = r.requestId.toUpper().toStdString();
             return a;
         }},
        {"expected build as text", reply("queued", nullptr, {{"expected_build", "31"}})},
        {"bytes above the total",
         reply("running", worker("downloading", {{"downloaded_bytes", 5}, {"total_bytes", 4}}))},
        {"total of 0", reply("running", worker("downloading", {{"total_bytes", 0}}))},
        {"completion without a verified target",
         reply("running", worker("completed", {{"target_build", 30}, {"installed_build", 29}}))},
        {"status of another run", reply("running", worker("checking", {{"run_id", "x"}}))},
        {"not JSON object", [](const UpdateControlRequest&) { return Json::array(); }},
    };
    // Each row gets a fresh controller and a single answer to Start. Any refused detail leaves the
    // phase uncertain with control_unavailable. Examples are a request id differing only in case,
    // so ids are compared exactly, 5 bytes over a total of 4, or a status from run x.
    for (const auto& row : rows) {
        make({20ms, 1000ms});
        script_->answers = {row.answer};
        runTask(controller_->start(31));
        EXPECT_EQ(controller_->progress(),
                  UpdateProgress::of(UpdatePhase::uncertain, QStringLiteral("control_unavailable")))
            << row.name;
        // Uncertain is not active: no poll follows.
        EXPECT_TRUE(settled()) << row.name;
        EXPECT_EQ(script_->calls.size(), 1u) << row.name;
    }
}

TEST_F(InAppUpdateControllerTest, UncertainOnlyAsksAgainWithTheSameRequest) {
    // queued, then an unknown answer to the first poll, then one answer kept for the start that
    // follows.
    script_->answers = {reply("queued"),
                        reply("unknown", nullptr, {{"error_code", "status_invalid"}}),
                        reply("running", worker("installing"))};
    runTask(controller_->start(31));
    EXPECT_EQ(phase(), UpdatePhase::queued);
    ASSERT_TRUE(QTest::qWaitFor([this] { return phase() == UpdatePhase::uncertain; }, 2000));
    EXPECT_EQ(controller_->progress().errorCode, QStringLiteral("status_invalid"));

    // From uncertain, start re-sends the last Status request unchanged instead of opening a new
    // attempt.
    runTask(controller_->start(31));
    ASSERT_EQ(script_->calls.size(), 3u);
    EXPECT_EQ(script_->calls[2].action, "Status") << "never a second installation";
    EXPECT_EQ(script_->calls[2].request, script_->calls[1].request);
    EXPECT_EQ(phase(), UpdatePhase::installing);
}

TEST_F(InAppUpdateControllerTest, RetryOnlyWhenTheHelperAllowsIt) {
    // failed with can_retry false is final for start.
    script_->answers = {reply("failed", nullptr, {{"error_code", "installer_failed"}})};
    runTask(controller_->start(31));
    EXPECT_EQ(controller_->progress(),
              UpdateProgress::of(UpdatePhase::failed, QStringLiteral("installer_failed")));
    runTask(controller_->start(31));
    EXPECT_EQ(script_->calls.size(), 1u) << "failed without retry does nothing";

    make({20ms, 1000ms});
    // Both answers allow retry. After cancelled the progress carries retry true, so start opens a
    // new attempt: a Start with a fresh request and no run id.
    script_->answers = {reply("running", nullptr, {{"can_retry", true}}),
                        reply("cancelled", nullptr, {{"can_retry", true}})};
    runTask(controller_->start(31));
    drain();
    EXPECT_EQ(controller_->progress(), UpdateProgress::of(UpdatePhase::cancelled, QString(), true));
    script_->answers = {reply("queued")};
    runTask(controller_->start(31));
    ASSERT_EQ(script_->calls.size(), 3u);
    EXPECT_EQ(script_->calls[2].action, "Start");
    EXPECT_TRUE(script_->calls[2].request.runId.isEmpty()) << "a new attempt, a new request";
}

TEST_F(InAppUpdateControllerTest, WorkerOutcomes) {
    // Worker status and changes to the outer answer per row. no_update maps to failed with
    // no_update as its code, whatever codes either level carries. A string code in the worker
    // status wins over the answer's code; a number there is passed over and the answer's code is
    // used. deferred keeps its code and the answer's can_retry.
    const struct {
        Json status;
        Json changes;
        UpdateProgress expected;
    } rows[] = {
        {worker("no_update", {{"error_code", "installer_failed"}}),
         {{"error_code", "x"}},
         UpdateProgress::of(UpdatePhase::failed, QStringLiteral("no_update"))},
        {worker("error", {{"error_code", "hash_mismatch"}}),
         {{"error_code", "download_failed"}},
         UpdateProgress::of(UpdatePhase::failed, QStringLiteral("hash_mismatch"))},
        {worker("error", {{"error_code", 5}}),
         {{"error_code", "download_failed"}},
         UpdateProgress::of(UpdatePhase::failed, QStringLiteral("download_failed"))},
        {worker("deferred", {{"error_code", "active_remote_session"}}),
         {{"can_retry", true}},
         UpdateProgress::of(UpdatePhase::deferred, QStringLiteral("active_remote_session"), true)},
    };
    for (const auto& row : rows) {
        make({20ms, 1000ms});
        // Start is answered queued, then one poll returns the row's worker status.
        script_->answers = {reply("queued"), reply("running", row.status, row.changes)};
        runTask(controller_->start(31));
        drain();
        EXPECT_EQ(controller_->progress(), row.expected) << row.status.dump();
    }
}

TEST_F(InAppUpdateControllerTest, AnAnswerAfterTheObservationEndedIsDropped) {
    // The observation ends after 150 ms while the only answer is 400 ms away.
    make({20ms, 150ms});
    script_->delay = 400ms;
    script_->answers = {reply("running", worker("installing"))};
    QSignalSpy changes(controller_.get(), &InAppUpdateController::progressChanged);
    // start returns with observation_timeout; the answer to Start that arrives later emits nothing
    // and starts no poll.
    runTask(controller_->start(31));
    EXPECT_EQ(controller_->progress(),
              UpdateProgress::of(UpdatePhase::uncertain, QStringLiteral("observation_timeout")));
    // The late call has ended with the start.
    EXPECT_TRUE(settled());
    EXPECT_EQ(changes.size(), 2) << "starting, then the observation's end; nothing later";
    EXPECT_EQ(script_->calls.size(), 1u);
}

TEST_F(InAppUpdateControllerTest, NothingChangesAfterDispose) {
    script_->delay = 100ms;
    script_->answers = {reply("queued")};
    QSignalSpy changes(controller_.get(), &InAppUpdateController::progressChanged);
    // tasks_.start does not wait, so the phase is starting while the delayed answer is still
    // pending.
    tasks_.start(controller_->start(31));
    EXPECT_EQ(phase(), UpdatePhase::starting);
    controller_->dispose();
    EXPECT_TRUE(script_->disposed);
    // The call that was under way ends; its answer changes nothing.
    ASSERT_TRUE(QTest::qWaitFor([this] { return tasks_.running() == 0; }, 5000));
    EXPECT_TRUE(script_->answers.empty());
    EXPECT_FALSE(controller_->isPollDue());
    EXPECT_EQ(phase(), UpdatePhase::starting);
    EXPECT_EQ(changes.size(), 1);
    // After dispose neither checkStatus nor start sends another call, and the progress stays at
    // starting.
    runTask(controller_->checkStatus());
    runTask(controller_->start(31));
    EXPECT_EQ(script_->calls.size(), 1u);

    // A controller that goes while its call runs is not touched afterwards.
    make({20ms, 1000ms});
    // Here tasks_ outlives the controller, so the pending call is finished by the scope after the
    // controller is gone.
    script_->delay = 100ms;
    script_->answers = {reply("queued")};
    tasks_.start(controller_->start(31));
    controller_.reset();
    EXPECT_TRUE(QTest::qWaitFor([this] { return tasks_.running() == 0; }, 5000));
    EXPECT_TRUE(script_->answers.empty());
}

TEST(UpdateControllerForms, RequestedUtcAndIds) {
    using std::chrono::system_clock;
    // Whole milliseconds print three fraction digits, as .000 here and .123 for the fixture's
    // clock. Any other microsecond count prints all six, as .123456 and .000007.
    EXPECT_EQ(
        InAppUpdateController::requestedUtc(system_clock::time_point(1'781'649'678'000'000us)),
        QStringLiteral("2026-06-16T22:41:18.000Z"));
    EXPECT_EQ(
        InAppUpdateController::requestedUtc(system_clock::time_point(1'781'649'678'123'456us)),
        QStringLiteral("2026-06-16T22:41:18.123456Z"));
    EXPECT_EQ(
        InAppUpdateController::requestedUtc(system_clock::time_point(1'781'649'678'000'007us)),
        QStringLiteral("2026-06-16T22:41:18.000007Z"));
    // Byte i is i * 17, so the id is each byte as two lowercase hex digits, 16 bytes giving 32
    // digits.
    const QString id = InAppUpdateController::newId([](qsizetype count) {
        QByteArray bytes;
        for (qsizetype i = 0; i < count; ++i) {
            bytes += static_cast<char>(i * 17);
        }
        return bytes;
    });
    EXPECT_EQ(id, QStringLiteral("00112233445566778899aabbccddeeff"));
    // With real random bytes only the form can be checked: 32 lowercase characters, and a
    // different id on a second call.
    const QString random = InAppUpdateController::newId(&secureRandomBytes);
    EXPECT_EQ(random.size(), 32);
    EXPECT_EQ(random, random.toLower());
    EXPECT_NE(random, InAppUpdateController::newId(&secureRandomBytes));
}

// The helper's time of an attempt must name one instant: a date, a time and a
// zone, with "T" or a space between date and time as RFC 3339 allows, the
// zone letter in either case.
TEST(UpdateControllerForms, ZonedDateTime) {
    struct Case {
        const char* text;
        bool zoned;
    };
    const Case cases[] = {
        {"2026-12-16T22:41:18Z", true},
        {"2026-12-16T22:41:18.123456789Z", true},
        {"2026-12-16T22:41Z", true},
        {"2026-12-16T22:41:18+05:00", true},
        {"2026-12-16T22:41:18-0330", true},
        {"2026-12-16 22:41:18Z", true},
        {"2026-12-16t22:41:18z", true},
        {"2026-12-16 22:41:18.5z", true},
        {"2026-12-16T22:41:18", false},
        {"2026-12-16", false},
        {"2026-12-16  22:41:18Z", false},
        {"2026-12-16_22:41:18Z", false},
        {" 2026-12-16T22:41:18Z", false},
        {"2026-12-16T22:41:18Z ", false},
        {"2026-02-30T22:41:18Z", false},
        {"2026-12-16T24:00:00Z", false},
        {"2026-12-16T22:60:00Z", false},
        {"2026-12-16T22:41:18+24:00", false},
        {"2026-12-16T22:41:18+05:60", false},
        {"2026-12-16T22:41:18.Z", false},
        {"2026-12-16T22:41:18.1234567890Z", false},
        {"2026-12-16T22:41:18UTC", false},
        // Digits of other scripts are not read as numbers.
        {"2026-12-16T٠٠:41:18Z", false},
        {"", false},
    };
    // Accepted forms include either separator, either case, seconds left out, up to nine fraction
    // digits, and offsets with or without a colon. Refused are a missing zone, any stray space or
    // other separator, an impossible day, hour 24, minute 60, an offset of hour 24 or minute 60, a
    // dot without digits, ten fraction digits and a UTC suffix.
    for (const Case& c : cases) {
        EXPECT_EQ(isZonedDateTime(QString::fromUtf8(c.text)), c.zoned) << c.text;
    }
}

}  // namespace
}  // namespace orvek
