/*
 * Runs a ClientShell built by AppServices from end to end. It is wired to a preference file in a
 * temporary directory, to the host side of the window method channel over a queued messenger pair,
 * to a loopback request server, and to a second loopback server that answers the version check. A
 * test starts the shell, runs the callbacks held for the first frame so the startup work can go
 * on, and then turns the event loop until a screen, page title or visible label appears. Host
 * calls are recorded in hostCalls_, opened links in launcher_, server hits in each server's
 * request list, and each shown screen in screens_. Teardown destroys the shell before the
 * services.
 */
#include "shell/client_shell.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <qcoro/qcorotask.h>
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
#include <algorithm>
#include <memory>

#include "computer_info/ui/computer_info_dialog.h"
#include "controls/orvek_input.h"
#include "controls/orvek_primary_button.h"
#include "controls/status_box.h"
#include "customer_typing.h"
#include "forwarding_preference_store.h"
#include "loopback_server.h"
#include "method_channel.h"
#include "platform/change_wait.h"
#include "platform/qt/file_preference_store.h"
#include "platform/qt/qt_environment.h"
#include "platform/task_scope.h"
#include "profile/profile_storage.h"
#include "queued_messenger.h"
#include "recording_url_opener.h"
#include "remote/ui/remote_support_screen.h"
#include "run_task.h"
#include "scoped_variable.h"
#include "shell/app_services.h"
#include "shell/info_screen.h"
#include "shell/nav_button.h"
#include "shell/side_nav.h"
#include "stand_in_windows.h"
#include "update/update_manifest.h"

namespace orvek {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodReply;

// Turns the Qt event loop for up to five seconds until the condition holds. It returns false on a
// timeout, and most callers pass that result to an assertion.
bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 5000);
}

