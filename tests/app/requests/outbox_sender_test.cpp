#include "requests/outbox_sender.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <deque>
#include <mutex>

#include "identity/app_client_registration.h"
#include "requests/outbox_store.h"
#include "requests/service_request_submission.h"
#include "run_task.h"
#include "service_fixture.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;

// The sender on the real registration, backend and HTTP client against a
// loopback server whose request endpoint answers as each test queues.
class OutboxSenderTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        server_.on("POST", "/api/app/register",
                   [](const httplib::Request&, httplib::Response& response) {
                       response.set_content(R"({"ok": true})", "application/json");
                   });
        server_.on("POST", "/api/requests/service",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       const std::lock_guard lock(mutex_);
                       keys_.push_back(request.get_header_value("Idempotency-Key"));
                       const auto [status, body] =
                           answers_.empty() ? std::pair(503, std::string("{}")) : answers_.front();
                       if (!answers_.empty()) {
                           answers_.pop_front();
                       }
                       response.status = status;
                       response.set_content(body, "application/json");
                   });
        startServer();
        registration_ = std::make_unique<AppClientRegistration>(
            AppClientRegistration::Services{backend(), identity_, preferences_, environment_,
                                            []() -> QCoro::Task<QString> { co_return QString(); }});
        submission_ = std::make_unique<ServiceRequestSubmission>(backend(), *registration_);
        sender_ = std::make_unique<OutboxSender>(store_, *submission_, tasks_,
                                                 OutboxIntervals{200ms, 500ms});
        for (const WaitingRequest& request : store_.waiting()) {
            store_.remove(request);
        }
    }

    void TearDown() override {
        sender_.reset();
        ServiceFixture::TearDown();
    }

    void queue(const QString& problem) {
        test::runTask(store_.add({QStringLiteral("+77011234567"), QStringLiteral("Алия"),
                                  QStringLiteral("Ахметова"), QStringLiteral("ТОО Ромашка")},
                                 {QStringLiteral("ул. Абая 1"), QString(), problem}, {}));
    }
    void answer(std::vector<std::pair<int, std::string>> answers) {
        const std::lock_guard lock(mutex_);
        answers_.assign(answers.begin(), answers.end());
    }
    // The idempotency keys of the requests the server got, in order.
    std::vector<std::string> keys() {
        const std::lock_guard lock(mutex_);
        return keys_;
    }
    std::vector<std::string> waitingKeys() {
        std::vector<std::string> all;
        for (const WaitingRequest& request : store_.waiting()) {
            all.push_back(request.entry.idempotencyKey.toStdString());
        }
        return all;
    }
    bool roundEnds() {
        QSignalSpy ended(sender_.get(), &OutboxSender::roundEnded);
        return ended.wait(10000);
    }

    OutboxStore store_{environment_};
    std::unique_ptr<AppClientRegistration> registration_;
    std::unique_ptr<ServiceRequestSubmission> submission_;
    std::unique_ptr<OutboxSender> sender_;
    std::mutex mutex_;
    std::deque<std::pair<int, std::string>> answers_;
    std::vector<std::string> keys_;
};

// Oldest first: a 4xx refusal is set aside and the next goes on; a 5xx
// stops the round so that the order holds, and the timer waits longer after
// every round that sent nothing.
TEST_F(OutboxSenderTest, SendsOldestFirstSetsRefusalsAsideAndBacksOff) {
    queue(QStringLiteral("первая"));
    queue(QStringLiteral("вторая"));
    queue(QStringLiteral("третья"));
    // Oldest first, as the store lists them.
    const std::vector<std::string> queued = waitingKeys();
    QSignalSpy sent(sender_.get(), &OutboxSender::sent);
    QSignalSpy refused(sender_.get(), &OutboxSender::refused);
    answer({{422, R"({"detail": "bad"})"}, {201, R"({"request_id": 7})"}, {503, "{}"}});

    sender_->start();
    ASSERT_TRUE(roundEnds());
    EXPECT_EQ(keys(), queued);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0][0].toInt(), 422);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0][0].toString(), QStringLiteral("7"));
    ASSERT_EQ(store_.waiting().size(), 1u);
    EXPECT_EQ(store_.waiting()[0].entry.texts.problem, QStringLiteral("третья"));
    // The round sent something: the first wait.
    EXPECT_TRUE(sender_->isWaiting());
    EXPECT_EQ(sender_->wait(), 200ms);

    // Rounds that send nothing wait twice as long, up to the longest.
    std::vector<std::chrono::milliseconds> waits;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(roundEnds());
        waits.push_back(sender_->wait());
    }
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{200ms, 400ms, 500ms}));

    // A nudge sends at once; with nothing left the timer stops.
    answer({{201, R"({"request_id": 8})"}});
    sender_->nudge();
    ASSERT_TRUE(roundEnds());
    EXPECT_EQ(sent.size(), 2);
    EXPECT_TRUE(store_.waiting().empty());
    EXPECT_FALSE(sender_->isWaiting());
    EXPECT_EQ(keys().back(), queued[2]);
}

// Nothing reached the server: the request stays, and so does its place.
TEST_F(OutboxSenderTest, AServerThatCannotBeReachedKeepsEveryRequest) {
    queue(QStringLiteral("первая"));
    queue(QStringLiteral("вторая"));
    const std::vector<std::string> queued = waitingKeys();
    ASSERT_TRUE(server_.setRefusing(true));
    QSignalSpy sent(sender_.get(), &OutboxSender::sent);
    sender_->start();
    ASSERT_TRUE(roundEnds());
    EXPECT_EQ(sent.size(), 0);
    EXPECT_EQ(store_.waiting().size(), 2u);
    EXPECT_TRUE(keys().empty());

    ASSERT_TRUE(server_.setRefusing(false));
    answer({{201, R"({"request_id": 1})"}, {201, R"({"request_id": 2})"}});
    ASSERT_TRUE(roundEnds());
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(keys(), queued);
}

}  // namespace
}  // namespace orvek
