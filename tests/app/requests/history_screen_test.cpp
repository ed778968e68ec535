/*
 * Tests HistoryScreen as the shell builds it, with the real AppClientRegistration and backend,
 * against a loopback server whose history handler picks a Reply by phone number. A Reply can hold
 * its answer until the test opens a numbered gate, which lets tests order competing loads, or
 * spoil it with a network fault. Helpers read the screen back by object name: the progress bar,
 * the status box and the five labels of each card. settle() waits until no task runs and no cards
 * are still being added. The tests then compare the messages and cards each kind of reply leaves.
 */
#include "requests/ui/history_screen.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "accessible_ui.h"
#include "controls/status_box.h"
#include "hidden_on_purpose.h"
#include "identity/app_client_registration.h"
#include "markup_probe.h"
#include "network_faults.h"
#include "requests/outbox_store.h"
#include "run_task.h"
#include "service_fixture.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;

// Two complete profiles with different phones, so the handler can answer each one differently.
const ClientProfile kProfile{"+77011234567", "Алия", "Ахметова", "ТОО Ромашка"};
const ClientProfile kOtherProfile{"+77017654321", "Ержан", "Садыков", "ТОО Берёзка"};

// Shown after a history answer with a status other than 200.
const QString kUnavailable = QStringLiteral("История пока недоступна.");
// Shown when a 200 body cannot be used as a list, and when the request times out or the network
// spoils it.
const QString kLoadFailed = QStringLiteral("Не удалось загрузить историю.");
// The registration's own message for the server's 429.
const QString kRegistrationRefused =
    QStringLiteral("Слишком много попыток регистрации. Подождите немного и повторите.");

// One planned answer of the history endpoint; by default a 200 with an empty list, sent at once.
struct Reply {
    int status = 200;
    std::string body = "[]";
    // Answers only once the test opens this gate (0: at once).
    int gate = 0;
    // Spoils the reply on the way.
    std::optional<test::NetworkFault> fault = std::nullopt;
};