// Runs the save to its end; its failure, or null.
std::exception_ptr save(ClientShell& shell, ClientProfile profile) {
    // The catch-all turns whatever the save throws into a value. A test can compare that value
    // with nullptr, or rethrow it to read the failure.
    try {
        test::runTask(shell.saveProfile(std::move(profile)));
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// The real preference file, whose first reload waits until the test lets
// it go: the shell's profile then arrives after the identity.
class HeldReloadStore final : public test::ForwardingPreferenceStore {
public:
    using ForwardingPreferenceStore::ForwardingPreferenceStore;

    void release() {
        // The flag is set before the notify, so the woken reload sees it and leaves its loop. A
        // release that comes before the first reload lets that reload pass at once.
        released_ = true;
        change_.notify();
    }

    QCoro::Task<void> reload() override {
        // Only the first reload is held. held_ is set before the wait, so every later reload goes
        // straight to the inner store.
        if (!held_) {
            held_ = true;
            // The flag is checked again after each wake, so only release() ends the wait.
            while (!released_) {
                co_await change_.next(QDeadlineTimer(QDeadlineTimer::Forever));
            }
        }
        // Once it is released, the real file is read, and the shell receives the stored profile
        // after the identity step.
        co_await inner().reload();
    }

private:
    ChangeWait change_;
    // held_ records that the first reload has been taken; released_ is the only way out of that
    // reload's wait.
    bool held_ = false;
    bool released_ = false;
};

// A shell wired as in the product, by the application's own services: a
// real preference file, the window channel over a queued messenger pair
// whose other end plays the host, and background registrations sent to a
// loopback server.
class ClientShellTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(windows_.valid());
        // The registration route answers at once without a push id, so the registrations never
        // change the file the tests inspect.
        server_.on("POST", "/api/app/register", [](const httplib::Request&, httplib::Response& r) {
            // Without "latest_push_id": nothing is written to the preference file.
            r.set_content(R"({"ok": true})", "application/json");
        });
        // The history answer is fixed. A test can only tell which profile caused a load by the
        // phone in the query.
        server_.on(
            "GET", "/api/requests/history", [](const httplib::Request&, httplib::Response& r) {
                r.set_content(R"([{"request_id": 5, "status": "Принята"}])", "application/json");
            });
        ASSERT_TRUE(server_.start());
        // The status and body are read on each request, so a test can change the answer between
        // checks without restarting the server.
        website_.on("GET", "/api/app/version/windows_client",
                    [this](const httplib::Request&, httplib::Response& r) {
                        r.status = versionStatus_;
                        r.set_content(versionBody_, "application/json");
                    });
        ASSERT_TRUE(website_.start());
        // Every message is posted through a zero-delay timer on qApp. Traffic in either direction
        // therefore moves only while the test turns the event loop.
        auto [hostEnd, appEnd] =
            engine::QueuedMessenger::createPair([](engine::QueuedMessenger::Task task) {
                QTimer::singleShot(0, qApp, std::move(task));
            });
        hostEnd_ = std::move(hostEnd);
        appEnd_ = std::move(appEnd);
        host_ = std::make_unique<engine::MethodChannel>(*hostEnd_, "orvek_window");
        // The host records each method the app calls on it and answers every one with an empty
        // success, so host-bound calls never fail.
        host_->setMethodCallHandler(
            [this](const engine::MethodCall& call, engine::MethodResultCallback result) {
                hostCalls_.push_back(call.method);
                result(MethodReply::success());
            });
    }

    // Stopping here ends background work before the servers and the temporary directory go.
    void TearDown() override { stopShell(); }

    // As the application goes: the screen first, then the services, which
    // end whatever is still running.
    void stopShell() {
        // The shell goes before the services because it was built from their wiring. tasks_ points
        // into that wiring, so it is cleared before the services are destroyed.
        shell_.reset();
        tasks_ = nullptr;
        services_.reset();
    }

    QString prefsPath() const { return dir_.filePath(QStringLiteral("prefs/preferences.json")); }

    // The folder is created first because the temporary directory starts empty. WriteOnly
    // truncates any earlier file, and the file closes when it leaves scope.
    void writePrefs(const QByteArray& json) {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("prefs")));
        QFile file(prefsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // The first frame's callbacks are held until the test runs them.
    // With holdProfileLoad, the shell's profile load waits for
    // heldStore_->release().
    void startShell(bool holdProfileLoad = false) {
        // Stopping first lets one test start the shell again within the same case, as the
        // stored-profile rows do.
        stopShell();
        // store_ keeps the real file store. The services get only a forwarding wrapper, so that
        // wrapper can hold reloads without changing how the file is read.
        store_ = std::make_unique<FilePreferenceStore>(prefsPath());
        std::unique_ptr<PreferenceStore> store;
        if (holdProfileLoad) {
            auto held = std::make_unique<HeldReloadStore>(*store_);
            heldStore_ = held.get();
            store = std::move(held);
        } else {
            store = std::make_unique<test::ForwardingPreferenceStore>(*store_);
        }
        Settings settings;
        settings.requestOrigin = server_.origin();
        // An origin given with a trailing slash still gives one slash.
        settings.websiteOrigin = website_.origin() + "/";
        settings.rustDeskHost = QStringLiteral("rd.orvek.test");
        settings.companyPhoneDial = QStringLiteral("+77273550000");
        settings.twoGisSearchLink = QStringLiteral("https://2gis.kz/almaty/search/ORVEK");
        settings.releasePublicKeyXml = releaseKeyXml_;
        // launcher_ stands where the host's URL launcher would be, so each link the shell opens is
        // recorded rather than opened.
        services_ = std::make_unique<AppServices>(settings, std::move(store), *appEnd_, &launcher_);
        // The scheduler only queues callbacks. Work that waits for the first frame cannot start
        // until runFirstFrame is called.
        ClientShell::Services wiring = services_->shellServices(
            [this](std::function<void()> callback) { postFrame_.push_back(std::move(callback)); });
        tasks_ = &wiring.tasks;
        shell_ = std::make_unique<ClientShell>(std::move(wiring));
        // This seeds screens_ with the starting screen, since the startup-order test shows
        // screenShown is not emitted for the screen the shell was made with.
        screens_ = {shell_->screen()};  // the one it was made with
        QObject::connect(shell_.get(), &ClientShell::screenShown,
                         [this](ShellScreen screen) { screens_.push_back(screen); });
        // A fixed window size keeps layout checks, such as the identity box width, independent of
        // the display.
        shell_->resize(1280, 720);
        shell_->show();
    }

    void runFirstFrame() {
        // exchange empties the queue before the callbacks run, so a callback that posts another
        // one adds it to a fresh list and it is not run in this pass.
        for (auto& callback : std::exchange(postFrame_, {})) {
            callback();
        }
    }

    void startWorking() {
        startShell();
        runFirstFrame();
        // Returning only when the work layout is shown means the startup check and the identity
        // step have both finished.
        ASSERT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::work; }));
    }

    MethodReply sendFromHost(const std::string& method, EncodableValue argument) {
        std::optional<MethodReply> reply;
        // The reply arrives through the event loop, so the wait below is what lets it through.
        host_->invokeMethod(method, std::move(argument),
                            [&reply](MethodReply answer) { reply = std::move(answer); });
        EXPECT_TRUE(waitFor([&reply] { return reply.has_value(); })) << method;
        // A missing reply has already failed the expectation above. The no_reply error also makes
        // the caller's comparison with success fail.
        return reply.value_or(MethodReply::error("no_reply", "no reply"));
    }

    // The title of the page the work layout shows, empty when none is shown.
    QString shownPageTitle() const {
        // Each page may carry a label named pageTitle, so only a visible one counts. The first
        // visible label found is returned.
        for (QLabel* title : shell_->findChildren<QLabel*>(QStringLiteral("pageTitle"))) {
            if (title->isVisible()) {
                return title->text();
            }
        }
        return {};
    }

    // A screen that was just replaced may not be deleted yet: only a shown
    // label counts.
    QString visibleLabel(const char* name) const {
        for (QLabel* label : shell_->findChildren<QLabel*>(QString::fromLatin1(name))) {
            if (label->isVisible()) {
                return label->text();
            }
        }
        return {};
    }

    QTemporaryDir dir_;
    // The protected identity runs against the stand-in Windows tools.
    test::StandInWindows windows_;
    test::LoopbackServer server_;
    // The website's version check; the server knows no newer build unless a
    // test says otherwise.
    test::LoopbackServer website_;
    int versionStatus_ = 200;
    // Build 29 is the installed build that the manual check reports, so by default the startup
    // check finds nothing newer and the shell reaches the work layout.
    std::string versionBody_ = R"({"build": 29})";
    // The release key the shell's check trusts.
    QString releaseKeyXml_;
    std::unique_ptr<engine::QueuedMessenger> hostEnd_;
    std::unique_ptr<engine::QueuedMessenger> appEnd_;
    std::unique_ptr<engine::MethodChannel> host_;
    std::vector<std::string> hostCalls_;
    // The host's URL launcher.
    test::RecordingUrlLauncher launcher_;
    std::unique_ptr<FilePreferenceStore> store_;
    // This pointer does not own the store and is only set by startShell(true). The services own
    // the store it points to.
    HeldReloadStore* heldStore_ = nullptr;
    std::unique_ptr<AppServices> services_;
    TaskScope* tasks_ = nullptr;
    // Callbacks the shell asked to run after its first frame, kept until runFirstFrame.
    std::vector<std::function<void()>> postFrame_;
    std::unique_ptr<ClientShell> shell_;
    // Every screen the shell has shown, in order.
    std::vector<ShellScreen> screens_;
};

