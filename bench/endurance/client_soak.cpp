// The real client, the host window with the application library, against
// the development server for a long while: the push and update polls run
// every few seconds, a failure plan keeps spoiling replies (500s, connections
// closed after the headers or mid-body, slow bodies, bodies that are not JSON
// or not UTF-8) and the server is restarted now and then, so that calls are
// refused, while a driver sends service requests with an attachment and
// loads the history as a customer would.
//
//   client_soak SECONDS [--rss-limit-mib N] [--seed S]
//
// At the end the failures stop and it checks: the program still runs, both
// polls still reach the server (a push message queued now is shown), the
// history lists the newest requests the server took (it holds a full page of
// earlier ones from the start), with their numbers, no child
// process is left and no connection to the server carries data, and the
// resident memory grew by at most N MiB after the warm-up (only checked when
// given: a sanitizer build's memory means nothing). Exits with 1 when a
// check fails; a crash or a sanitizer report ends it before that.

#include <httplib.h>
#include <malloc.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "devserver_process.h"
#include "host_window.h"
#include "stand_in_windows.h"

namespace {

using Json = nlohmann::json;
using orvek::test::DevServerProcess;

constexpr int kPushPollMs = 2000;
constexpr int kUpdatePollMs = 3000;
// Longer than every call's time limit (the history's 25 s is the longest).
constexpr int kSlowBodyMs = 27000;
// Refused connections while the server is down.
constexpr int kServerDownMs = 3000;
// As many earlier requests as the history page shows, stored before the
// first start: from the first load on, every load that works builds a full
// page, so the memory after the warm-up and at the end compare like with like.
constexpr int kEarlierRequests = 300;
const char* const kPhone = "+77011234567";

const char* const kFaults[] = {"status",    "close_after_headers", "close_mid_body",
                               "slow_body", "invalid_json",        "invalid_utf8"};
const char* const kPaths[] = {"/api/app/register", "/api/push/messages", "/api/requests/service",
                              "/api/requests/history", "/api/app/version/windows_client"};

qint64 residentKib() {
    // Freed heap the allocator still holds would count as growth: give it
    // back first, so the figure follows what the client keeps.
    malloc_trim(0);
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

int openFiles() {
    return static_cast<int>(
        QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// Child processes of this process, from every thread.
std::set<qint64> children() {
    std::set<qint64> found;
    for (const QString& task :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file("/proc/self/task/" + task + "/children");
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& pid : file.readAll().split(' ')) {
                if (!pid.trimmed().isEmpty()) {
                    found.insert(pid.trimmed().toLongLong());
                }
            }
        }
    }
    return found;
}

// Loopback connections to these ports: how many, and how many carry bytes
// that nobody has read or that are not yet acknowledged.
struct Connections {
    int open = 0;
    int busy = 0;
};

Connections connectionsTo(const std::set<int>& ports) {
    Connections found;
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly)) {
        return found;
    }
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 5) {
            continue;
        }
        const int local = fields[1].split(':').value(1).toInt(nullptr, 16);
        const int remote = fields[2].split(':').value(1).toInt(nullptr, 16);
        const int state = fields[3].toInt(nullptr, 16);
        const QList<QByteArray> queues = fields[4].split(':');
        const bool queued = queues.value(0).toLongLong(nullptr, 16) != 0 ||
                            queues.value(1).toLongLong(nullptr, 16) != 0;
        // 1: established. Either side of a client's connection counts.
        if (state == 1 && (ports.contains(remote) || ports.contains(local))) {
            found.open += ports.contains(remote);
            found.busy += queued;
        }
    }
    return found;
}

class Soak {
public:
    Soak(int seconds, qint64 rssLimitKib, unsigned seed)
        : seconds_(seconds), rssLimitKib_(rssLimitKib), random_(seed) {}

    int run();

private:
    bool setUp();
    bool storeEarlierRequests();
    bool historyFull() const { return shown("historyCard").size() == kEarlierRequests; }
    bool startServer(bool samePorts);
    void restartServer();
    void planFailure();
    void clearFailures();
    void submitRequest();
    void loadHistory();
    bool endChecks();

