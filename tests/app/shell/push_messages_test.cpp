/*
 * Tests push messages through the whole shell, wired as in the product, against two loopback
 * servers. The request server answers registration with a latest id of 10 and answers polls from a
 * message queue guarded by a mutex, because its handlers run on the server's threads. Switches on
 * the fixture let a test hold polls on a condition variable, give every poll a fixed reply, or
 * spoil the next one. A method channel stands in for the host side of the window, counting,
 * refusing or leaving unanswered each request to raise the window. A test sets up the server side,
 * calls startWorking, and then checks the visible bar, the stored last id and the recorded
 * requests.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "forwarding_preference_store.h"
#include "loopback_server.h"
#include "method_channel.h"
#include "network_faults.h"
#include "platform/json_decode.h"
#include "platform/qt/file_preference_store.h"
#include "platform/task_scope.h"
#include "push/app_push_message.h"
#include "push/push_poller.h"
#include "push/ui/push_message_bar.h"
#include "queued_messenger.h"
#include "recording_url_opener.h"
#include "shell/app_services.h"
#include "shell/client_shell.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;
using engine::MethodReply;

// The poll interval, how long a message without a link stays shown, and how long the shell waits
// for the host to answer a raise.
constexpr auto kPollInterval = 150ms;
constexpr auto kShownFor = 400ms;
constexpr auto kRaiseLimit = 300ms;

bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    return QTest::qWaitFor(condition, milliseconds);
}

// One message as the server keeps it; an empty or blank url means no link, and ids need not be
// ascending.
struct ServerMessage {
    qint64 id;
    std::string title;
    std::string body;
    std::string url;
};

// The whole shell, wired as in the product, with a loopback request server
// that keeps push messages as the company's server does: a poll gets those
// after its "after_id", in the order they were queued. Only the two timings
// of the push messages are shortened.
class PushMessagesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(windows_.valid());
        // Always 10 as the latest id, so a registered profile starts fetching after 10.
        server_.on("POST", "/api/app/register",
                   [this](const httplib::Request&, httplib::Response& response) {
                       response.set_content(
                           nlohmann::json({{"ok", true}, {"latest_push_id", 10}}).dump(),
                           "application/json");
                   });
        server_.on("GET", "/api/push/messages",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       answerPoll(request, response);
                   });
        ASSERT_TRUE(server_.start());
        website_.on("GET", "/api/app/version/windows_client",
                    [](const httplib::Request&, httplib::Response& response) {
                        response.set_content(R"({"build": 29})", "application/json");
                    });
        ASSERT_TRUE(website_.start());
        // Each task crossing between the two ends is posted to the application's event loop, so
        // calls and replies arrive later on the GUI thread, never inside the sending call.
        auto [hostEnd, appEnd] =
            engine::QueuedMessenger::createPair([](engine::QueuedMessenger::Task task) {
                QTimer::singleShot(0, qApp, std::move(task));
            });
        hostEnd_ = std::move(hostEnd);
        appEnd_ = std::move(appEnd);
        host_ = std::make_unique<engine::MethodChannel>(*hostEnd_, "orvek_window");
        host_->setMethodCallHandler(
            [this](const engine::MethodCall& call, engine::MethodResultCallback result) {
                if (call.method != "showMainWindow") {
                    result(MethodReply::notImplemented());
                    return;
                }
                // Counted before any refusal or silence, so every attempt to raise the window
                // counts, including attempts that fail.
                ++windowRaised_;
                if (hostSilences_ > 0) {
                    --hostSilences_;
                    // Keeping the callback without calling it leaves the shell waiting until its
                    // raise limit runs out.
                    unanswered_.push_back(std::move(result));
                    return;
                }
                if (hostRefusals_ > 0) {
                    --hostRefusals_;
                    result(MethodReply::error("no_window", "the window is gone"));
                    return;
                }
                result(MethodReply::success());
            });
        // A complete profile: every poll registers first.
        writePrefs(R"({"phone":"+77011234567","first_name":"Алия","last_name":"Ахметова",)"
                   R"("company":"ТОО Ромашка"})");
    }

    void TearDown() override {
        // Released first, so a server thread waiting in answerPoll can return before the shell,
        // the services and later the server itself are destroyed.
        releasePolls();
        // The shell goes before the services its wiring came from.
        shell_.reset();
        services_.reset();
    }

    // Runs on a server thread; a held poll waits first, then a spoiled reply wins over a fixed
    // reply, which wins over the queue.
    void answerPoll(const httplib::Request& request, httplib::Response& response) {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !holdPolls_; });
        if (spoilNext_) {
            const test::NetworkFault fault = *spoilNext_;
            // Cleared here so only one poll is spoiled; nextPollSpoiled turns false once it has
            // been taken.
            spoilNext_.reset();
            // Longer than the poll's own limit of 10 s.
            test::answerWithFault(response, fault, spoiledReply_, 11s);
            return;
        }
        if (rawReply_) {
            response.status = rawReply_->first;
            response.set_content(rawReply_->second, "application/json");
            return;
        }
        // Messages above after_id are sent in the order they were queued, not sorted: with 21, 19
        // and 23 queued, an after_id of 20 gives 21 then 23.
        const qint64 afterId = std::stoll(request.get_param_value("after_id"));
        nlohmann::json messages = nlohmann::json::array();
        for (const ServerMessage& message : messages_) {
            if (message.id > afterId) {
                messages.push_back({{"id", message.id},
                                    {"title", message.title},
                                    {"body", message.body},
                                    {"url", message.url}});
            }
        }
        response.set_content(nlohmann::json({{"messages", messages}}).dump(), "application/json");
    }

    void queueOnServer(std::vector<ServerMessage> messages) {
        std::lock_guard lock(mutex_);
        messages_.insert(messages_.end(), messages.begin(), messages.end());
    }

    // Every poll gets this status and body, whatever it asks for.
    void answerEveryPoll(int status, std::string body) {
        std::lock_guard lock(mutex_);
        rawReply_.emplace(status, std::move(body));
    }

    // The next poll gets this reply, spoiled on the way.
    void spoilNextPoll(test::NetworkFault fault, std::string reply) {
        std::lock_guard lock(mutex_);
        spoilNext_ = fault;
        spoiledReply_ = std::move(reply);
    }

    bool nextPollSpoiled() {
        std::lock_guard lock(mutex_);
        return spoilNext_.has_value();
    }

    void holdPolls() {
        std::lock_guard lock(mutex_);
        holdPolls_ = true;
    }

    // The flag is cleared under the lock and waiters are woken after it, so none of them can miss
    // the change.
    void releasePolls() {
        {
            std::lock_guard lock(mutex_);
            holdPolls_ = false;
        }
        released_.notify_all();
    }

    QString prefsPath() const { return dir_.filePath(QStringLiteral("prefs/preferences.json")); }

    // Truncates, so anything stored earlier, the last id included, is gone and the next
    // registration starts over.
    void writePrefs(const QByteArray& json) {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("prefs")));
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    // Reads the file as it is on disk, so the result is empty until the shell has stored an id.
    std::optional<qint64> storedLastId() const {
        return FilePreferenceStore(prefsPath())
            .getInt(QStringLiteral("last_push_message_id_windows"));
    }

    void startWorking() {
        Settings settings;
        settings.requestOrigin = server_.origin();
        settings.websiteOrigin = website_.origin();
        settings.rustDeskHost = QStringLiteral("rd.orvek.test");
        // The fixture keeps the store itself; the services get a forwarding store onto it.
        store_ = std::make_unique<FilePreferenceStore>(prefsPath());
        services_ = std::make_unique<AppServices>(
            settings, std::make_unique<test::ForwardingPreferenceStore>(*store_), *appEnd_,
            &launcher_);
        ClientShell::Services wiring = services_->shellServices(
            [](std::function<void()> callback) { QTimer::singleShot(0, std::move(callback)); });
        tasks_ = &wiring.tasks;
        ClientShellTimings timings;
        timings.pushPollInterval = kPollInterval;
        timings.pushMessageShownFor = kShownFor;
        timings.raiseWindowLimit = kRaiseLimit;
        shell_ = std::make_unique<ClientShell>(std::move(wiring), timings);
        shell_->resize(1100, 700);
        shell_->show();
        // Registration and the first steps are done once the work screen is shown.
        ASSERT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::work; }));
    }

    // Counts only polls that reached the server; polls that failed to connect leave no request.
    int polls() const {
        int count = 0;
        for (const auto& request : server_.requests()) {
            count += request.target.starts_with("/api/push/messages?");
        }
        return count;
    }

    // The after_id of the most recent recorded poll, or empty if none was recorded.
    std::string lastPollAfterId() const {
        std::string afterId;
        for (const auto& request : server_.requests()) {
            if (request.target.starts_with("/api/push/messages?")) {
                afterId = request.params.find("after_id")->second;
            }
        }
        return afterId;
    }

    PushPoller* poller() const { return shell_->findChild<PushPoller*>(); }

    // Waits until count more polls have ended, the first of them perhaps
    // begun before now.
    bool pollsEnd(int count) const {
        // Uses the poller's signal, so polls that never reached the server still count; the spy
        // starts now, so earlier ends are not counted.
        QSignalSpy ended(poller(), &PushPoller::pollEnded);
        return waitFor([&] { return ended.count() >= count; });
    }

    // Waits until three more polls have begun: polls never overlap, so one of
    // them ran wholly after now.
    bool twoMorePolls() {
        const int from = polls();
        return waitFor([&] { return polls() >= from + 3; });
    }

    // Hidden bars are ignored, so null means no message is on screen.
    PushMessageBar* shownBar() const {
        for (auto* bar : shell_->findChildren<PushMessageBar*>(QStringLiteral("pushMessageBar"))) {
            if (bar->isVisible()) {
                return bar;
            }
        }
        return nullptr;
    }

    QString shownBarText() const {
        PushMessageBar* bar = shownBar();
        return bar != nullptr ? bar->shownText() : QString();
    }

    // Null when no bar is shown or the bar lacks that button; a missing open button means the
    // message has no link.
    QAbstractButton* barButton(const char* name) const {
        PushMessageBar* bar = shownBar();
        return bar != nullptr ? bar->findChild<QAbstractButton*>(QString::fromLatin1(name))
                              : nullptr;
    }

    QTemporaryDir dir_;
    test::StandInWindows windows_;
    test::LoopbackServer server_;
    test::LoopbackServer website_;
    // Guards the fields below, up to spoiledReply_, which the server threads read.
    std::mutex mutex_;
    std::condition_variable released_;
    bool holdPolls_ = false;
    std::vector<ServerMessage> messages_;
    std::optional<std::pair<int, std::string>> rawReply_;
    std::optional<test::NetworkFault> spoilNext_;
    std::string spoiledReply_;
    std::unique_ptr<engine::QueuedMessenger> hostEnd_;
    std::unique_ptr<engine::QueuedMessenger> appEnd_;
    std::unique_ptr<engine::MethodChannel> host_;
    // These host counters are changed only in the method handler, which runs through tasks posted
    // to the application's event loop.
    int windowRaised_ = 0;
    int hostRefusals_ = 0;
    // Calls the host keeps without ever answering.
    int hostSilences_ = 0;
    // Held so these calls stay unanswered for the rest of the test.
    std::vector<engine::MethodResultCallback> unanswered_;
    test::RecordingUrlLauncher launcher_;
    std::unique_ptr<FilePreferenceStore> store_;
    std::unique_ptr<AppServices> services_;
    TaskScope* tasks_ = nullptr;
    // Declared after the services so that, by default too, the shell is destroyed first.
    std::unique_ptr<ClientShell> shell_;
};

TEST_F(PushMessagesTest, MessagesOfOneReplyAreShownOneAfterAnotherInTheServersOrder) {
    // Ids out of order: the server's order counts, and the last one queued is
    // where the next poll starts.
    queueOnServer({{21, "Скидки", "Заправка картриджей -20%", ""},
                   {19, "Акция", "Ремонт ноутбуков", "https://orvek.kz/2"},
                   {23, "Новость", "Мы открыли второй сервис", "   "}});
    startWorking();

    ASSERT_TRUE(waitFor([&] { return shownBar() != nullptr; }));
    EXPECT_EQ(shownBarText(), QStringLiteral("Скидки\nЗаправка картриджей -20%"));
    EXPECT_EQ(barButton("pushMessageOpen"), nullptr);
    // Stored as soon as they are queued, while the first is still shown.
    EXPECT_TRUE(waitFor([&] { return storedLastId() == 23; }));
    // One raise for each of the three messages, all done before the first has left the screen.
    EXPECT_EQ(windowRaised_, 3);
    ASSERT_TRUE(twoMorePolls());
    // The next poll starts from 23, so nothing already shown is fetched again.
    EXPECT_EQ(lastPollAfterId(), "23");

    // Without a link the first goes by itself; the second has one and stays.
    ASSERT_TRUE(waitFor([&] { return shownBarText().startsWith(QStringLiteral("Акция")); }));
    ASSERT_NE(barButton("pushMessageOpen"), nullptr);
    // Three times the display time proves a message with a link does not leave by itself.
    QTest::qWait(static_cast<int>(3 * kShownFor.count()));
    EXPECT_EQ(shownBarText(), QStringLiteral("Акция\nРемонт ноутбуков"));
    QTest::mouseClick(barButton("pushMessageClose"), Qt::LeftButton);
    EXPECT_TRUE(launcher_.launched.empty());

    // A url of spaces is no link: no action, and it goes by itself.
    ASSERT_TRUE(waitFor([&] { return shownBarText().startsWith(QStringLiteral("Новость")); }));
    EXPECT_EQ(barButton("pushMessageOpen"), nullptr);
    EXPECT_TRUE(waitFor([&] { return shownBar() == nullptr; }));
    EXPECT_EQ(windowRaised_, 3) << "no message is shown twice";
}

// Only web, telephone and mail links get "Открыть"; anything else would let
// the server start a program on the customer's computer.
TEST_F(PushMessagesTest, OnlyWebPhoneAndMailLinksCanBeOpened) {
    // Each url is sent both as the body and as the link, so the bar's text ends with it and shows
    // which row is on screen.
    const struct {
        const char* url;
        const char* opened;  // null: no action
    } rows[] = {
        {"https://orvek.kz/promo?code=A%2BB", "https://orvek.kz/promo?code=A%2BB"},
        {"http://127.0.0.1:18080/1", "http://127.0.0.1:18080/1"},
        {"tel:+77273550000", "tel:+77273550000"},
        {"mailto:service@orvek.kz?subject=%D0%97", "mailto:service@orvek.kz?subject=%D0%97"},
        {"tel:", nullptr},
        {"mailto:", nullptr},
        {"file:///C:/Windows/System32/calc.exe", nullptr},
        {"file://server/share/setup.exe", nullptr},
        {"callto:+77273550000", nullptr},
        {"ms-settings:privacy", nullptr},
        {"javascript:alert(1)", nullptr},
        {"\\\\server\\share\\setup.exe", nullptr},
        {"https://", nullptr},
    };
    // Ids 31 to 43, in the rows' order, so the rows are shown in that order.
    qint64 id = 30;
    for (const auto& row : rows) {
        queueOnServer({{++id, "Ссылка", row.url, row.url}});
    }
    startWorking();
    std::vector<QUrl> expected;
    for (const auto& row : rows) {
        ASSERT_TRUE(waitFor([&] { return shownBarText().endsWith(QString::fromUtf8(row.url)); }))
            << row.url << " -> " << shownBarText().toStdString();
        QAbstractButton* open = barButton("pushMessageOpen");
        if (row.opened == nullptr) {
            EXPECT_EQ(open, nullptr) << row.url;
            // It goes by itself.
            EXPECT_TRUE(waitFor([&] {
                return !shownBarText().endsWith(QString::fromUtf8(row.url));
            })) << row.url;
            continue;
        }
        ASSERT_NE(open, nullptr) << row.url;
        EXPECT_EQ(open->text(), QStringLiteral("Открыть"));
        QTest::mouseClick(open, Qt::LeftButton);
        // Links are expected in strict form and are collected so the launcher's whole history is
        // compared after each click.
        expected.push_back(QUrl(QString::fromUtf8(row.opened), QUrl::StrictMode));
        EXPECT_EQ(launcher_.launched, expected);
    }
    EXPECT_TRUE(waitFor([&] { return shownBar() == nullptr; }));
    // Four rows have an action, so exactly four launches.
    EXPECT_EQ(launcher_.launched.size(), 4u);
}

// Replies that hold nothing to show leave the last id where it was; of a
// reply's messages only objects with an id above 0 are shown.
TEST_F(PushMessagesTest, RepliesOfTheWrongShapeShowNothingAndKeepTheLastId) {
    startWorking();
    ASSERT_TRUE(waitFor([&] { return storedLastId() == 10; }));
    const struct {
        int status;
        std::string body;
    } unusable[] = {
        {200, "{}"},
        {200, R"({"messages": null})"},
        {404, R"({"messages": [{"id": 40, "title": "404"}]})"},
        {503, "Service Unavailable"},
        {200, R"([{"id": 41, "title": "list"}])"},
        {200, R"({"messages": {"id": 42, "title": "object"}})"},
        {200, R"({"messages": [{"id": 43, "title": "truncated"})"},
        {200, "{\"messages\": [{\"id\": 44, \"title\": \"\xff\xfe\"}]}"},
        {200, R"({"messages": [{"id": 0}, {"id": -4}, {"id": "abc"}, {"id": 4.5}, 7, "x"]})"},
    };
    // The reply is set for every poll; three more polls guarantee one was answered with it from
    // start to end.
    for (const auto& row : unusable) {
        answerEveryPoll(row.status, row.body);
        ASSERT_TRUE(twoMorePolls()) << row.body;
        EXPECT_EQ(shownBar(), nullptr) << row.body;
        EXPECT_EQ(storedLastId(), 10) << row.body;
    }
    EXPECT_EQ(windowRaised_, 0);

    // 7, an id of "0" and null are skipped; the padded " 31 " is read as 31, and the object body
    // is shown as its compact JSON.
    answerEveryPoll(200, R"({"messages": [7, {"id": "0"}, {"id": " 31 ", "title": "Заголовок",)"
                         R"( "body": {"a": 1}}, null]})");
    ASSERT_TRUE(waitFor([&] { return shownBar() != nullptr; }));
    EXPECT_EQ(shownBarText(), QStringLiteral("Заголовок\n{\"a\":1}"));
    EXPECT_TRUE(waitFor([&] { return storedLastId() == 31; }));
}

// Two polls with the same last id would show the same messages twice.
TEST_F(PushMessagesTest, ATickWhileAPollIsWaitingStartsNoOtherPoll) {
    queueOnServer({{11, "Одно", "сообщение", ""}});
    // Held before the shell starts, so the very first poll waits on the server.
    holdPolls();
    startWorking();
    ASSERT_TRUE(waitFor([&] { return polls() == 1; }));
    QSignalSpy skipped(poller(), &PushPoller::tickSkipped);
    // Three skipped ticks while one poll is held, and still a single request.
    ASSERT_TRUE(waitFor([&] { return skipped.count() >= 3; }));
    EXPECT_EQ(polls(), 1);

    releasePolls();
    ASSERT_TRUE(waitFor([&] { return shownBar() != nullptr; }));
    ASSERT_TRUE(twoMorePolls());
    // One raise: the released poll showed the message, and later polls start after 11.
    EXPECT_EQ(windowRaised_, 1);
    EXPECT_EQ(storedLastId(), 11);
}

// The host refuses to raise the window, or never answers: that poll ends
// at once or after its limit, and a later one shows the message.
TEST_F(PushMessagesTest, AMessageWhoseWindowWasNotRaisedComesAgainWithALaterPoll) {
    queueOnServer({{11, "Снова", "после отказа", ""}});
    // Each round rebuilds the shell with a profile that has no stored id, so registration gives 10
    // again and message 11 is fetched anew.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "never answered" : "refused");
        shell_.reset();
        services_.reset();
        writePrefs(R"({"phone":"+77011234567","first_name":"Алия","last_name":"Ахметова",)"
                   R"("company":"ТОО Ромашка"})");
        windowRaised_ = 0;
        (silent ? hostSilences_ : hostRefusals_) = 1;
        startWorking();
        ASSERT_TRUE(waitFor([&] { return shownBar() != nullptr; }));
        EXPECT_EQ(shownBarText(), QStringLiteral("Снова\nпосле отказа"));
        // Two raises: the refused or unanswered one, then the one from a later poll that succeeds.
        EXPECT_EQ(windowRaised_, 2);
        EXPECT_TRUE(waitFor([&] { return storedLastId() == 11; }));
    }
    // Only the silent round kept a callback.
    EXPECT_EQ(unanswered_.size(), 1u);
}

TEST_F(PushMessagesTest, NothingIsFetchedWithoutAStartingPoint) {
    // A blank profile is not registered, so no last id is ever stored.
    writePrefs("{}");
    queueOnServer({{11, "Никому", "", ""}});
    startWorking();
    ASSERT_TRUE(pollsEnd(3));
    EXPECT_EQ(polls(), 0);
    EXPECT_EQ(storedLastId(), std::nullopt);
}

// Depth-first; returns the first interface whose accessible name matches, or null.
QAccessibleInterface* findByName(QAccessibleInterface* root, const QString& name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->text(QAccessible::Name) == name) {
        return root;
    }
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* found = findByName(root->child(i), name)) {
            return found;
        }
    }
    return nullptr;
}

TEST_F(PushMessagesTest, ALongMessageIsCutToFourLinesAndClosedThroughItsAccessibleName) {
    std::string body;
    // Sixty words, far longer than the bar shows.
    for (int i = 0; i < 60; ++i) {
        body += "слово" + std::to_string(i) + " ";
    }
    queueOnServer({{11, "Длинное сообщение", body, "https://orvek.kz/long"}});
    startWorking();
    ASSERT_TRUE(waitFor([&] { return shownBar() != nullptr; }));
    const QStringList lines = shownBarText().split(u'\n');
    // The title plus three lines of body; the last one ends in an ellipsis to mark the cut.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Длинное сообщение"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("слово0 слово1")));
    EXPECT_TRUE(lines[3].endsWith(QChar(0x2026))) << lines[3].toStdString();
    auto* text = shownBar()->findChild<QLabel*>(QStringLiteral("pushMessageText"));
    // The accessible name holds the whole untruncated text.
    EXPECT_EQ(text->accessibleName(),
              QStringLiteral("Длинное сообщение\n") + QString::fromStdString(body));

    QAccessibleInterface* close =
        findByName(QAccessible::queryAccessibleInterface(shownBar()), QStringLiteral("Закрыть"));
    ASSERT_NE(close, nullptr);
    ASSERT_NE(close->actionInterface(), nullptr);
    EXPECT_NE(
        findByName(QAccessible::queryAccessibleInterface(shownBar()), QStringLiteral("Открыть")),
        nullptr);
    // Pressed through the accessibility action only, with no mouse or key, which closes the bar
    // without opening the link.
    close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitFor([&] { return shownBar() == nullptr; }));
    EXPECT_TRUE(launcher_.launched.empty());
}

TEST_F(PushMessagesTest, EscapeClosesAMessageBarWhereverTheFocusIsAndTabReachesIt) {
    queueOnServer({{31, "Акция", "Ремонт ноутбуков", "https://orvek.kz/2"},
                   {32, "Новость", "Второй сервис", "https://orvek.kz/3"}});
    startWorking();
    shell_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell_.get()));
    ASSERT_TRUE(waitFor([&] { return shownBarText().startsWith(QStringLiteral("Акция")); }));
    QWidget* field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr) << "the page's first field";

    // A keyboard user reaches the bar's buttons with Tab.
    bool reached = false;
    // At most 40 Tab presses, enough to pass the page's fields and reach the bar.
    for (int i = 0; i < 40 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == barButton("pushMessageOpen");
    }
    EXPECT_TRUE(reached);

    // Escape from the page's field closes the first; the second follows and
    // goes the same way from within itself.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return shownBarText().startsWith(QStringLiteral("Новость")); }));
    barButton("pushMessageClose")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(barButton("pushMessageClose"), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return shownBar() == nullptr; }));
    EXPECT_TRUE(launcher_.launched.empty());
}

TEST_F(PushMessagesTest, PollingEndsWhenStoppedAndWhenTheShellGoes) {
    startWorking();
    ASSERT_TRUE(twoMorePolls());
    shell_->stopPushPolling();
    // Stopping waits for the running tasks to finish; after that no poll runs and no tick is
    // pending.
    ASSERT_TRUE(waitFor([&] { return tasks_->running() == 0; }));
    // No poll runs and no tick is due: nothing follows.
    EXPECT_FALSE(poller()->isPolling());
    EXPECT_FALSE(poller()->isActive());

    // Started again by a new shell, then gone with it while a poll waits.
    shell_.reset();
    services_.reset();
    holdPolls();
    const int before = polls();
    startWorking();
    // The new shell's first poll is held on the server.
    ASSERT_TRUE(waitFor([&] { return polls() == before + 1; }));
    shell_.reset();
    releasePolls();
    // The held poll ends; its poller went with the shell, so none follows.
    ASSERT_TRUE(waitFor([&] { return tasks_->running() == 0; }));
    EXPECT_EQ(polls(), before + 1);
}

// The reader alone, for what the shell cannot tell apart.
TEST(PushMessageReplyTest, ReadsIdsAsTheirTextFormAndKeepsAtMostAHundred) {
    const auto read = [](const char* text) {
        return pushMessagesFromReply(decodeJson(QByteArray(text)).value());
    };
    // A string id is read as its number, a number title and a boolean body as their text, and a
    // null url as empty. The float id, the id too large for 64 bits and the array id are dropped.
    // The id one above 2^53 is kept exactly.
    const auto one = read(R"({"messages": [{"id": "17", "title": 5, "body": true, "url": null},
                                          {"id": 18.0}, {"id": 9007199254740993},
                                          {"id": "99999999999999999999"}, {"id": [1]}]})");
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(*one,
              (std::vector<AppPushMessage>{{17, "5", "true", ""}, {9007199254740993, "", "", ""}}));
    // A top-level array or a non-array "messages" gives no result; a reply without "messages"
    // gives an empty list.
    EXPECT_EQ(read("[]"), std::nullopt);
    EXPECT_EQ(read(R"({"messages": "none"})"), std::nullopt);
    EXPECT_EQ(read(R"({"other": 1})"), std::vector<AppPushMessage>{});

    // The link as the server wrote it: spaces around it make it no link.
    EXPECT_EQ(pushMessageLink(QStringLiteral("HTTPS://Orvek.kz/a")),
              QUrl(QStringLiteral("https://orvek.kz/a")));
    EXPECT_EQ(pushMessageLink(QStringLiteral(" https://orvek.kz/a")), std::nullopt);
    EXPECT_EQ(pushMessageLink(QStringLiteral("https://orvek.kz/a ")), std::nullopt);
    EXPECT_EQ(pushMessageLink(QStringLiteral("https:orvek.kz")), std::nullopt);

    nlohmann::json many = nlohmann::json::array();
    for (int id = 1; id <= 250; ++id) {
        many.push_back({{"id", id}});
    }
    const auto capped = pushMessagesFromReply({{"messages", many}});
    // Of 250 messages only the first 100 are kept, so the last has id 100.
    ASSERT_EQ(capped->size(), 100u);
    EXPECT_EQ(capped->back().id, 100);
}

// A poll spoiled on the network shows nothing and ends silently; the next
// one fetches what is waiting. Refused, nothing reaches the server at all.
TEST_F(PushMessagesTest, ANetworkFaultEndsThePollSilentlyAndTheNextOneWorks) {
    startWorking();
    ASSERT_TRUE(waitFor([&] { return storedLastId() == 10; }));
    qint64 id = 10;
    // In each round a spoiled message with id+1 is never shown; the next poll fetches id+2. From
    // 10, for example, the stored id jumps to 12 with a single raise.
    for (const auto& [fault, name] : test::kNetworkFaults) {
        SCOPED_TRACE(name);
        const int raised = windowRaised_;
        const nlohmann::json spoiled{{"messages", {{{"id", id + 1}, {"title", "Испорчено"}}}}};
        if (fault == test::NetworkFault::refused) {
            ASSERT_TRUE(server_.setRefusing(true));
            // The second ran wholly against the refusing server.
            ASSERT_TRUE(pollsEnd(2));
            ASSERT_TRUE(server_.setRefusing(false));
        } else {
            spoilNextPoll(fault, spoiled.dump());
            // The spoiled reply takes 11 s, so the wait is longer than the usual 5 s.
            ASSERT_TRUE(waitFor([&] { return !nextPollSpoiled(); }, 20000));
        }
        queueOnServer({{id + 2, "Следующее", name, ""}});
        ASSERT_TRUE(waitFor([&] { return storedLastId() == id + 2; }, 20000));
        EXPECT_EQ(windowRaised_, raised + 1) << "only the next message is shown";
        id += 2;
    }
}

}  // namespace
}  // namespace orvek