TEST_F(ClientShellTest, TrayCommandsSelectPagesAndEveryCallGetsAnEmptySuccess) {
    startWorking();
    EXPECT_EQ(shownPageTitle(), QStringLiteral("Профиль клиента"));

    // Only "request" and "support" as plain strings change the page. Settings, a null argument, a
    // map, a notification click and an unknown method leave the page unchanged, yet each one is
    // answered with the same empty success.
    const struct {
        const char* method;
        EncodableValue argument;
        const char* expectedTitle;
    } rows[] = {
        {"trayCommand", "request", "Сервисная заявка"},
        {"trayCommand", "support", "Удалённая помощь"},
        {"trayCommand", "settings", "Удалённая помощь"},
        {"trayCommand", EncodableValue(), "Удалённая помощь"},
        // The command is a plain string; a map holding one is not a command.
        {"trayCommand", EncodableMap{{"command", "request"}}, "Удалённая помощь"},
        {"updateNotificationEvent", EncodableMap{{"phase", "clicked"}}, "Удалённая помощь"},
        {"request", "request", "Удалённая помощь"},
        {"trayCommand", "request", "Сервисная заявка"},
    };
    // The rows run in order, so each expected title is whatever the previous rows left. The third
    // to seventh rows therefore expect remote help.
    for (const auto& row : rows) {
        EXPECT_EQ(sendFromHost(row.method, row.argument), MethodReply::success()) << row.method;
        EXPECT_TRUE(waitFor([&] {
            return shownPageTitle() == QString::fromUtf8(row.expectedTitle);
        })) << row.method
            << " -> " << shownPageTitle().toStdString();
    }
    // None of these commands makes the app call the host.
    EXPECT_TRUE(hostCalls_.empty());
}

TEST_F(ClientShellTest, ShowAsksTheHostForTheWindowBeforeAnswering) {
    startWorking();
    EXPECT_EQ(sendFromHost("trayCommand", "show"), MethodReply::success());
    // The reply is awaited, so the showMainWindow call is already recorded when sendFromHost
    // returns and no further wait is needed.
    EXPECT_EQ(hostCalls_, std::vector<std::string>{"showMainWindow"});
    EXPECT_EQ(shownPageTitle(), QStringLiteral("Профиль клиента"));
}

TEST_F(ClientShellTest, APageChosenWhileTheGateIsShownAppearsWithTheWorkLayout) {
    startShell();
    ASSERT_EQ(shell_->screen(), ShellScreen::startupCheck);
    // While the startup check is shown, the command is answered but only remembered, and the
    // screen does not change.
    EXPECT_EQ(sendFromHost("trayCommand", "support"), MethodReply::success());
    EXPECT_EQ(shell_->screen(), ShellScreen::startupCheck);
    EXPECT_EQ(visibleLabel("progressText"),
              QStringLiteral("Проверяем обязательное обновление ORVEK Service..."));
    EXPECT_TRUE(shownPageTitle().isEmpty());

    runFirstFrame();
    // After the first frame, the work layout opens on the remembered page rather than on the
    // profile, and that page's navigation entry is selected.
    EXPECT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::work; }));
    EXPECT_TRUE(waitFor([this] { return shownPageTitle() == QStringLiteral("Удалённая помощь"); }));
    auto* entry = shell_->findChild<NavButton*>(navEntryName(ShellPage::remoteSupport));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isSelected());
}

TEST_F(ClientShellTest, EveryNavigationEntryOpensItsPage) {
    startWorking();
    const char* titles[] = {"Профиль клиента", "Сервисная заявка", "Удалённая помощь",
                            "О нас и контакты", "История заявок"};
    // The pages are clicked in the reverse of the enum's order, so every click moves away from the
    // page shown before it, starting from the profile.
    for (ShellPage page : {ShellPage::history, ShellPage::about, ShellPage::remoteSupport,
                           ShellPage::serviceRequest, ShellPage::profile}) {
        // titles is indexed by the ShellPage value, so its order must follow the enum: the profile
        // is 0 and the history is 4.
        const int index = static_cast<int>(page);
        auto* entry = shell_->findChild<NavButton*>(navEntryName(page));
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return shownPageTitle() == QString::fromUtf8(titles[index]); }))
            << index;
        EXPECT_EQ(shell_->selectedPage(), page);
    }
}

// What a screen reader says the control with the keyboard focus is.
QString focusedName() {
    // The name comes from the accessibility interface, so the check compares what a screen reader
    // announces rather than an object name.
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name)
                            : QStringLiteral("no focus");
}

TEST_F(ClientShellTest, APageChosenByKeysStartsAtItsFirstControl) {
    startWorking();
    shell_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell_.get()));
    // Shown first, the profile page has the focus already.
    EXPECT_EQ(focusedName(), QStringLiteral("Имя"));
    const struct {
        ShellPage page;
        Qt::Key key;
        const char* first;
    } cases[] = {
        {ShellPage::serviceRequest, Qt::Key_Space, "Адрес или геоданные"},
        {ShellPage::remoteSupport, Qt::Key_Return, "Получить удалённую помощь"},
        {ShellPage::about, Qt::Key_Space, "Заправка картриджей"},
        {ShellPage::history, Qt::Key_Return, "Обновить историю"},
        {ShellPage::profile, Qt::Key_Enter, "Имя"},
    };
    for (const auto& c : cases) {
        // Each case gives the navigation entry keyboard focus and activates it with Space, Return
        // or keypad Enter. The chosen page must then move the focus to its own first control.
        auto* entry = shell_->findChild<NavButton*>(navEntryName(c.page));
        ASSERT_NE(entry, nullptr);
        entry->setFocus(Qt::TabFocusReason);
        // Qt::Key_Enter is the keypad key, so it is sent with KeypadModifier, as a real keypad
        // press would be.
        QTest::keyClick(entry, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_TRUE(waitFor([&] { return shell_->selectedPage() == c.page; }));
        EXPECT_TRUE(waitFor([&] { return focusedName() == QString::fromUtf8(c.first); }))
            << c.first << ": " << focusedName().toStdString();
    }
}