// The page as the shell makes it, on the real registration and backend,
// against a loopback server that answers per phone number.
class HistoryScreenTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        server_.on("POST", "/api/app/register",
                   [this](const httplib::Request&, httplib::Response& response) {
                       // Handlers run on the server's threads, so every read of the test's state
                       // takes mutex_.
                       const std::lock_guard lock(mutex_);
                       response.status = registerStatus_;
                       response.set_content(R"({"ok": true})", "application/json");
                   });
        server_.on("GET", "/api/requests/history",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       std::unique_lock lock(mutex_);
                       const auto found = replies_.find(request.get_param_value("phone"));
                       // A reply set for this phone wins over the default; it is copied so that
                       // changes made while it waits do not affect it.
                       const Reply reply = found != replies_.end() ? found->second : reply_;
                       if (reply.gate != 0) {
                           // wait_for releases mutex_ while waiting, so the test thread can open
                           // the gate. It gives up after 20 s, or earlier once TearDown opens all
                           // gates.
                           opened_.wait_for(lock, 20s, [&] {
                               return allOpen_ || openGates_.contains(reply.gate);
                           });
                       }
                       if (reply.fault) {
                           // The fault shapes the response from the body; the normal status and
                           // content below are skipped.
                           test::answerWithFault(response, *reply.fault, reply.body, 3s);
                           return;
                       }
                       response.status = reply.status;
                       response.set_content(reply.body, "application/json");
                   });
        ServiceEndpoints endpoints;
        // A history request gets 1.5 s. A reply held on a shut gate therefore times out, and the
        // time-out row relies on that.
        endpoints.requestHistory.timeLimit = 1500ms;
        startServer(endpoints);
        // The registration's last service always yields an empty QString.
        registration_ = std::make_unique<AppClientRegistration>(
            AppClientRegistration::Services{backend(), identity_, preferences_, environment_,
                                            []() -> QCoro::Task<QString> { co_return QString(); }});
    }

    // Opens every gate before anything is destroyed, so no handler is still blocked when the
    // screen and then the fixture's server go away.
    void TearDown() override {
        {
            const std::lock_guard lock(mutex_);
            allOpen_ = true;
        }
        opened_.notify_all();
        screen_.reset();
        ServiceFixture::TearDown();
    }

    // The answer for every phone that has no reply of its own.
    void reply(Reply next) {
        const std::lock_guard lock(mutex_);
        reply_ = std::move(next);
    }

    void replyFor(const QString& phone, Reply next) {
        const std::lock_guard lock(mutex_);
        replies_[phone.toStdString()] = std::move(next);
    }

    void openGate(int gate) {
        {
            const std::lock_guard lock(mutex_);
            openGates_.insert(gate);
        }
        opened_.notify_all();
    }

    // Gates stay open until this is called, so loops clear them before reusing a gate number.
    void closeGates() {
        const std::lock_guard lock(mutex_);
        openGates_.clear();
    }

    // Replaces and destroys any earlier screen; the new one starts its first load without a click.
    void open(const ClientProfile& profile = kProfile) {
        screen_ = std::make_unique<HistoryScreen>(
            profile, HistoryScreen::Services{backend(), *registration_, tasks_, outbox_});
        screen_->resize(900, 700);
        screen_->show();
    }

    QProgressBar* progress() const {
        return screen_->findChild<QProgressBar*>(QStringLiteral("historyProgress"));
    }

    // The bar's visibility is the tests' sign that a load is under way.
    bool loading() const { return progress()->isVisible(); }

    // Everything the client started has ended, and every card is in place.
    bool settle(int withinMs = 10000) {
        // A running task or a screen still adding cards keeps the wait going, and the bar must
        // also be hidden at the end.
        return QTest::qWaitFor([this] { return tasks_.running() == 0 && !screen_->isBuilding(); },
                               withinMs) &&
               !loading();
    }

    void clickRefresh() {
        auto* refresh = screen_->findChild<QToolButton*>(QStringLiteral("historyRefresh"));
        ASSERT_NE(refresh, nullptr);
        QTest::mouseClick(refresh, Qt::LeftButton);
    }

    // An empty QString means the status box is hidden.
    QString error() const {
        auto* status = screen_->findChild<StatusBox*>(QStringLiteral("historyStatus"));
        return status->isVisible() ? status->message() : QString();
    }

    // Every card's lines: number, date and source, problem, address, status.
    std::vector<QStringList> cards() const {
        std::vector<QStringList> shown;
        for (QWidget* card : screen_->findChildren<QWidget*>(QStringLiteral("historyCard"))) {
            // A card of an earlier list may wait for its deletion.
            if (test::hiddenOnPurpose(card, screen_.get())) {
                continue;
            }
            QStringList lines;
            for (const char* name : {"historyCardNumber", "historyCardMeta", "historyCardProblem",
                                     "historyCardAddress", "historyCardStatus"}) {
                auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
                // Every label must use plain text, so values from the server are never read as
                // markup.
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
                lines << label->text();
            }
            shown.push_back(lines);
        }
        return shown;
    }

    QStringList cardNumbers() const {
        QStringList numbers;
        for (const QStringList& card : cards()) {
            numbers << card.first();
        }
        return numbers;
    }

    // Keeps only history requests, since the server also records registrations.
    std::vector<test::LoopbackServer::Request> historyRequests() const {
        std::vector<test::LoopbackServer::Request> found;
        for (auto& request : server_.requests()) {
            if (request.target.starts_with("/api/requests/history")) {
                found.push_back(request);
            }
        }
        return found;
    }

    std::unique_ptr<AppClientRegistration> registration_;
    OutboxStore outbox_{environment_};
    std::unique_ptr<HistoryScreen> screen_;
    std::mutex mutex_;
    std::condition_variable opened_;
    std::set<int> openGates_;
    bool allOpen_ = false;
    int registerStatus_ = 200;
    Reply reply_;
    std::map<std::string, Reply> replies_;
};

// The phone's + travels as %2B in the query, and the header carries the token the identity service
// gives.
TEST_F(HistoryScreenTest, ThePhoneTravelsEncodedWithTheClientToken) {
    reply({200, R"([{"request_id": 1}])"});
    open();
    ASSERT_TRUE(settle());
    const auto requests = historyRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/api/requests/history?phone=%2B77011234567");
    const auto token = requests[0].headers.find("X-Client-Token");
    ASSERT_NE(token, requests[0].headers.end());
    EXPECT_EQ(QString::fromStdString(token->second), test::runTask(identity_.clientToken()));
    EXPECT_EQ(cardNumbers(), QStringList{"№1"});
}

