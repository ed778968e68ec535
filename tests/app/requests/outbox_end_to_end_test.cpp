/*
 * Drives the whole client and a development server process end to end through the outbox. SetUp
 * finds two free ports by starting and stopping a probe server, then points the client's settings
 * at those ports while nothing listens there. The test sends a request with two files while the
 * server is down and checks that it waits in history. It restarts the client, deletes one picked
 * file, starts the server, and checks through the admin endpoint that exactly one request arrived
 * with byte-identical files. A planned connection fault then checks that a request the server
 * already stored is neither queued nor sent again.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app_under_test.h"
#include "controls/orvek_input.h"
#include "controls/orvek_primary_button.h"
#include "controls/status_box.h"
#include "customer_typing.h"
#include "devserver_process.h"
#include "file_picker.h"
#include "push/ui/push_message_bar.h"
#include "requests/ui/history_screen.h"
#include "requests/ui/service_request_screen.h"
#include "stand_in_windows.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;

// Status text expected after a send that could not reach the server; it is compared exactly, so it
// must match the app's wording character for character.
const QString kQueued = QStringLiteral(
    "Нет связи с сервером ORVEK. Заявка сохранена и будет отправлена автоматически, когда связь "
    "появится.");

// The host's picker, answering with the files a test names.
class PreparedPicker final : public engine::FilePicker {
public:
    QStringList next;
    // std::exchange hands out the list and empties it, so each list is used for one pick only and
    // a later pick gets an empty list.
    QCoro::Task<QStringList> pickFiles(QString) override { co_return std::exchange(next, {}); }
    void close() override {}
};

// Reads the whole file as bytes; a file that cannot be opened yields an empty string, so the
// comparison fails instead of throwing.
std::string fileContent(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Gives the picker backslash paths, as a Windows picker returns them; the files themselves are
// written through the forward-slash form.
QString windowsPath(QString path) {
    return path.replace(u'/', u'\\');
}

class OutboxEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(windows_.valid());
        prefs_ = dir_.filePath(QStringLiteral("preferences.json"));
        ASSERT_TRUE(test::writeCustomerPreferences(prefs_));
        // Free ports for the server that is not there yet.
        {
            // The probe is stopped at the end of this block, so its ports are free again for the
            // real server later.
            test::DevServerProcess probe{data(), folder_.path() / "probe.log"};
            ASSERT_TRUE(probe.started());
            requestPort_ = probe.requestPort();
            websitePort_ = probe.websitePort();
            probe.stop();
        }
        settings_ = buildSettings();
        // The client is configured for these ports before any server listens on them, so its first
        // sends find no connection.
        settings_.requestOrigin = QStringLiteral("http://127.0.0.1:%1").arg(requestPort_);
        settings_.websiteOrigin = QStringLiteral("http://127.0.0.1:%1").arg(websitePort_);
        // Short outbox timings, so the retry rounds fit inside the test's 20-second waits.
        timings_.outbox = {300ms, 1s};
        timings_.pushMessageShownFor = 60s;
    }

    std::filesystem::path data() const { return folder_.path() / "data"; }

    void startServer() {
        server_ = std::make_unique<test::DevServerProcess>(
            data(), folder_.path() / "server.log",
            std::vector<std::string>{"--request-port", std::to_string(requestPort_),
                                     "--website-port", std::to_string(websitePort_)});
        ASSERT_TRUE(server_->started());
    }

    // A failed admin call gives null JSON; indexing that yields null with size 0, so the size
    // checks fail rather than throw.
    nlohmann::json serverState() const {
        httplib::Client client("127.0.0.1", server_->adminPort());
        const httplib::Result result = client.Get("/admin/state");
        return result ? nlohmann::json::parse(result->body) : nlohmann::json();
    }

    std::unique_ptr<test::AppUnderTest> startClient() {
        auto app = std::make_unique<test::AppUnderTest>(settings_, prefs_, timings_, &picker_);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; the app is returned either way.
        EXPECT_TRUE(app->waitForWork());
        return app;
    }

    // True once the app has no running tasks; false after 20 s.
    bool settled(test::AppUnderTest& app) {
        return QTest::qWaitFor([&] { return app.tasks().running() == 0; }, 20000);
    }

    // Fills in and sends the request page's form with the files.
    StatusBox* send(test::AppUnderTest& app, const QString& problem, const QStringList& files) {
        // Returns null when the form cannot be opened; a non-null result is the status box after
        // every task has finished, so its message is final.
        auto* form = app.open<ServiceRequestScreen>(ShellPage::serviceRequest);
        EXPECT_NE(form, nullptr);
        if (form == nullptr) {
            return nullptr;
        }
        const auto type = [&](const char* name, const QString& text) {
            test::typeOver(form->findChild<OrvekInput*>(QString::fromLatin1(name))->editor(), text);
        };
        type("requestAddress", QStringLiteral("ул. Абая 1"));
        type("requestPlace", QStringLiteral("каб. 5"));
        type("requestProblem", problem);
        if (!files.isEmpty()) {
            // The list must be set before the add-files click, because the click is what asks the
            // picker for files.
            picker_.next = files;
            QTest::mouseClick(form->findChild<QWidget*>(QStringLiteral("requestAddFiles")),
                              Qt::LeftButton);
        }
        QTest::mouseClick(form->findChild<OrvekPrimaryButton*>(QStringLiteral("requestSubmit")),
                          Qt::LeftButton);
        // Waits for the send to finish, so the status box read next holds its final message rather
        // than an in-progress one.
        EXPECT_TRUE(settled(app));
        return form->findChild<StatusBox*>(QStringLiteral("requestStatus"));
    }

    QTemporaryDir dir_;
    test::StandInWindows windows_;
    test::TemporaryFolder folder_;
    QString prefs_;
    int requestPort_ = 0;
    int websitePort_ = 0;
    Settings settings_;
    ClientShellTimings timings_;
    PreparedPicker picker_;
    std::unique_ptr<test::DevServerProcess> server_;
};

// Queued while the server is down, kept over a restart of the client, sent
// once the server is up: it arrives once, with its files as they were.
TEST_F(OutboxEndToEndTest, ARequestQueuedWhileTheServerIsDownArrivesOnceAfterARestart) {
    // The length is passed explicitly so that the embedded zero bytes stay in the array.
    const QByteArray photo("\x89PNG\r\n\x1a\n\0\xff\x00photo", 16);
    const QByteArray scan(300'000, '\x7f');
    const QStringList files{windowsPath(dir_.filePath(QStringLiteral("фото.png"))),
                            windowsPath(dir_.filePath(QStringLiteral("scan.pdf")))};
    for (const auto& [path, bytes] : {std::pair(files[0], photo), std::pair(files[1], scan)}) {
        QFile file(QString(path).replace(u'\\', u'/'));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    {
        std::unique_ptr<test::AppUnderTest> app = startClient();
        StatusBox* status = send(*app, QStringLiteral("Нет интернета в офисе"), files);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->message(), kQueued);
        auto* history = app->open<HistoryScreen>(ShellPage::history);
        ASSERT_NE(history, nullptr);
        const QList<QWidget*> waiting =
            history->findChildren<QWidget*>(QStringLiteral("historyWaitingCard"));
        ASSERT_EQ(waiting.size(), 1);
        EXPECT_EQ(waiting[0]->findChild<QLabel*>(QStringLiteral("historyCardStatus"))->text(),
                  QStringLiteral("Ожидает отправки"));
        EXPECT_EQ(waiting[0]->findChild<QLabel*>(QStringLiteral("historyCardProblem"))->text(),
                  QStringLiteral("Нет интернета в офисе"));
    }
    // The picked files may change or go once queued.
    ASSERT_TRUE(QFile::remove(QString(files[0]).replace(u'\\', u'/')));

    // The client starts before the server, so the queued request can only reach the server through
    // the outbox's later retries.
    std::unique_ptr<test::AppUnderTest> app = startClient();
    startServer();
    PushMessageBar* bar = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bar = app->shell().findChild<PushMessageBar*>(QStringLiteral("pushMessageBar"));
            return bar != nullptr;
        },
        20000));
    // The bar text carries the number the server gave, expected here to be 1.
    EXPECT_EQ(bar->shownText(), QStringLiteral("Сохранённая заявка отправлена. Номер: 1."));
    ASSERT_TRUE(settled(*app));

    const nlohmann::json requests = serverState()["service_requests"];
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["problem"], "Нет интернета в офисе");
    EXPECT_EQ(requests[0]["service_place"], "каб. 5");
    EXPECT_EQ(requests[0]["phone"], "+77011234567");
    ASSERT_EQ(requests[0]["attachments"].size(), 2u);
    EXPECT_EQ(requests[0]["attachments"][0]["name"], "фото.png");
    EXPECT_EQ(requests[0]["attachments"][1]["name"], "scan.pdf");
    // stored_as is relative to the server's data folder; the photo's bytes still match after the
    // picked original was deleted, so the outbox's own copy was sent.
    EXPECT_EQ(fileContent(data() / requests[0]["attachments"][0]["stored_as"].get<std::string>()),
              photo.toStdString());
    EXPECT_EQ(fileContent(data() / requests[0]["attachments"][1]["stored_as"].get<std::string>()),
              scan.toStdString());

    // Nothing waits any more.
    auto* history = app->open<HistoryScreen>(ShellPage::history);
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->findChildren<QWidget*>(QStringLiteral("historyWaitingCard")).isEmpty());

    // The connection closed after the server took the request: the server
    // has it, so it is neither queued nor sent again.
    httplib::Client admin("127.0.0.1", server_->adminPort());
    // Asks the server to close the connection after the headers on the service path, once it has
    // already taken the request.
    const httplib::Result planned = admin.Post(
        "/admin/fail", R"({"path": "/api/requests/service", "fault": "close_after_headers"})",
        "application/json");
    ASSERT_TRUE(planned && planned->status == 200);
    StatusBox* status = send(*app, QStringLiteral("Второй раз"), {});
    ASSERT_NE(status, nullptr);
    // The form reports the service as unavailable, yet the server did receive the request.
    EXPECT_EQ(status->message(), QStringLiteral("Сервис заявок временно недоступен."));
    // 1.5 s is longer than the 1 s outbox timing, so a wrongly queued copy would have had a round
    // to go out and would raise the count above 2.
    QTest::qWait(1500);
    ASSERT_TRUE(settled(*app));
    EXPECT_EQ(serverState()["service_requests"].size(), 2u);
    history = app->open<HistoryScreen>(ShellPage::history);
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->findChildren<QWidget*>(QStringLiteral("historyWaitingCard")).isEmpty());
}

}  // namespace
}  // namespace orvek