TEST_F(ClientShellTest, TheStoredProfileFillsTheSideNavigation) {
    const struct {
        QByteArray stored;
        ClientProfile expected;
        const char* shownName;
    } rows[] = {
        {R"({"phone":"+77011234567","first_name":"Айгерим","last_name":"Садыкова","company":"ТОО Алтын"})",
         {"+77011234567", "Айгерим", "Садыкова", "ТОО Алтын"},
         "Айгерим Садыкова"},
        // Missing keys read as empty texts; stored values are not normalised.
        {R"({"company":"  ТОО Алтын ","phone":"8 701 123 45 67"})",
         {"8 701 123 45 67", "", "", "  ТОО Алтын "},
         ""},
    };
    // Trace of the second row: without first or last names the side navigation shows an empty
    // customer name, and the profile hint stays visible because that profile is not ready.
    for (const auto& row : rows) {
        writePrefs(row.stored);
        startWorking();
        EXPECT_TRUE(waitFor([&] { return shell_->profile() == row.expected; }));
        EXPECT_EQ(visibleLabel("customerName"), QString::fromUtf8(row.shownName));
        // The hint is shown exactly when the profile is not ready.
        EXPECT_EQ(visibleLabel("profileHint").isEmpty(), row.expected.isReady());
        // Only the shell is reset between rows. The next startWorking also replaces the services,
        // over the file this row wrote.
        shell_.reset();
    }
}

TEST_F(ClientShellTest, SavingNormalisesStoresAndShowsTheProfile) {
    startWorking();
    QSignalSpy changed(shell_.get(), &ClientShell::profileChanged);

    // Trace: "8 (701) 123-45-67" becomes "+77011234567", and spaces and the tab around the names
    // and the company are trimmed.
    QCoro::waitFor(
        shell_->saveProfile({"8 (701) 123-45-67", "  Айгерим ", "Садыкова\t", " ТОО Алтын "}));

    const ClientProfile saved{"+77011234567", "Айгерим", "Садыкова", "ТОО Алтын"};
    EXPECT_EQ(shell_->profile(), saved);
    // A single save emits profileChanged once.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(visibleLabel("customerName"), QStringLiteral("Айгерим Садыкова"));
    EXPECT_EQ(visibleLabel("customerPhone"), QStringLiteral("+77011234567"));

    // A fresh store on the same path shows that the save reached the file. Besides the phone, the
    // file holds a joined "name" key of first and last name.
    FilePreferenceStore reread(prefsPath());
    EXPECT_EQ(reread.getString("phone"), saved.phone);
    EXPECT_EQ(reread.getString("name"), QStringLiteral("Айгерим Садыкова"));
}

// A profile taken into use while the request page is open reaches the page:
// its summary shows it, and what was typed stays.
TEST_F(ClientShellTest, TheRequestPageTakesTheProfileTheShellTakesIntoUse) {
    startWorking();
    auto* entry = shell_->findChild<NavButton*>(navEntryName(ShellPage::serviceRequest));
    ASSERT_NE(entry, nullptr);
    // The request page is opened before the save, so the test shows that a page already on screen
    // takes the new profile.
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(waitFor([this] { return shownPageTitle() == QStringLiteral("Сервисная заявка"); }));
    EXPECT_TRUE(waitFor([this] {
        return shell_->findChild<QWidget*>(QStringLiteral("profileSummaryNotice")) != nullptr;
    }));
    auto* place = shell_->findChild<OrvekInput*>(QStringLiteral("requestPlace"));
    ASSERT_NE(place, nullptr);
    // This typed text must still be in requestPlace after the page takes the saved profile.
    place->setText(QStringLiteral("каб. 5"));

    // Only the save is awaited, so the summary labels may still be settling and are waited for
    // below.
    QCoro::waitFor(shell_->saveProfile({"+77011234567", "Айгерим", "Садыкова", "ТОО Алтын"}));
    // New labels show with the next turn of the event loop.
    EXPECT_TRUE(waitFor(
        [this] { return visibleLabel("summaryName") == QStringLiteral("Айгерим Садыкова"); }));
    EXPECT_EQ(visibleLabel("summaryPhone"), QStringLiteral("+77011234567"));
    EXPECT_EQ(shell_->findChild<OrvekInput*>(QStringLiteral("requestPlace"))->text(),
              QStringLiteral("каб. 5"));
}