// Items that are not objects, such as 42 and a string, are skipped. Missing fields give empty
// text, while numbers and objects are shown as their JSON text. A null or missing status reads
// Отправлена.
TEST_F(HistoryScreenTest, CardsShowTheValuesAsSentAndSkipWhatIsNoObject) {
    const test::MarkupProbe probe;
    nlohmann::json items = nlohmann::json::array();
    items.push_back({{"request_id", 17}, {"status", "На диагностике"}});
    items.push_back(42);
    items.push_back("текст");
    items.push_back({{"request_id", "A-5"},
                     {"created_at", "2026-12-01 10:00"},
                     {"source", 3.5},
                     {"problem", probe.text().toStdString()},
                     {"address", {{"city", "Алматы"}}},
                     {"status", nullptr}});
    items.push_back(nlohmann::json::object());
    reply({200, items.dump()});
    open();
    ASSERT_TRUE(settle());

    const std::vector<QStringList> expected = {
        {"№17", " · ", "", "", "На диагностике"},
        {"№A-5", "2026-12-01 10:00 · 3.5", probe.text(), R"({"city":"Алматы"})", "Отправлена"},
        {"№", " · ", "", "", "Отправлена"},
    };
    EXPECT_EQ(cards(), expected);
    EXPECT_EQ(error(), QString());
    // The probe's markup must not have drawn an image anywhere on the screen.
    EXPECT_FALSE(test::MarkupProbe::imageDrawnOn(*screen_));
}

// Each reply follows a good load and a refused one: one card and the
// refusal's message. Success replaces both; a failure keeps the card.
TEST_F(HistoryScreenTest, EveryReplyShowsItsMessageAndKeepsOrReplacesTheList) {
    struct Case {
        const char* what;
        int registerStatus;
        Reply reply;
        QString error;
        QStringList numbers;
    };
    // 100000 nested brackets: too deep to be read as a list.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Statuses other than 200 give kUnavailable. A 200 whose body is not a JSON array, is invalid,
    // is 8 MiB long or is too deep gives kLoadFailed. The time-out row holds gate 1 shut past the
    // 1.5 s limit, and a 429 from registration shows the registration's own message.
    const std::vector<Case> cases = {
        {"empty array", 200, {200, "[]"}, "", {}},
        {"new list", 200, {200, R"([{"request_id": 2}, {"request_id": 3}])"}, "", {"№2", "№3"}},
        {"not found", 200, {404, R"([{"request_id": 9}])"}, kUnavailable, {"№1"}},
        {"server error", 200, {500, "oops"}, kUnavailable, {"№1"}},
        {"object", 200, {200, R"({"items": [{"request_id": 9}]})"}, kLoadFailed, {"№1"}},
        {"text", 200, {200, R"("[]")"}, kLoadFailed, {"№1"}},
        {"number", 200, {200, "17"}, kLoadFailed, {"№1"}},
        {"null", 200, {200, "null"}, kLoadFailed, {"№1"}},
        {"not json", 200, {200, "<html>502 Bad Gateway</html>"}, kLoadFailed, {"№1"}},
        {"cut short", 200, {200, R"([{"request_id": 9)"}, kLoadFailed, {"№1"}},
        {"not utf-8", 200, {200, "[{\"problem\": \"\xff\xfe\"}]"}, kLoadFailed, {"№1"}},
        {"huge", 200, {200, std::string(8 << 20, 'x')}, kLoadFailed, {"№1"}},
        {"deep", 200, {200, deep}, kLoadFailed, {"№1"}},
        {"time-out", 200, {200, "[]", 1}, kLoadFailed, {"№1"}},
        {"registration refused", 429, {200, "[]"}, kRegistrationRefused, {"№1"}},
    };
    // Each row starts from the same state: one card and the 404's message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const std::lock_guard lock(mutex_);
            registerStatus_ = 200;
        }
        reply({200, R"([{"request_id": 1}])"});
        open();
        ASSERT_TRUE(settle());
        reply({404, "{}"});
        clickRefresh();
        ASSERT_TRUE(settle());
        ASSERT_EQ(cardNumbers(), QStringList{"№1"});
        ASSERT_EQ(error(), kUnavailable);

        // Counted before the click, so only this refresh's request is compared.
        const std::size_t sentBefore = historyRequests().size();
        {
            const std::lock_guard lock(mutex_);
            registerStatus_ = c.registerStatus;
        }
        reply(c.reply);
        clickRefresh();
        // The bar appears as soon as the refresh is clicked, before any answer.
        EXPECT_TRUE(loading());
        ASSERT_TRUE(settle());
        EXPECT_EQ(error(), c.error);
        EXPECT_EQ(cardNumbers(), c.numbers);
        // Without a registration nothing is asked for.
        EXPECT_EQ(historyRequests().size(), sentBefore + (c.registerStatus == 200 ? 1 : 0));
        // Frees the time-out row's handler, which is still waiting on gate 1, then shuts the gates
        // again for the next row.
        openGate(1);
        ASSERT_TRUE(settle());
        closeGates();
    }
}