    // The shown widget of that name: a page that was left may linger hidden.
    QWidget* find(const char* name) const {
        QWidget* found = nullptr;
        for (QWidget* widget : window_->findChildren<QWidget*>(QString::fromLatin1(name))) {
            if (found == nullptr || widget->isVisible()) {
                found = widget;
            }
        }
        return found;
    }
    QList<QWidget*> shown(const char* name) const {
        QList<QWidget*> found;
        for (QWidget* widget : window_->findChildren<QWidget*>(QString::fromLatin1(name))) {
            if (widget->isVisible()) {
                found << widget;
            }
        }
        return found;
    }
    bool shows(const char* name) const {
        QWidget* widget = find(name);
        return widget != nullptr && widget->isVisible();
    }
    void click(const char* name) {
        auto* button = qobject_cast<QAbstractButton*>(find(name));
        if (button != nullptr && button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    // The text of the first visible label inside the named widget.
    QString labelText(const char* name) const {
        QWidget* widget = find(name);
        if (widget == nullptr || !widget->isVisible()) {
            return {};
        }
        for (QLabel* label : widget->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                return label->text();
            }
        }
        return {};
    }
    static QAction* trayEntry(const QString& text);
    std::unique_ptr<httplib::Client> admin() const {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", adminPort_);
        client->set_connection_timeout(std::chrono::seconds(2));
        client->set_read_timeout(std::chrono::seconds(5));
        return client;
    }
    // The server's log so far.
    QByteArray serverLog() const {
        QFile log(temp_.filePath("devserver.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    const int seconds_;
    const qint64 rssLimitKib_;
    std::mt19937 random_;
    QTemporaryDir temp_;
    orvek::test::StandInWindows windows_;
    std::unique_ptr<DevServerProcess> server_;
    int requestPort_ = 0;
    int websitePort_ = 0;
    int adminPort_ = 0;
    std::unique_ptr<orvek::host::HostWindow> window_;
    QStringList attachments_;

    int submitted_ = 0;
    std::set<qint64> acknowledged_;  // numbers the request page showed
    std::map<QString, int> requestOutcomes_;
    int historyLoads_ = 0;
    int historyShown_ = 0;
    int historyStuck_ = 0;  // still loading after 60 s
    std::map<std::string, int> planned_;
    int restarts_ = 0;
};

QAction* Soak::trayEntry(const QString& text) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            for (QAction* action : menu->actions()) {
                if (action->text() == text) {
                    return action;
                }
            }
        }
    }
    return nullptr;
}

bool Soak::setUp() {
    if (!temp_.isValid() || !windows_.valid()) {
        return false;
    }
    const QString prefs = windows_.variables()["APPDATA"] + "/ORVEK Service/preferences.json";
    QDir().mkpath(QFileInfo(prefs).path());
    QFile file(prefs);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(R"({"phone":")" + QByteArray(kPhone) + R"(","first_name":"Айгерим","last_name":"Садыкова",)"
               R"("company":"ТОО Алтын"})");
    file.close();
    // Attachments of a few sizes, sent in turn.
    for (const int size : {1024, 64 * 1024, 1024 * 1024}) {
        const QString path = temp_.filePath(QStringLiteral("photo-%1.jpg").arg(size));
        QFile attachment(path);
        if (!attachment.open(QIODevice::WriteOnly) ||
            attachment.write(QByteArray(size, 'j')) != size) {
            return false;
        }
        attachments_ << path;
    }
    if (!storeEarlierRequests() || !startServer(false)) {
        return false;
    }
    qputenv("ORVEK_DEV_REQUEST_ORIGIN",
            QByteArray("http://127.0.0.1:") + QByteArray::number(requestPort_));
    qputenv("ORVEK_DEV_WEBSITE_ORIGIN",
            QByteArray("http://127.0.0.1:") + QByteArray::number(websitePort_));
    qputenv("ORVEK_DEV_PUSH_POLL_MS", QByteArray::number(kPushPollMs));
    qputenv("ORVEK_DEV_UPDATE_POLL_MS", QByteArray::number(kUpdatePollMs));

    auto project = orvek::engine::EngineProject::fromDataFolder("data");
    project.applicationLibraryPath = ORVEK_APP_PATH;
    window_ = std::make_unique<orvek::host::HostWindow>(project);
    if (!window_->open("ORVEK Service", QPoint(10, 10), QSize(1280, 720))) {
        return false;
    }
    return QTest::qWaitFor([&] { return shows("workLayout"); }, 60000);
}

bool Soak::storeEarlierRequests() {
    Json requests = Json::array();
    for (int id = 1; id <= kEarlierRequests; ++id) {
        requests.push_back({{"request_id", id},
                            {"device_id", "earlier-device"},
                            {"created_at", "2026-01-05T09:30:00Z"},
                            {"name", "Айгерим Садыкова"},
                            {"company", "ТОО Алтын"},
                            {"phone", kPhone},
                            {"address", "Алматы, пр. Абая 10"},
                            {"service_place", "office"},
                            {"problem", "Не включается принтер"},
                            {"source", "Windows"},
                            {"status", "Выполнена"},
                            {"attachments", Json::array()}});
    }
    const Json state{{"schema_version", 1},
                     {"next_request_id", kEarlierRequests + 1},
                     {"next_push_id", 1},
                     {"next_support_session_id", 1},
                     {"clients", Json::array()},
                     {"registrations", Json::array()},
                     {"service_requests", requests},
                     {"push_messages", Json::array()},
                     {"support_requests", Json::array()},
                     {"registered_rustdesk_ids", Json::array()}};
    QDir().mkpath(temp_.filePath("devserver"));
    QFile file(temp_.filePath("devserver/state.json"));
    const QByteArray text = QByteArray::fromStdString(state.dump());
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool Soak::startServer(bool samePorts) {
    std::vector<std::string> options;
    if (samePorts) {
        options = {"--request-port", std::to_string(requestPort_),
                   "--website-port", std::to_string(websitePort_),
                   "--admin-port",   std::to_string(adminPort_)};
    }
    server_ =
        std::make_unique<DevServerProcess>(temp_.filePath("devserver").toStdString(),
                                           temp_.filePath("devserver.log").toStdString(), options);
    if (!server_->started()) {
        return false;
    }
    requestPort_ = server_->requestPort();
    websitePort_ = server_->websitePort();
    adminPort_ = server_->adminPort();
    return true;
}

// Down for a few seconds: every call in that time is refused. The client
// runs on meanwhile.
void Soak::restartServer() {
    server_->stop();
    QTest::qWait(kServerDownMs);
    for (int attempt = 0; attempt < 20 && !startServer(true); ++attempt) {
        QTest::qWait(500);  // a port still held for a moment
    }
    ++restarts_;
}

void Soak::planFailure() {
    const char* path =
        kPaths[std::uniform_int_distribution<std::size_t>(0, std::size(kPaths) - 1)(random_)];
    const char* fault =
        kFaults[std::uniform_int_distribution<std::size_t>(0, std::size(kFaults) - 1)(random_)];
    const int count = std::uniform_int_distribution<int>(1, 3)(random_);
    Json plan{{"path", path}, {"fault", fault}, {"count", count}, {"slow_ms", kSlowBodyMs}};
    if (std::string(fault) == "status") {
        plan["status"] = 500;
    }
    const auto reply = admin()->Post("/admin/fail", plan.dump(), "application/json");
    if (reply && reply->status == 200) {
        ++planned_[fault];
    }
}

void Soak::clearFailures() {
    for (const char* path : kPaths) {
        admin()->Post("/admin/fail", Json{{"path", path}, {"status", 500}, {"count", 0}}.dump(),
                      "application/json");
    }
}

void Soak::submitRequest() {
    if (QAction* request = trayEntry(QStringLiteral("Отправить заявку"))) {
        request->trigger();
    }
    if (!QTest::qWaitFor([&] { return shows("requestSubmit"); }, 10000)) {
        ++requestOutcomes_["page not shown"];
        return;
    }
    ++submitted_;
    const auto type = [&](const char* field, const QString& text) {
        QWidget* input = find(field);
        if (auto* line = input ? input->findChild<QLineEdit*>() : nullptr) {
            line->setText(text);
        } else if (auto* lines = input ? input->findChild<QPlainTextEdit*>() : nullptr) {
            lines->setPlainText(text);
        }
    };
    type("requestAddress", QStringLiteral("г. Алматы, ул. Абая, 10"));
    type("requestProblem", QStringLiteral("Не печатает принтер, заявка %1").arg(submitted_));
    // A failed submission keeps its files; only an empty list gets one.
    if (shown("attachmentChip").isEmpty()) {
        const QString file = attachments_[submitted_ % attachments_.size()];
        // The picker is answered as soon as it appears, however it is shown,
        // and again until it goes: selectFile() leaves the name field alone
        // while that field has the focus, and the dialog then stays.
        QTimer answer;
        answer.setInterval(20);
        bool answered = false;
        QObject::connect(&answer, &QTimer::timeout, [&answered, file] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (dialog != nullptr && dialog->isVisible()) {
                    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                        name->setText(file);
                    }
                    static_cast<QDialog*>(dialog)->accept();
                    answered = true;
                }
            }
        });
        answer.start();
        click("requestAddFiles");
        const bool attached =
            QTest::qWaitFor([&] { return !shown("attachmentChip").isEmpty(); }, 10000);
        answer.stop();
        if (!attached) {
            ++requestOutcomes_[answered ? "no file attached: the picker was answered"
                                        : "no file attached: no picker was shown"];
        }
    }
    click("requestSubmit");
    auto* submit = qobject_cast<QAbstractButton*>(find("requestSubmit"));
    // Sending and a slow answer's body take their time.
    if (!QTest::qWaitFor([&] { return submit->isEnabled(); }, 120000)) {
        ++requestOutcomes_["no outcome after 120 s"];
        return;
    }
    const QString outcome = labelText("requestStatus");
    static const QRegularExpression number(
        QStringLiteral("^Заявка отправлена\\. Номер: (\\d+)\\.$"));
    const QRegularExpressionMatch match = number.match(outcome);
    if (match.hasMatch()) {
        acknowledged_.insert(match.captured(1).toLongLong());
        ++requestOutcomes_[QStringLiteral("Заявка отправлена. Номер: N.")];
    } else {
        ++requestOutcomes_[outcome];
    }
}