TEST_F(ClientShellTest, AFailedSaveReachesTheCallerAndKeepsTheProfile) {
    // The profile matches the one written to the file, so the shell starts with it before the
    // failing save.
    const ClientProfile stored{"+77011234567", "Айгерим", "Садыкова", "ТОО Алтын"};
    writePrefs(
        R"({"phone":"+77011234567","first_name":"Айгерим","last_name":"Садыкова","company":"ТОО Алтын"})");
    startWorking();
    ASSERT_TRUE(waitFor([&] { return shell_->profile() == stored; }));
    // A file where the store's folder should be: every write fails.
    ASSERT_TRUE(QDir(dir_.filePath(QStringLiteral("prefs"))).removeRecursively());
    QFile blocker(dir_.filePath(QStringLiteral("prefs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy changed(shell_.get(), &ClientShell::profileChanged);

    QString message;
    try {
        // Rethrowing the captured failure lets the catch match ClientProfileStorageFailure and
        // read its text. Any other exception type escapes and fails the test.
        std::rethrow_exception(save(*shell_, {"+77770000000", "Пётр", "Ким", "ИП Ким"}));
    } catch (const ClientProfileStorageFailure& failure) {
        message = failure.message();
    }

    EXPECT_EQ(message,
              QStringLiteral("Не удалось сохранить профиль на этом компьютере. Проверьте доступ "
                             "ORVEK Service к папке профиля Windows и повторите."));
    // The failed save leaves the profile, the signal count and the side navigation as they were.
    EXPECT_EQ(shell_->profile(), stored);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(visibleLabel("customerName"), QStringLiteral("Айгерим Садыкова"));
}

TEST_F(ClientShellTest, AGoneShellNoLongerAnswersTheHost) {
    startWorking();
    shell_.reset();
    // Once the shell is gone, the app end of the channel still answers, but with notImplemented,
    // so no handler of the destroyed shell runs.
    EXPECT_EQ(sendFromHost("trayCommand", "request"), MethodReply::notImplemented());
}

// The profile page's fields, first name to phone; empty when it is not shown.
std::vector<QString> profileFields(QWidget& shell) {
    // The result is empty as soon as any field is missing or hidden, so a partly shown page never
    // compares equal to a full vector.
    std::vector<QString> texts;
    for (const char* name :
         {"profileFirstName", "profileLastName", "profileCompany", "profilePhone"}) {
        auto* input = shell.findChild<OrvekInput*>(QString::fromLatin1(name));
        if (input == nullptr || !input->isVisible()) {
            return {};
        }
        texts.push_back(input->text());
    }
    return texts;
}

void typeOver(QWidget& shell, const char* field, const QString& text) {
    // The field is found by object name, and its inner editor is typed over as the customer would
    // type.
    test::typeOver(shell.findChild<OrvekInput*>(QString::fromLatin1(field))->editor(), text);
}

TEST_F(ClientShellTest, TheProfilePageSavesIntoTheShell) {
    startWorking();
    // An empty profile shows the phone field prefilled with "+7 ".
    ASSERT_EQ(profileFields(*shell_), (std::vector<QString>{"", "", "", QStringLiteral("+7 ")}));
    typeOver(*shell_, "profileFirstName", QStringLiteral("Айгерим"));
    typeOver(*shell_, "profileLastName", QStringLiteral("Садыкова "));
    typeOver(*shell_, "profileCompany", QStringLiteral("ТОО Алтын"));
    typeOver(*shell_, "profilePhone", QStringLiteral("8 701 123 45 67"));
    QTest::mouseClick(shell_->findChild<OrvekPrimaryButton*>(QStringLiteral("profileSave")),
                      Qt::LeftButton);

    // Trace: the trailing space after the last name is trimmed, and "8 701 123 45 67" is stored as
    // "+77011234567".
    const ClientProfile saved{"+77011234567", "Айгерим", "Садыкова", "ТОО Алтын"};
    ASSERT_TRUE(waitFor([&] { return shell_->profile() == saved; }));
    ASSERT_TRUE(
        waitFor([&] { return visibleLabel("statusMessage").startsWith("Профиль сохранён"); }));
    EXPECT_EQ(visibleLabel("customerName"), QStringLiteral("Айгерим Садыкова"));
    // The fields start again from the saved profile.
    EXPECT_EQ(
        profileFields(*shell_),
        (std::vector<QString>{QStringLiteral("Айгерим"), QStringLiteral("Садыкова"),
                              QStringLiteral("ТОО Алтын"), QStringLiteral("+7 701 123 45 67")}));
    // After the save the button can be pressed again.
    EXPECT_TRUE(shell_->findChild<OrvekPrimaryButton*>(QStringLiteral("profileSave"))->isEnabled());
}

TEST_F(ClientShellTest, OnlyANewProfileReplacesWhatTheCustomerTyped) {
    writePrefs(
        R"({"phone":"+77011234567","first_name":"Айгерим","last_name":"Садыкова","company":"ТОО Алтын"})");
    // The held store keeps the stored profile from loading, so the work layout opens with empty
    // fields.
    startShell(/*holdProfileLoad=*/true);
    runFirstFrame();
    ASSERT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::work; }));
    ASSERT_EQ(profileFields(*shell_), (std::vector<QString>{"", "", "", QStringLiteral("+7 ")}));

    typeOver(*shell_, "profileFirstName", QStringLiteral("Пётр"));
    // The shell shows the same profile again: nothing is reset.
    QTest::mouseClick(shell_->findChild<NavButton*>(navEntryName(ShellPage::profile)),
                      Qt::LeftButton);
    // One turn of the loop gives any reset that the click causes a chance to happen before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(profileFields(*shell_),
              (std::vector<QString>{QStringLiteral("Пётр"), "", "", QStringLiteral("+7 ")}));

    // The stored profile arrives while the page is open.
    heldStore_->release();
    // The arriving profile differs from the shown one, so it replaces the typed first name.
    EXPECT_TRUE(waitFor([this] {
        return profileFields(*shell_) == std::vector<QString>{QStringLiteral("Айгерим"),
                                                              QStringLiteral("Садыкова"),
                                                              QStringLiteral("ТОО Алтын"),
                                                              QStringLiteral("+7 701 123 45 67")};
    }));
}

TEST_F(ClientShellTest, TheInfoPageOpensLinksThroughTheHostsLauncher) {
    startWorking();
    QTest::mouseClick(shell_->findChild<NavButton*>(navEntryName(ShellPage::about)),
                      Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shownPageTitle() == QStringLiteral("О нас и контакты"); }));
    // serviceTile3 opens the request origin with "/3" appended. The call and map buttons then open
    // the dial number and the map link from the settings, in the order they were clicked.
    auto* tile = shell_->findChild<ServiceTile*>(QStringLiteral("serviceTile3"));
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    QTest::mouseClick(shell_->findChild<QAbstractButton*>(QStringLiteral("callButton")),
                      Qt::LeftButton);
    QTest::mouseClick(shell_->findChild<QAbstractButton*>(QStringLiteral("mapButton")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return launcher_.launched.size() == 3; }));
    EXPECT_EQ(launcher_.launched,
              (std::vector<QUrl>{QUrl(server_.origin() + QStringLiteral("/3")),
                                 QUrl(QStringLiteral("tel:+77273550000")),
                                 QUrl(QStringLiteral("https://2gis.kz/almaty/search/ORVEK"))}));
    // The website was given with a trailing slash, yet joining "/service" gives a single slash.
    EXPECT_EQ(visibleLabel("contactWebsite"), website_.origin() + "/service");
}