// A reply of megabytes costs no more than the newest 300 requests: those are
// shown, their cards added a batch per turn, their long texts cut; the rest
// of the list is read past.
TEST_F(HistoryScreenTest, AHugeReplyShowsTheNewestRequestsCut) {
    // The first item carries 1 MiB in every field, and 999 small items and 20000 empty objects
    // follow it, so the body runs to several megabytes.
    const std::string megabyte(1 << 20, 'x');
    std::string body = nlohmann::json::array({{{"request_id", std::string(1 << 20, '7')},
                                               {"created_at", megabyte},
                                               {"source", megabyte},
                                               {"problem", megabyte},
                                               {"address", megabyte},
                                               {"status", megabyte}}})
                           .dump();
    // Removes the array's closing bracket so more items can be appended; the bracket is put back
    // after the loops.
    body.pop_back();
    for (int id = 1; id < 1000; ++id) {
        body += R"(,{"request_id":)" + std::to_string(id) + "}";
    }
    for (int i = 0; i < 20000; ++i) {
        body += ",{}";
    }
    body += "]";
    reply({200, body});
    open();
    // What each turn of the event loop finds.
    std::set<std::size_t> countsSeen;
    // A zero-interval timer fires once per event-loop turn and records the card count at that
    // moment.
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] { countsSeen.insert(cards().size()); });
    turns.start();
    ASSERT_TRUE(settle(60000));
    turns.stop();

    const std::vector<QStringList> shown = cards();
    // Exactly 300 cards: the big first item, then ids 1 to 299; the later items are not shown.
    ASSERT_EQ(shown.size(), 300u);
    // The number, date, source and status are cut to 63 characters plus an ellipsis, the problem
    // and address to 999 plus an ellipsis.
    const QString cutShort = QString(63, u'x') + u'…';
    const QString cutLong = QString(999, u'x') + u'…';
    EXPECT_EQ(shown[0], (QStringList{"№" + QString(63, u'7') + u'…', cutShort + " · " + cutShort,
                                     cutLong, cutLong, cutShort}));
    EXPECT_EQ(shown[1][0], "№1");
    EXPECT_EQ(shown[299][0], "№299");
    // At least three distinct counts, for example a partial batch as well as the final 300, show
    // the cards arrived over several turns.
    EXPECT_GE(countsSeen.size(), 3u) << "cards are added over several turns";
    EXPECT_EQ(error(), QString());
}

// The refresh button has no text: a screen reader knows it by its tooltip,
// and finds the outcome of each load as it appears.
TEST_F(HistoryScreenTest, CanBeRefreshedThroughAScreenReader) {
    // Starts with a 404, so the status message is already there for the screen reader to find.
    reply({404, "{}"});
    open();
    ASSERT_TRUE(settle());
    const test::AccessibleUi ui(screen_.get());
    EXPECT_TRUE(ui.says(kUnavailable));

    reply({200, R"([{"request_id": 2}])"});
    // The button is found by the accessible name taken from its tooltip and pressed through the
    // accessibility interface.
    ASSERT_TRUE(ui.press(QAccessible::Button, QString::fromUtf8("Обновить историю")));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(ui.says(QString::fromUtf8("№2")));
    EXPECT_FALSE(ui.says(kUnavailable));
}