void Soak::loadHistory() {
    click("navEntry4");
    if (!QTest::qWaitFor([&] { return shows("historyRefresh"); }, 10000)) {
        return;
    }
    click("historyRefresh");
    ++historyLoads_;
    auto* loading = qobject_cast<QProgressBar*>(find("historyProgress"));
    // The load may end before its bar is ever seen.
    static_cast<void>(QTest::qWaitFor([&] { return loading && loading->isVisible(); }, 1000));
    // Its longest wait is the call's 25 s after the registration's 15 s.
    auto* progress = qobject_cast<QProgressBar*>(find("historyProgress"));
    if (!QTest::qWaitFor([&] { return progress == nullptr || !progress->isVisible(); }, 60000)) {
        ++historyStuck_;
    }
    historyShown_ += QTest::qWaitFor([&] { return !shown("historyCard").isEmpty(); }, 2000) ? 1 : 0;
}

bool Soak::endChecks() {
    bool passed = true;
    const auto check = [&passed](bool ok, const char* what) {
        std::printf("%-4s %s\n", ok ? "ok" : "FAIL", what);
        passed = passed && ok;
    };

    // The polls: a message queued now is shown, and version checks keep coming.
    const qsizetype logMark = serverLog().size();
    QElapsedTimer pushWait;
    pushWait.start();
    // The body may be cut to the bar's width; the title is not.
    const Json message{{"title", "Проверка"}, {"body", "Сообщение в конце прогона"}};
    const auto queued = admin()->Post("/admin/push", message.dump(), "application/json");
    check(queued && queued->status == 201 &&
              QTest::qWaitFor(
                  [&] {
                      for (QWidget* text : shown("pushMessageText")) {
                          if (qobject_cast<QLabel*>(text)->text().startsWith(
                                  QStringLiteral("Проверка"))) {
                              return true;
                          }
                      }
                      return false;
                  },
                  // A poll may take the registration's 15 s and its own 10 s.
                  60000),
          "the push poll runs: a message queued at the end is shown");
    QTest::qWait(kUpdatePollMs * 2 + 500);
    const QByteArray lately = serverLog().mid(logMark);
    for (const QByteArray& line : lately.split('\n')) {
        if (line.contains("/api/push/") || line.contains("/api/app/register")) {
            std::printf("  server: %s\n", line.constData());
        }
    }

    std::printf("in the last %d s the server saw %lld push polls and %lld version checks\n",
                static_cast<int>(pushWait.elapsed() / 1000),
                static_cast<long long>(lately.count("/api/push/messages")),
                static_cast<long long>(lately.count("/api/app/version/windows_client")));
    check(lately.count("/api/app/version/windows_client") >= 2,
          "the update poll runs: version checks reach the server");

    // Every request the server took, with its number, as far as the page
    // goes: it lists the newest ones.
    std::set<qint64> stored;
    if (const auto state = admin()->Get("/admin/state"); state && state->status == 200) {
        const Json all = Json::parse(state->body);
        for (const Json& request : all["service_requests"]) {
            stored.insert(request["request_id"].get<qint64>());
        }
    }
    std::set<qint64> newest(std::next(stored.begin(), std::max<std::ptrdiff_t>(
                                                         0, std::ssize(stored) - kEarlierRequests)),
                            stored.end());
    loadHistory();
    const auto numbersShown = [&] {
        std::set<qint64> numbers;
        for (QWidget* card : shown("historyCard")) {
            if (auto* label = card->findChild<QLabel*>(QStringLiteral("historyCardNumber"))) {
                numbers.insert(label->text().remove(u'№').toLongLong());
            }
        }
        return numbers;
    };
    // Cards may be built a few at a time.
    const bool allListed = QTest::qWaitFor([&] { return numbersShown() == newest; }, 30000);
    const std::set<qint64> listed = numbersShown();
    std::printf("newest requests the server took: %zu, numbers the request page showed: %zu, "
                "cards: %zu\n",
                newest.size(), acknowledged_.size(), listed.size());
    if (!allListed) {
        std::printf("history status: %s\n", labelText("historyStatus").toStdString().c_str());
    }
    check(allListed && listed == newest,
          "the history shows the newest requests the server took");
    check(historyStuck_ == 0, "no history load ran past its time limits");
    check(std::includes(stored.begin(), stored.end(), acknowledged_.begin(), acknowledged_.end()),
          "every number the request page showed is one the server took");

    // Nothing left over.
    // A tool that has just ended may not be reaped yet.
    std::set<qint64> left;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            left = children();
            left.erase(server_->pid());
            return left.empty();
        },
        5000));
    for (const qint64 pid : left) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        command.open(QIODevice::ReadOnly);
        std::printf("  child %lld: %s\n", static_cast<long long>(pid),
                    command.readAll().replace('\0', ' ').constData());
    }
    check(left.empty(), "no child process left but the server");
    bool standInLeft = false;
    for (const auto& call : windows_.calls()) {
        standInLeft =
            standInLeft || orvek::test::StandInWindows::processExists(call["pid"].get<qint64>());
    }
    check(!standInLeft, "no stand-in Windows tool still runs");
    // The polls go on, so a look may catch one of their calls on the way; a
    // transfer left behind carries data at every look.
    Connections connections;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            connections = connectionsTo({requestPort_, websitePort_});
            return connections.busy == 0;
        },
        5000));
    std::printf("connections to the server: %d open, %d with bytes waiting\n", connections.open,
                connections.busy);
    check(connections.busy == 0, "no transfer left: no connection to the server carries data");
    return passed;
}