// The remote-help page asks for the computer information; the shell opens
// it over the page, window-modal, with the stand-in PowerShell's description.
TEST_F(ClientShellTest, TheRemotePageOpensTheComputerInformationOverItself) {
    startWorking();
    // The entry is found by its object name; the title wait below confirms that it opens remote
    // help.
    QTest::mouseClick(shell_->findChild<NavButton*>(QStringLiteral("navEntry2")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shownPageTitle() == QStringLiteral("Удалённая помощь"); }));
    auto* page = shell_->findChild<RemoteSupportScreen*>();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("remoteComputerInfo")),
                      Qt::LeftButton);
    // The description arrives: its body is shown once every section is built.
    const auto shownBody = [&](const char* name) {
        auto* dialog = page->findChild<ComputerInfoDialog*>();
        auto* body =
            dialog != nullptr ? dialog->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
        return dialog != nullptr && dialog->isVisible() && body != nullptr && body->isVisible();
    };
    // The wait is longer than waitFor's because the whole description has to be built. On a
    // timeout, the message shows whether the failure body appeared instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownBody("contentBody"); }, 30000))
        << "failure shown: " << shownBody("failureBody");
    auto* dialog = page->findChild<ComputerInfoDialog*>();
    // Window-modal blocks only the shell's window, not the whole application.
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Rejecting closes the dialog so that teardown does not find it open.
    dialog->reject();
}

int sessionQueries(const test::StandInWindows& windows) {
    // Only the session query is launched with exactly five arguments, so those calls are the
    // session queries.
    int count = 0;
    for (const auto& call : windows.calls()) {
        count += call["arguments"].size() == 5;  // the session query has no wrapper
    }
    return count;
}

// The work layout never comes before the identity is there.
TEST_F(ClientShellTest, TheStartShowsTheCheckThenTheIdentityStepThenTheWork) {
    // A 700 ms delay on the session query keeps the identity step on screen long enough to be
    // observed.
    windows_.setBehaviour("powershell.exe.session", {{"delay_ms", 700}});
    startShell();
    // Before the first frame runs, only the startup check has been shown.
    EXPECT_EQ(screens_, std::vector<ShellScreen>{ShellScreen::startupCheck});
    runFirstFrame();
    ASSERT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::identityInProgress; }));
    EXPECT_EQ(visibleLabel("progressText"),
              QStringLiteral("Защищаем идентификатор этого компьютера..."));
    EXPECT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::work; }));
    EXPECT_EQ(screens_,
              (std::vector<ShellScreen>{ShellScreen::startupCheck, ShellScreen::identityInProgress,
                                        ShellScreen::work}));
}

TEST_F(ClientShellTest, AFailedIdentityOffersARetryThatAsksForTheSessionAgain) {
    // The session query exits with code 1, so the identity step fails.
    windows_.setBehaviour("powershell.exe.session", {{"exit_code", 1}});
    startShell();
    runFirstFrame();
    ASSERT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::identityFailed; }));
    EXPECT_EQ(visibleLabel("identityFailedTitle"), QStringLiteral("Безопасный запуск не завершён"));
    EXPECT_EQ(visibleLabel("identityError"),
              QStringLiteral(
                  "ORVEK Service не может безопасно создать идентификатор этого пользователя и "
                  "RDS-сеанса на данном компьютере. Проверьте доступ к папке LOCALAPPDATA, "
                  "разрешите запуск Windows PowerShell и работу DPAPI, затем нажмите «Повторить». "
                  "Если ошибка сохраняется, обратитесь к системному администратору."));
    auto* box = shell_->findChild<QWidget*>(QStringLiteral("centredBoxFrame"));
    ASSERT_NE(box, nullptr);
    // The failure box stays at most 680 pixels wide even in a 1280-pixel window.
    EXPECT_LE(box->width(), 680);
    auto* retry = shell_->findChild<QAbstractButton*>(QStringLiteral("identityRetry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Повторить"));
    // A keyboard user starts on the one thing the screen offers.
    EXPECT_EQ(shell_->focusWidget(), retry);
    // One session query so far; the retry must add exactly one more.
    EXPECT_EQ(sessionQueries(windows_), 1);

    // An empty behaviour object returns the session query to its default, successful run.
    windows_.setBehaviour("powershell.exe.session", nlohmann::json::object());
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::work; }));
    EXPECT_EQ(sessionQueries(windows_), 2);
    // The retry passes through the identity step again before the work layout.
    EXPECT_EQ(screens_,
              (std::vector<ShellScreen>{ShellScreen::startupCheck, ShellScreen::identityInProgress,
                                        ShellScreen::identityFailed,
                                        ShellScreen::identityInProgress, ShellScreen::work}));
}

// The registrations the server got once no background work is left.
std::vector<nlohmann::json> registrationsWhenDone(const test::LoopbackServer& server,
                                                  const TaskScope& tasks, std::size_t expected) {
    // The wait's result is not checked. On a timeout the bodies found so far are returned and the
    // caller's size assertion reports the gap. Also requiring that no task is running lets an
    // expectation of zero show that nothing was sent.
    waitFor([&] { return tasks.running() == 0 && server.requests().size() >= expected; });
    std::vector<nlohmann::json> bodies;
    for (const auto& request : server.requests()) {
        bodies.push_back(nlohmann::json::parse(request.body));
    }
    return bodies;
}