// A company of blanks makes the profile incomplete. The list is emptied and a message asks to fill
// in the profile, with no bar, no history request and no registration.
TEST_F(HistoryScreenTest, AnIncompleteProfileEmptiesTheListWithoutAsking) {
    reply({200, R"([{"request_id": 1}])"});
    open();
    ASSERT_TRUE(settle());
    ASSERT_EQ(cardNumbers(), QStringList{"№1"});

    ClientProfile noCompany = kProfile;
    noCompany.company = QStringLiteral("  ");
    screen_->setProfile(noCompany);
    clickRefresh();
    EXPECT_FALSE(loading());
    ASSERT_TRUE(settle());
    EXPECT_EQ(cardNumbers(), QStringList());
    EXPECT_EQ(error(), QStringLiteral("Заполните профиль, чтобы видеть историю заявок."));
    EXPECT_EQ(historyRequests().size(), 1u);
    // No registration either.
    EXPECT_EQ(server_.requests().size(), 2u);
}

// After a profile change only the newest load may show its outcome; the bar
// stays until that load ends, whichever of the two ends first.
TEST_F(HistoryScreenTest, ASupersededLoadIsDropped) {
    // Each profile's reply waits on its own gate, so the test decides which load ends first.
    constexpr int kOlder = 1;
    constexpr int kNewer = 2;
    for (const bool olderEndsFirst : {true, false}) {
        SCOPED_TRACE(olderEndsFirst ? "older ends first" : "newer ends first");
        closeGates();
        const std::size_t sentBefore = historyRequests().size();
        replyFor(kProfile.phone, {200, R"([{"request_id": "old"}])", kOlder});
        replyFor(kOtherProfile.phone, {404, "{}", kNewer});
        open(kProfile);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return historyRequests().size() == sentBefore + 1; }, 10000));
        screen_->setProfile(kOtherProfile);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return historyRequests().size() == sentBefore + 2; }, 10000));
        EXPECT_EQ(historyRequests().back().target, "/api/requests/history?phone=%2B77017654321");

        openGate(olderEndsFirst ? kOlder : kNewer);
        // Exactly one task still runs: the load whose gate is still shut.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tasks_.running() == 1; }, 10000));
        // The bar stays while the newest load is pending. If the older ends first, the newer still
        // runs; if the newer ends first, its 404 message shows at once.
        EXPECT_EQ(loading(), olderEndsFirst);
        EXPECT_EQ(cardNumbers(), QStringList());
        EXPECT_EQ(error(), olderEndsFirst ? QString() : kUnavailable);

        openGate(olderEndsFirst ? kNewer : kOlder);
        ASSERT_TRUE(settle());
        // In both orders the older load's card never appears.
        EXPECT_EQ(cardNumbers(), QStringList());
        EXPECT_EQ(error(), kUnavailable);
    }
}

// A fault on the network keeps the list with the failure's message, and the
// next refresh works. Refused, the registration before the load says so.
TEST_F(HistoryScreenTest, NetworkFaultsKeepTheListAndTheNextRefreshWorks) {
    // Registration's message when it cannot reach the server at all.
    const QString unreachable = QStringLiteral(
        "Не удалось связаться с сервером регистрации ORVEK. Проверьте интернет и повторите "
        "попытку.");
    reply({200, R"([{"request_id": 1}])"});
    open();
    ASSERT_TRUE(settle());
    // Each fault in turn spoils a reply of two items. For the refused fault the server refuses
    // connections, so the registration before the load fails first and gives its own message.
    for (const auto& [fault, name] : test::kNetworkFaults) {
        SCOPED_TRACE(name);
        reply({200, R"([{"request_id": 1}, {"request_id": 7}])", 0, fault});
        ASSERT_TRUE(server_.setRefusing(fault == test::NetworkFault::refused));
        clickRefresh();
        ASSERT_TRUE(settle());
        EXPECT_EQ(error(), fault == test::NetworkFault::refused ? unreachable : kLoadFailed);
        EXPECT_EQ(cardNumbers(), QStringList{"№1"});

        // With normal service back, one card and no message show that the fault left nothing
        // behind.
        ASSERT_TRUE(server_.setRefusing(false));
        reply({200, R"([{"request_id": 1}])"});
        clickRefresh();
        ASSERT_TRUE(settle());
        EXPECT_EQ(error(), QString());
        EXPECT_EQ(cardNumbers(), QStringList{"№1"});
    }
}

}  // namespace
}  // namespace orvek