int Soak::run() {
    if (!setUp()) {
        std::fprintf(stderr, "the soak could not start\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    const qint64 totalMs = qint64(seconds_) * 1000;
    const qint64 warmUpMs = std::clamp<qint64>(totalMs / 6, 30000, 300000);
    const qint64 restartEveryMs = std::max<qint64>(45000, totalMs / 40);
    qint64 nextRestart = std::min(restartEveryMs, totalMs / 2);
    qint64 warmRss = -1;
    int warmFiles = -1;
    qint64 peakRss = 0;
    // The resident memory now and then, to tell a leak from a longer history.
    constexpr qint64 kReportEveryMs = 120000;
    qint64 nextReport = 0;
    while (clock.elapsed() < totalMs) {
        const qint64 cycleStart = clock.elapsed();
        planFailure();
        if (clock.elapsed() >= nextRestart) {
            restartServer();
            nextRestart += restartEveryMs;
        }
        submitRequest();
        loadHistory();
        // At least 5 s a cycle, as a customer would go.
        QTest::qWait(static_cast<int>(std::max<qint64>(0, 5000 - (clock.elapsed() - cycleStart))));
        const qint64 rss = residentKib();
        peakRss = std::max(peakRss, rss);
        // Taken with a full page, as at the end; its cards come a batch a turn.
        if (warmRss < 0 && clock.elapsed() >= warmUpMs &&
            QTest::qWaitFor([&] { return historyFull(); }, 5000)) {
            warmRss = residentKib();
            warmFiles = openFiles();
        }
        if (clock.elapsed() >= nextReport) {
            std::printf("%5lld s: resident %lld KiB, %lld history cards shown\n",
                        static_cast<long long>(clock.elapsed() / 1000), static_cast<long long>(rss),
                        static_cast<long long>(shown("historyCard").size()));
            std::fflush(stdout);
            nextReport += kReportEveryMs;
        }
    }
    clearFailures();
    // Calls still spoiled end within their time limits.
    QTest::qWait(12000);
    loadHistory();
    const bool endFull = QTest::qWaitFor([&] { return historyFull(); }, 30000);
    const qint64 endRss = residentKib();
    const int endFiles = openFiles();

    std::printf(
        "\nran %lld s: %d requests submitted, %d history loads (%d with cards), "
        "%d server restarts\n",
        static_cast<long long>(clock.elapsed() / 1000), submitted_, historyLoads_, historyShown_,
        restarts_);
    std::printf("failures planned:");
    for (const auto& [fault, times] : planned_) {
        std::printf(" %s %d,", fault.c_str(), times);
    }
    std::printf("\nrequest page outcomes:\n");
    for (const auto& [outcome, times] : requestOutcomes_) {
        std::printf("  %5d  %s\n", times, outcome.toStdString().c_str());
    }
    const bool passed = endChecks();
    std::printf(
        "resident memory: %lld KiB after warm-up, %lld KiB at the end (%+lld KiB), "
        "%lld KiB at most\n",
        static_cast<long long>(warmRss), static_cast<long long>(endRss),
        static_cast<long long>(endRss - warmRss), static_cast<long long>(peakRss));
    std::printf("open files: %d after warm-up, %d at the end\n", warmFiles, endFiles);
    bool memoryPassed = true;
    if (rssLimitKib_ > 0) {
        memoryPassed = warmRss > 0 && endFull && endRss - warmRss <= rssLimitKib_;
        std::printf("%-4s resident memory grew by at most %lld KiB\n", memoryPassed ? "ok" : "FAIL",
                    static_cast<long long>(rssLimitKib_));
    }

    // "Закрыть" ends the program quickly, with nothing left.
    QElapsedTimer quitting;
    quitting.start();
    if (QAction* quit = trayEntry(QStringLiteral("Закрыть"))) {
        quit->trigger();
    }
    window_.reset();
    std::printf("quit from the tray in %lld ms\n", static_cast<long long>(quitting.elapsed()));
    const bool running = server_->running();
    std::printf("%-4s the server still runs\n", running ? "ok" : "FAIL");
    return passed && memoryPassed && running ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every page change would be a line of the report.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        qputenv("QT_LOGGING_RULES", "orvek.shell.info=false");
    }
    QApplication app(argc, argv);
    // Its lines show as they come when written to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList arguments = QApplication::arguments();
    const int seconds = arguments.value(1).toInt();
    const qsizetype rssAt = arguments.indexOf("--rss-limit-mib");
    const qint64 rssLimitKib = rssAt > 0 ? arguments.value(rssAt + 1).toLongLong() * 1024 : 0;
    const qsizetype seedAt = arguments.indexOf("--seed");
    const unsigned seed =
        seedAt > 0 ? arguments.value(seedAt + 1).toUInt() : std::random_device()();
    if (seconds < 1) {
        std::fprintf(stderr, "usage: client_soak SECONDS [--rss-limit-mib N] [--seed S]\n");
        return 2;
    }
    std::printf("seed %u\n", seed);
    Soak soak(seconds, rssLimitKib, seed);
    return soak.run();
}