TEST_F(ClientShellTest, ACompanyOnlyProfileIsRegisteredOnceAtStartAndAfterEverySave) {
    // A profile with only a company still counts as not blank at startup.
    writePrefs(R"({"company": "ИП Касымов"})");
    startWorking();
    // The identity step starts one and the first push poll another; the
    // earlier profile load does not.
    auto bodies = registrationsWhenDone(server_, *tasks_, 2);
    ASSERT_EQ(bodies.size(), 2u);
    for (const auto& body : bodies) {
        EXPECT_EQ(body["company"], "ИП Касымов");
        EXPECT_EQ(body["phone"], "");
        EXPECT_EQ(body["name"], "");
    }

    EXPECT_EQ(save(*shell_, {"87011234567", " Алия ", "Ахметова", ""}), nullptr);
    bodies = registrationsWhenDone(server_, *tasks_, 3);
    ASSERT_EQ(bodies.size(), 3u) << "every save registers";
    EXPECT_EQ(bodies[2]["phone"], "+77011234567");
    EXPECT_EQ(bodies[2]["name"], "Алия Ахметова");

    EXPECT_EQ(save(*shell_, {}), nullptr);
    bodies = registrationsWhenDone(server_, *tasks_, 4);
    ASSERT_EQ(bodies.size(), 4u) << "a blank profile too";
    EXPECT_EQ(bodies[3]["company"], "");
}

TEST_F(ClientShellTest, ABlankProfileIsNotRegisteredAtStart) {
    // Values made only of spaces count as blank, so startup sends nothing.
    writePrefs(R"({"phone": " ", "first_name": "", "company": "  "})");
    startWorking();
    EXPECT_TRUE(registrationsWhenDone(server_, *tasks_, 0).empty());
}

TEST_F(ClientShellTest, AProfileLoadedAfterTheIdentityIsRegisteredByTheLoad) {
    writePrefs(R"({"phone": "+77011234567"})");
    startShell(/*holdProfileLoad=*/true);
    runFirstFrame();
    ASSERT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::work; }));
    // The identity finished while the profile load was still held, so there was no profile to
    // register then.
    EXPECT_TRUE(registrationsWhenDone(server_, *tasks_, 0).empty())
        << "no profile yet when the identity was ready";

    // Releasing the load lets the loaded profile register by itself, once.
    heldStore_->release();
    ASSERT_TRUE(waitFor([this] { return shell_->profile().phone == "+77011234567"; }));
    const auto bodies = registrationsWhenDone(server_, *tasks_, 1);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["phone"], "+77011234567");
}

// What the customer's own check found is told in a transient message; a
// check without the customer says nothing.
TEST_F(ClientShellTest, AManualCheckTellsWhatItFound) {
    const struct {
        int status;
        const char* body;
        const char* shown;
    } rows[] = {
        {200, R"({"build": "29"})", "Установлена актуальная версия 1.0.28 (29)."},
        {503, "{}", "Не удалось проверить обновление. Проверьте интернет и повторите."},
        {200, "[]", "Не удалось проверить обновление. Проверьте интернет и повторите."},
        // A newer build whose manifest breaks the rules before any signature.
        {200, R"({"build": 30, "version": "1.0.30"})",
         "Сервер вернул некорректные данные обновления. Обновление остановлено."},
    };
    startWorking();
    for (const auto& row : rows) {
        versionStatus_ = row.status;
        versionBody_ = row.body;
        auto* button = shell_->findChild<QAbstractButton*>(QStringLiteral("updateCheckButton"));
        ASSERT_NE(button, nullptr);
        // Each row waits until the button is enabled again, so one check has ended before the next
        // begins.
        ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] {
            return visibleLabel("snackBar") == QString::fromUtf8(row.shown);
        })) << row.body
            << " -> " << visibleLabel("snackBar").toStdString();
        // None of these results leaves the work layout.
        EXPECT_EQ(shell_->screen(), ShellScreen::work);
    }
}

// A release signed with the key the shell trusts, found by the startup check:
// the gate takes the window, the host is asked for one balloon, and the
// gate's button drives the update controller, whose launcher refuses a
// client that does not run from its installed place.
TEST_F(ClientShellTest, ASignedReleaseBringsTheGateTheBalloonAndTheInstallButton) {
    // A fresh 3072-bit RSA key is made on each run. Its modulus and exponent go into the trusted
    // XML key as base64 of their big-endian bytes.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(3072), &EVP_PKEY_free);
    const auto number = [&key](const char* name) {
        BIGNUM* value = nullptr;
        EVP_PKEY_get_bn_param(key.get(), name, &value);
        QByteArray bytes(BN_num_bytes(value), '\0');
        BN_bn2bin(value, reinterpret_cast<unsigned char*>(bytes.data()));
        BN_free(value);
        return QString::fromLatin1(bytes.toBase64());
    };
    releaseKeyXml_ = QStringLiteral(
                         "<RSAKeyValue><Modulus>%1</Modulus><Exponent>%2</Exponent>"
                         "</RSAKeyValue>")
                         .arg(number(OSSL_PKEY_PARAM_RSA_N), number(OSSL_PKEY_PARAM_RSA_E));
    const QString installer = website_.origin() + "/downloads/ORVEK_Service_Setup.exe";
    // The manifest is read once as it stands, so that signedPayload gives the exact bytes to sign.
    // The signature field is then replaced with the real one.
    nlohmann::json reply{{"version", "1.0.31"},
                         {"build", 32},
                         {"download_url", installer.toStdString()},
                         {"sha256", std::string(64, 'A')},
                         {"size_bytes", 1048576},
                         {"automatic_update", true},
                         {"required", false},
                         {"release_signature", "QUFBQQ=="}};
    // Dereferencing assumes readUpdateManifest accepts this manifest and the installer URL.
    const QByteArray payload = signedPayload(*readUpdateManifest(reply, installer));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    size_t size = 0;
    // The first EVP_DigestSign call, with a null buffer, only gives the signature size; the second
    // call writes the signature.
    EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get());
    EVP_DigestSign(context.get(), nullptr, &size,
                   reinterpret_cast<const unsigned char*>(payload.constData()), payload.size());
    QByteArray signature(static_cast<qsizetype>(size), '\0');
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(payload.constData()), payload.size());
    reply["release_signature"] = signature.toBase64().toStdString();
    versionBody_ = reply.dump();

    startShell();
    runFirstFrame();
    // Although the manifest says required is false, the newer signed build makes the startup check
    // show the gate.
    ASSERT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::requiredUpdate; }));
    ASSERT_TRUE(waitFor([this] {
        // The host is asked for exactly one balloon, even though the check runs on a poll.
        return std::count(hostCalls_.begin(), hostCalls_.end(), "showUpdateNotification") == 1;
    }));
    auto* button = shell_->findChild<QAbstractButton*>(QStringLiteral("updateActionButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Обновить"));
    EXPECT_EQ(shell_->focusWidget(), button) << "the gate starts at its one action";
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(waitFor([this] {
        return visibleLabel("updateProgressText") ==
               QStringLiteral("Проверка компонентов обновления не пройдена. Обратитесь в ORVEK.");
    })) << visibleLabel("updateProgressText").toStdString();
    // The installer's launcher refuses a client that does not run from its installed place, and
    // after that refusal the button stays disabled.
    EXPECT_FALSE(button->isEnabled()) << "no retry after an untrusted helper";
}

// The history page loads for the profile the shell has and again for every
// profile it takes into use.
TEST_F(ClientShellTest, TheHistoryPageFollowsTheShellsProfile) {
    writePrefs(
        R"({"phone":"+77011234567","first_name":"Айгерим","last_name":"Садыкова","company":"ТОО Алтын"})");
    startShell(/*holdProfileLoad=*/true);
    runFirstFrame();
    ASSERT_TRUE(waitFor([this] { return shell_->screen() == ShellScreen::work; }));
    QTest::mouseClick(shell_->findChild<NavButton*>(navEntryName(ShellPage::history)),
                      Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shownPageTitle() == QStringLiteral("История заявок"); }));
    auto* status = shell_->findChild<StatusBox*>(QStringLiteral("historyStatus"));
    ASSERT_NE(status, nullptr);
    // With the profile load held, the shell has no phone yet, so the page asks for the profile
    // instead of loading.
    EXPECT_EQ(status->message(), QStringLiteral("Заполните профиль, чтобы видеть историю заявок."));

    const auto historyTargets = [this] {
        // Only GET requests are history loads; the POST requests are registrations.
        std::vector<std::string> targets;
        for (const auto& request : server_.requests()) {
            if (request.method == "GET") {
                targets.push_back(request.target);
            }
        }
        return targets;
    };
    heldStore_->release();
    ASSERT_TRUE(waitFor([&] { return visibleLabel("historyCardNumber") == QStringLiteral("№5"); }));
    EXPECT_FALSE(status->isVisible());
    // The phone is percent-encoded, so "+" travels as %2B.
    EXPECT_EQ(historyTargets(),
              std::vector<std::string>{"/api/requests/history?phone=%2B77011234567"});

    // The save turns "87017654321" into "+77017654321", and the page loads the history again for
    // that number.
    EXPECT_EQ(save(*shell_, {"87017654321", "Айгерим", "Садыкова", "ТОО Алтын"}), nullptr);
    ASSERT_TRUE(waitFor([&] { return historyTargets().size() == 2; }));
    EXPECT_EQ(historyTargets().back(), "/api/requests/history?phone=%2B77017654321");
    // Waiting for the background tasks lets the second load end before teardown stops the
    // services.
    EXPECT_TRUE(waitFor([&] { return tasks_->running() == 0; }));
}

// Only a development build can take shorter polls from its environment, and
// never longer ones than the product's.
#if ORVEK_DEVELOPMENT
TEST(DevelopmentPolls, WholeMillisecondsUpToTheProductsIntervalShortenThePolls) {
    using std::chrono::milliseconds;
    const ClientShellTimings product;
    // Trace: 100 and 1800000 are accepted, while 99 and 1800001 fall outside and leave the
    // product's values. Negative, empty, unit-suffixed and exponent forms are refused too, but
    // surrounding spaces are allowed.
    const struct {
        std::optional<QByteArray> push, update;
        milliseconds expectedPush, expectedUpdate;
    } cases[] = {
        {std::nullopt, std::nullopt, product.pushPollInterval, product.updatePollInterval},
        {"2000", " 5000 ", milliseconds(2000), milliseconds(5000)},
        {"100", "1800000", milliseconds(100), milliseconds(1'800'000)},
        {"99", "1800001", product.pushPollInterval, product.updatePollInterval},
        {"-5", "", product.pushPollInterval, product.updatePollInterval},
        {"2s", "1e4", product.pushPollInterval, product.updatePollInterval},
    };
    for (const auto& c : cases) {
        // Each case is traced by its push value, with "unset" for nullopt.
        SCOPED_TRACE(c.push.value_or("unset").constData());
        // The variables are set or cleared for this iteration only; nullopt leaves a variable
        // unset.
        const test::ScopedVariable push("ORVEK_DEV_PUSH_POLL_MS", c.push);
        const test::ScopedVariable update("ORVEK_DEV_UPDATE_POLL_MS", c.update);
        const ClientShellTimings timings = withDevelopmentPolls(product, QtEnvironment());
        EXPECT_EQ(timings.pushPollInterval, c.expectedPush);
        EXPECT_EQ(timings.updatePollInterval, c.expectedUpdate);
        // How long a push message stays shown is never taken from the environment.
        EXPECT_EQ(timings.pushMessageShownFor, product.pushMessageShownFor);
        // buildTimings must read the same variables, so the program itself runs with what the test
        // expects.
        EXPECT_EQ(buildTimings(QtEnvironment()).pushPollInterval, c.expectedPush)
            << "what the program runs with";
    }
}
#endif

}  // namespace
}  // namespace orvek
