/*
 * Tests the service request page as the shell builds it, with the real registration, backend, HTTP
 * client and reverse geocoder all pointed at a loopback server. The server's replies come from
 * Reply slots that each test sets. The fixture passes the scripted location, file chooser and
 * window channel to the page through its facilities and opens a fresh page for each case. It
 * drives the page the way a customer would: typing, attaching through the chooser, clicking, then
 * waiting in settle() until no task runs and the submit button is no longer busy. Tests compare
 * the status text, what is left of the form, the chips, the outbox, and what the server or a raw
 * recorder received. Server handlers read the Reply slots on another thread, so the slots are read
 * and written only under mutex_.
 */
#include "requests/ui/service_request_screen.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <condition_variable>
#include <mutex>

#include "controls/orvek_input.h"
#include "controls/orvek_outline_button.h"
#include "controls/orvek_primary_button.h"
#include "controls/status_box.h"
#include "customer_typing.h"
#include "hidden_on_purpose.h"
#include "identity/app_client_registration.h"
#include "markup_probe.h"
#include "network_faults.h"
#include "platform/qt/qt_screen_grab.h"
#include "raw_request_recorder.h"
#include "request_test_support.h"
#include "requests/desktop_screenshot.h"
#include "requests/outbox_store.h"
#include "requests/reverse_geocoder.h"
#include "scoped_variable.h"
#include "service_fixture.h"
#include "test_files.h"

namespace orvek {
namespace {

using namespace std::chrono_literals;

// Every field of this profile is filled, so it passes isReady. One outcome case blanks the company
// to make the profile fail.
const ClientProfile kProfile{"+77011234567", "Алия", "Ахметова", "ТОО Ромашка"};

// The one message the page shows for many different failures once it has started sending:
// unreadable replies, a reply that never comes, a file that vanished or changed, and replies
// spoiled on the network.
const QString kUnavailable = QStringLiteral("Сервис заявок временно недоступен.");
const QString kLocationFailed =
    QStringLiteral("Не удалось получить геоданные на этом компьютере. Укажите адрес вручную.");
const QString kLocationOff =
    QStringLiteral("Включите службу геолокации Windows и попробуйте еще раз.");
const QString kLocationRefused =
    QStringLiteral("Windows не дал приложению доступ к геоданным. Можно указать адрес вручную.");
const QString kLocationAdded = QStringLiteral("Геоданные добавлены в адрес.");
// The registration's own message for the server's 429.
const QString kRegistrationRefused =
    QStringLiteral("Слишком много попыток регистрации. Подождите немного и повторите.");

// The text the ORVEK button puts into the address field; the accessibility test waits for exactly
// this string.
const QString kShopAddress = QStringLiteral("г. Алматы, ул. Жибек Жолы, 50");
// The GPS cases expect this base followed by longitude, a comma and latitude.
const QString kMapBase = QStringLiteral("https://2gis.kz/geo/");

// The path as the application holds it: Windows form.
QString windowsPath(QString path) {
    // The chooser must hand the page paths in the form it holds them in, so forward slashes become
    // backslashes; for example /tmp/x/photo.jpg becomes \tmp\x\photo.jpg.
    return path.replace(u'/', u'\\');
}

// One scripted answer for one route. A handler copies it on each request, so a test can change it
// between submissions without restarting the server.
struct Reply {
    int status = 200;
    // An empty JSON object with status 200 counts as a success that names no request number.
    std::string body = "{}";
    // Answers only when the server goes.
    bool held = false;
    // Spoils the reply on the way.
    std::optional<test::NetworkFault> fault = std::nullopt;
};

// The page as the shell makes it, on the real registration, backend, HTTP
// client and reverse lookup, against a loopback server; the location and
// the file picker answer as each test sets them up.
class ServiceRequestScreenTest : public test::ServiceFixture {
protected:
    // Handlers are registered before startServer so that they are already in place for the first
    // request the page makes.
    void SetUp() override {
        ServiceFixture::SetUp();
        ASSERT_TRUE(files_.isValid());
        answerWith("POST", "/api/app/register", &registerReply_);
        answerWith("POST", "/api/requests/service", &requestReply_);
        answerWith("GET", "/reverse", &lookupReply_);
        ServiceEndpoints endpoints;
        // The service request gets 1.5 s, so a held reply ends the submission quickly while a
        // normal reply fits easily.
        endpoints.serviceRequest.timeLimit = 1500ms;
        startServer(endpoints);
        use(backend());
        // The lookup gets 1 s, so a held lookup fails well within settle's 10 s wait.
        geocoder_ = std::make_unique<ReverseGeocoder>(http_, server_.origin() + "/", 1000ms);
        // Built after geocoder_, because the facilities take the geocoder by dereferencing that
        // pointer.
        facilities_ = std::make_unique<ServiceRequestFacilities>(ServiceRequestFacilities{
            location_, chooser_, *geocoder_, screenshots_, outbox_, kShopAddress, kMapBase});
    }

    void TearDown() override {
        // The page is destroyed first, while the backend, registration and facilities it was given
        // still exist.
        screen_.reset();
        ServiceFixture::TearDown();
    }

    void answerWith(const std::string& method, const std::string& path, Reply* reply) {
        server_.on(method, path,
                   [this, reply, hold = server_.hold()](const httplib::Request& request,
                                                        httplib::Response& response) {
                       // The handler copies the reply under the lock and then acts only on the
                       // copy. A set() from the test thread therefore never overlaps a read on the
                       // server thread, and one request never sees half of an old reply and half
                       // of a new one.
                       Reply now;
                       {
                           const std::lock_guard lock(mutex_);
                           now = *reply;
                       }
                       if (now.held) {
                           // The connection stays open with no answer, so only the client's own
                           // time limit ends the wait.
                           hold(request, response);
                           return;
                       }
                       if (now.fault) {
                           // The status is not used on this path: the fault decides what the
                           // client receives, with the prepared body.
                           test::answerWithFault(response, *now.fault, now.body, 3s);
                           return;
                       }
                       response.status = now.status;
                       response.set_content(now.body, "application/json");
                   });
    }

    // Takes the same lock the handlers read under.
    void set(Reply& reply, Reply value) {
        const std::lock_guard lock(mutex_);
        reply = std::move(value);
    }

    // The page's calls go to this backend from now on.
    void use(ServiceBackend& backend) {
        // A new registration is built around the given backend, so registering and submitting both
        // reach the same server.
        registration_ = std::make_unique<AppClientRegistration>(
            AppClientRegistration::Services{backend, identity_, preferences_, environment_,
                                            []() -> QCoro::Task<QString> { co_return QString(); }});
        pageBackend_ = &backend;
    }

    // Replaces any page that is already open and points the window channel at the new page, so
    // hiding and showing for a screenshot act on this page's window.
    void open(const ClientProfile& profile = kProfile) {
        screen_ = std::make_unique<ServiceRequestScreen>(
            profile,
            ServiceRequestScreen::Services{*pageBackend_, *registration_, tasks_, *facilities_});
        screen_->resize(1000, 1400);
        screen_->show();
        // window_.widget is a QPointer, so it becomes null when the page is destroyed and the
        // channel then answers not-implemented.
        window_.widget = screen_.get();
    }

    template <typename Widget = QWidget>
    Widget* find(const char* name) const {
        // When no child has the name, the EXPECT records the missing name before any caller uses
        // the null result.
        auto* widget = screen_->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString text(const char* input) const { return find<OrvekInput>(input)->text(); }

    void type(const char* input, const QString& text) {
        test::typeOver(find<OrvekInput>(input)->editor(), text);
    }

    void click(const char* name) { QTest::mouseClick(find(name), Qt::LeftButton); }

    // The defaults are the values the outcome test expects to find in the form afterwards.
    void fill(const QString& address = QStringLiteral("ул. Абая 10"),
              const QString& place = QStringLiteral("каб. 5"),
              const QString& problem = QStringLiteral("Не печатает принтер")) {
        type("requestAddress", address);
        type("requestPlace", place);
        type("requestProblem", problem);
    }

    // A real file in its own folder; its path in Windows form.
    QString makeFile(const QString& relative, const QByteArray& bytes) {
        const QString path = files_.filePath(relative);
        test::writeFile(path, bytes);
        return windowsPath(path);
    }

    // Queues one chooser answer, presses the add-files button and waits until exactly that many
    // chips have been added. For example, 1 chip before and two paths means waiting for 3.
    void attach(const QStringList& paths) {
        const qsizetype before = chips().size();
        chooser_.answers.push_back(paths);
        click("requestAddFiles");
        EXPECT_TRUE(QTest::qWaitFor([&] { return chips().size() == before + paths.size(); }));
    }

    // The shown chips' file names, in order; a removed chip may wait hidden
    // for its deletion.
    QStringList chips() const {
        QStringList names;
        for (auto* name : screen_->findChildren<QLabel*>(QStringLiteral("attachmentChipName"))) {
            if (!test::hiddenOnPurpose(name, screen_.get())) {
                names << name->accessibleName();
            }
        }
        return names;
    }

    // The shown chips' remove buttons, in order.
    QList<QToolButton*> removers() const {
        QList<QToolButton*> shown;
        for (auto* remove :
             screen_->findChildren<QToolButton*>(QStringLiteral("attachmentChipRemove"))) {
            if (!test::hiddenOnPurpose(remove, screen_.get())) {
                shown.append(remove);
            }
        }
        return shown;
    }

    // Gives an empty string while the status box is hidden, so a stale message on a hidden box
    // never matches.
    QString status() const {
        auto* box = find<StatusBox>("requestStatus");
        return box->isVisible() ? box->message() : QString();
    }
    bool statusIsSuccess() const { return find<StatusBox>("requestStatus")->isSuccess(); }

    // Both conditions are needed: the tasks can be finished while the button is still showing
    // busy, and the button is idle during GPS and screenshot work. The wait stops after 10 s.
    bool settle() {
        return QTest::qWaitFor(
            [this] {
                return tasks_.running() == 0 &&
                       !find<OrvekPrimaryButton>("requestSubmit")->isBusy();
            },
            10000);
    }

    // Matches by prefix, so "/reverse" finds lookups whatever their query string. Comparing counts
    // before and after an action isolates that action's requests, because the log keeps growing.
    std::vector<test::LoopbackServer::Request> sent(const std::string& prefix) const {
        std::vector<test::LoopbackServer::Request> found;
        for (auto& request : server_.requests()) {
            if (request.target.starts_with(prefix)) {
                found.push_back(request);
            }
        }
        return found;
    }

    QTemporaryDir files_;
    std::mutex mutex_;
    // Registration succeeds by default. Lookups fail with 500 by default, so GPS falls back to
    // plain coordinates unless a case sets a reply.
    Reply registerReply_{200, R"({"ok": true})"};
    Reply requestReply_;
    Reply lookupReply_{500, "{}"};
    test::ScriptedLocation location_;
    test::ScriptedFileChooser chooser_;
    test::WidgetWindowChannel window_;
    QtScreenGrab grab_;
    // Screenshots go through the scripted window channel, so a test can refuse the hide and read
    // the calls made.
    DesktopScreenshot screenshots_{{window_, grab_, environment_}};
    std::unique_ptr<ReverseGeocoder> geocoder_;
    // Room for one file of 4 bytes.
    OutboxStore outbox_{environment_, {.maxFileBytes = 4}};
    std::unique_ptr<ServiceRequestFacilities> facilities_;
    // Set by use(), and open() dereferences it, so use() must run before any open(); SetUp does
    // this.
    ServiceBackend* pageBackend_ = nullptr;
    std::unique_ptr<AppClientRegistration> registration_;
    std::unique_ptr<ServiceRequestScreen> screen_;
};

// Every outcome of a submission, from a filled form with one file: what the
// customer reads and what is left of the form.
TEST_F(ServiceRequestScreenTest, EveryOutcomeShowsItsMessageAndKeepsOrClearsTheForm) {
    // The defaults describe a valid form and a ready profile, so in most cases the reply alone
    // decides the outcome.
    struct Case {
        const char* what;
        Reply reply;
        QString message;
        bool success = false;
        int registerStatus = 200;
        ClientProfile profile = kProfile;
        QString address = QStringLiteral("ул. Абая 10");
        bool fileGone = false;
    };
    // A company made only of blanks makes the profile not ready, so the page stops before
    // registering.
    ClientProfile noCompany = kProfile;
    noCompany.company = QStringLiteral("   ");
    // The message for a success whose reply names no request number: an empty object or a null id.
    const QString created = QStringLiteral("Заявка отправлена. Номер: создана.");
    // An id of 4 MiB is shown as its first 63 characters plus an ellipsis, and an object id as
    // compact JSON. In "file gone" the server would answer 201, but the file is deleted after it
    // was attached, so nothing reaches the server and the page shows its failure message.
    const std::vector<Case> cases = {
        {"profile incomplete", {}, "Сначала заполните профиль клиента.", false, 200, noCompany},
        {"address of blanks",
         {},
         "Заполните адрес и описание проблемы.",
         false,
         200,
         kProfile,
         "   "},
        {"registration refused", {}, kRegistrationRefused, false, 429},
        {"not found", {404, R"({"request_id": 1})"}, "Не удалось отправить заявку: 404"},
        {"server error", {500, "oops"}, "Не удалось отправить заявку: 500"},
        {"not json", {200, "<html>ok</html>"}, kUnavailable},
        {"array", {200, "[1542]"}, kUnavailable},
        {"cut short", {200, R"({"request_id": 15)"}, kUnavailable},
        {"not utf-8", {200, "{\"request_id\": \"\xff\"}"}, kUnavailable},
        {"no answer in time", {200, "{}", true}, kUnavailable},
        {"file gone",
         {201, R"({"request_id": 1})"},
         kUnavailable,
         false,
         200,
         kProfile,
         QStringLiteral("ул. Абая 10"),
         true},
        {"number", {201, R"({"request_id": 1542})"}, "Заявка отправлена. Номер: 1542.", true},
        {"empty object", {200, "{}"}, created, true},
        {"null number", {200, R"({"request_id": null})"}, created, true},
        {"text number",
         {200, R"({"request_id": "A-17"})"},
         "Заявка отправлена. Номер: A-17.",
         true},
        {"number of megabytes",
         {200, R"({"request_id": ")" + std::string(4 << 20, '7') + R"("})"},
         "Заявка отправлена. Номер: " + QString(63, u'7') + "….",
         true},
        {"object number",
         {200, R"({"request_id": {"n": 7}})"},
         R"(Заявка отправлена. Номер: {"n":7}.)",
         true},
    };
    // Each case opens a fresh page and uses a folder named after the case, so files from different
    // cases never share a path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(registerReply_, {c.registerStatus, R"({"ok": true})"});
        set(requestReply_, c.reply);
        // A 4-byte file, which matches the outbox's 4-byte room.
        const QString file = makeFile(QString::fromLatin1(c.what) + "/photo.jpg", "jpeg");
        open(c.profile);
        fill(c.address);
        attach({file});
        // The file disappears after its chip exists, so the page fails while reading it, before
        // the request is sent.
        if (c.fileGone) {
            ASSERT_TRUE(QFile::remove(files_.filePath(QString::fromLatin1(c.what) + "/photo.jpg")));
        }
        const std::size_t sentBefore = sent("/api/requests/service").size();

        click("requestSubmit");
        // Only a ready profile and an address that is not blank let the click start work, and the
        // button's busy state right after the click shows this. Example: "   ".trimmed() is empty,
        // so validates is false and the button never turns busy.
        const bool validates = c.profile.isReady() && !c.address.trimmed().isEmpty();
        EXPECT_EQ(find<OrvekPrimaryButton>("requestSubmit")->isBusy(), validates);
        ASSERT_TRUE(settle());
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(statusIsSuccess(), c.success);
        EXPECT_EQ(text("requestAddress"), c.address) << "the address always stays";
        EXPECT_EQ(text("requestPlace"), QStringLiteral("каб. 5"));
        // Success clears only the problem text and the chips; the address and the place stay for
        // the next request.
        EXPECT_EQ(text("requestProblem"),
                  c.success ? QString() : QStringLiteral("Не печатает принтер"));
        EXPECT_EQ(chips(), c.success ? QStringList() : QStringList{"photo.jpg"});
        // Example: "registration refused" passes validation, but registration gets 429, so the
        // count of service requests stays the same.
        const bool reachesServer = validates && c.registerStatus == 200 && !c.fileGone;
        EXPECT_EQ(sent("/api/requests/service").size(), sentBefore + (reachesServer ? 1 : 0));
        EXPECT_TRUE(find<OrvekPrimaryButton>("requestSubmit")->isEnabled());
        // Destroying the page lets the next case start from an empty form with no chips.
        screen_.reset();
    }
}

// The form exactly as it goes on the wire, boundary aside: the seven fields
// in order, then each file under "attachments" with its name and bytes.
TEST_F(ServiceRequestScreenTest, TheFormGoesOutFieldByFieldThenFileByFile) {
    // The raw recorder keeps the exact bytes, so the whole multipart body can be compared rather
    // than the parsed parts.
    test::RawRequestRecorder wire;
    ASSERT_TRUE(wire.start());
    // What the registration needs; the request's answer names no number.
    wire.setAnswer(R"({"ok": true})");
    Settings settings;
    settings.requestOrigin = wire.origin();
    // A backend aimed at the recorder. Passing it to use() gives the page a registration that
    // talks to the recorder as well.
    ServiceBackend wireBackend(http_, identity_, settings);
    use(wireBackend);
    // The first file holds a NUL byte, so the body must carry binary bytes unchanged. Both files
    // are named report.pdf, so each must still get its own part.
    const QString first = makeFile("first/report.pdf", QByteArray("%PDF\x00\x01", 6));
    const QString second = makeFile("second/report.pdf", "second copy");

    // Every expected part uses the placeholder BOUNDARY, because the real boundary is only known
    // from the request's header.
    const auto field = [](const char* name, const QByteArray& value) {
        return "--BOUNDARY\r\nContent-Disposition: form-data; name=\"" + QByteArray(name) +
               "\"\r\n\r\n" + value + "\r\n";
    };
    const auto file = [](const QByteArray& bytes) {
        return "--BOUNDARY\r\nContent-Disposition: form-data; name=\"attachments\"; "
               "filename=\"report.pdf\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
               bytes + "\r\n";
    };
    // The expected values are trimmed, while the test types the address, the place and the problem
    // with padding around them.
    const auto fields = [&](const QByteArray& place) {
        return field("name", "Алия Ахметова") + field("company", "ТОО Ромашка") +
               field("phone", "+77011234567") + field("address", "ул. Абая 10") +
               field("service_place", place) + field("problem", "Не печатает") +
               field("source", "Windows");
    };
    struct Case {
        const char* what;
        QStringList files;
        QString place;
        QByteArray body;
    };
    // With no files and no place, the place still goes as an empty field and the body ends right
    // after the seven fields with the closing delimiter.
    const std::vector<Case> cases = {
        {"no files, no place", {}, "", fields("") + "--BOUNDARY--\r\n"},
        {"two files of one name",
         {first, second},
         "  каб. 5 ",
         fields("каб. 5") + file(QByteArray("%PDF\x00\x01", 6)) + file("second copy") +
             "--BOUNDARY--\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        fill(QStringLiteral("  ул. Абая 10  "), c.place, QStringLiteral(" Не печатает  "));
        if (!c.files.isEmpty()) {
            attach(c.files);
        }
        // A chip shows only the file name, so two paths with one name give two equal chips.
        EXPECT_EQ(chips(), QStringList(c.files.size(), QStringLiteral("report.pdf")));
        click("requestSubmit");
        ASSERT_TRUE(settle());
        EXPECT_EQ(status(), QStringLiteral("Заявка отправлена. Номер: создана."));

        const test::RawRequestRecorder::Request& form = wire.requests().back();
        ASSERT_TRUE(form.head.startsWith("POST /api/requests/service HTTP/1.1\r\n"));
        // The boundary is read from the header and then replaced in the body, which makes the body
        // comparable from run to run.
        const QRegularExpressionMatch boundary =
            QRegularExpression("\r\nContent-Type: multipart/form-data; boundary=([-0-9A-Za-z]+)")
                .match(QString::fromLatin1(form.head));
        ASSERT_TRUE(boundary.hasMatch());
        EXPECT_TRUE(form.head.contains("\r\nX-Client-Token: "));
        QByteArray body = form.body;
        // replace() changes body in place, which is why the recorded body is copied first.
        EXPECT_EQ(body.replace(boundary.captured(1).toLatin1(), "BOUNDARY"), c.body);
        screen_.reset();
    }
}

// Chips follow picks, not paths: one path picked twice gives two chips, removing one leaves the
// other, and the request carries the remaining files in chip order.
TEST_F(ServiceRequestScreenTest, TheSameFileTwiceGivesTwoChipsAndEachChipRemovesItsOwn) {
    const QString photo = makeFile("photos/photo.jpg", "one");
    const QString scan = makeFile("scans/scan.png", "two");
    open();
    fill();
    attach({photo});
    attach({scan, photo});
    EXPECT_EQ(chips(), (QStringList{"photo.jpg", "scan.png", "photo.jpg"}));
    // Each pick passes the same filter label to the chooser.
    EXPECT_EQ(chooser_.labels, (std::vector<QString>{"Файлы", "Файлы"}));
    // A cancelled pick changes nothing.
    click("requestAddFiles");
    ASSERT_TRUE(settle());
    EXPECT_EQ(chips().size(), qsizetype{3});

    // The first chip goes, the other photo.jpg stays.
    const QList<QToolButton*> shownRemovers = removers();
    ASSERT_EQ(shownRemovers.size(), 3);
    EXPECT_EQ(shownRemovers[0]->accessibleName(), QStringLiteral("Удалить"));
    // The QPointer shows whether the button object has been deleted yet, without touching a
    // dangling pointer.
    const QPointer<QToolButton> pressed = shownRemovers[0];
    QTest::mouseClick(pressed, Qt::LeftButton);
    EXPECT_EQ(chips(), (QStringList{"scan.png", "photo.jpg"}));
    // Its chip goes once the click is over, not inside it.
    ASSERT_FALSE(pressed.isNull());
    EXPECT_TRUE(test::hiddenOnPurpose(pressed, screen_.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.isNull(); }));

    set(requestReply_, {201, R"({"request_id": 7})"});
    click("requestSubmit");
    ASSERT_TRUE(settle());
    const auto requests = sent("/api/requests/service");
    ASSERT_EQ(requests.size(), 1u);
    std::vector<std::string> files;
    // Only attachment parts are kept. After the first photo.jpg is removed they read scan.png,
    // then photo.jpg with its own bytes "one".
    for (const auto& part : requests[0].parts) {
        if (part.name == "attachments") {
            files.push_back(part.filename + ":" + part.content);
        }
    }
    EXPECT_EQ(files, (std::vector<std::string>{"scan.png:two", "photo.jpg:one"}));
}

// A screenshot that cannot be taken or kept says so and leaves the form as
// it was, the window back; a removed screenshot chip takes its file along,
// a picked file's chip never does.
TEST_F(ServiceRequestScreenTest, ScreenshotFailuresKeepTheFormAndARemovedChipTakesItsFile) {
    // A second folder holds a plain file; used as TMP, that file cannot hold the screenshot
    // folder.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    test::writeFile(temp.filePath("not-a-folder"), "x");
    const QString photo = makeFile("photo.jpg", "jpeg");
    open();
    const QString named = QStringLiteral("Сделать снимок экрана и приложить к заявке");
    EXPECT_EQ(find("requestScreenshot")->accessibleName(), named);
    EXPECT_EQ(find("requestScreenshot")->toolTip(), named);
    fill();
    attach({photo});
    const auto shoot = [&] {
        window_.calls.clear();
        click("requestScreenshot");
        return settle();
    };
    {
        // TMP names a file, so the page cannot prepare a place to save the picture. It says so
        // without asking the window to hide.
        const test::ScopedVariable tmp("TMP", windowsPath(temp.filePath("not-a-folder")).toUtf8());
        ASSERT_TRUE(shoot());
        EXPECT_EQ(status(), QStringLiteral("Не удалось сохранить снимок экрана: временная папка "
                                           "Windows недоступна для записи."));
        EXPECT_TRUE(window_.calls.empty()) << "the window stays when nothing could be kept";
    }
    const test::ScopedVariable tmp("TMP", windowsPath(temp.path()).toUtf8());
    // The channel refuses to hide the window. The page still asks to show it again, reports the
    // failure and leaves the chips and text as they were.
    window_.refuseHide = true;
    ASSERT_TRUE(shoot());
    EXPECT_EQ(status(), QStringLiteral("Не удалось сделать снимок экрана."));
    EXPECT_FALSE(statusIsSuccess());
    EXPECT_EQ(window_.calls, (std::vector<QString>{"hideMainWindow", "showMainWindow"}));
    EXPECT_TRUE(screen_->isVisible());
    EXPECT_EQ(chips(), QStringList{"photo.jpg"});
    EXPECT_EQ(text("requestProblem"), QStringLiteral("Не печатает принтер"));

    window_.refuseHide = false;
    // Now the hide succeeds. The picture is saved in TMP's service folder and becomes the second
    // chip, after photo.jpg.
    ASSERT_TRUE(shoot());
    EXPECT_EQ(window_.calls, (std::vector<QString>{"hideMainWindow", "showMainWindow"}));
    EXPECT_TRUE(screen_->isVisible());
    const QStringList shown = chips();
    ASSERT_EQ(shown.size(), 2);
    const QString shot = temp.filePath(QStringLiteral("ORVEK Service/") + shown[1]);
    EXPECT_TRUE(QFile::exists(shot));
    // Removing the screenshot chip deletes the saved picture.
    QTest::mouseClick(removers().at(1), Qt::LeftButton);
    EXPECT_EQ(chips(), QStringList{"photo.jpg"});
    EXPECT_FALSE(QFile::exists(shot));
    // Removing the chip of a picked file leaves that file on disk.
    QTest::mouseClick(removers().at(0), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(files_.filePath("photo.jpg")));
}

// A file may be named like markup; its chip and the chip's tool tip show the
// name as it stands.
TEST_F(ServiceRequestScreenTest, AFileNameIsShownAsItStands) {
    const test::MarkupProbe probe;
    open();
    attach({"C:\\Users\\Алия\\" + probe.text()});
    // The chip shows the last part of the path, which here is the probe's text.
    ASSERT_EQ(chips(), QStringList{probe.text()});
    auto* name = find<QLabel>("attachmentChipName");
    // Plain text keeps the label from reading the name as rich text.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    QLabel* tip = test::shownToolTip(*name);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(test::spokenText(tip), probe.text());
    // Neither the tip nor the page draws the probe's image, so the name was never rendered as
    // markup.
    EXPECT_FALSE(test::MarkupProbe::imageDrawnOn(*tip));
    EXPECT_FALSE(test::MarkupProbe::imageDrawnOn(*screen_));
}

// The files are read while the form goes out; the upload is held part-way
// while the customer removes a file or a file grows. The submission ends
// as a failure and nothing but the changed list differs.
TEST_F(ServiceRequestScreenTest, FilesThatChangeWhileTheyAreSentEndTheSubmission) {
    test::RawRequestRecorder wire;
    ASSERT_TRUE(wire.start());
    // What the registration needs; the request's answer names no number.
    wire.setAnswer(R"({"ok": true})");
    Settings settings;
    settings.requestOrigin = wire.origin();
    ServiceBackend wireBackend(http_, identity_, settings);
    use(wireBackend);
    // 32 MiB keeps the upload going long enough for the recorder to hold it part-way through.
    const QByteArray video(32 * 1024 * 1024, 'v');
    // In one run the note's chip is removed during the upload; in the other the video grows on
    // disk.
    for (const bool removesChip : {true, false}) {
        SCOPED_TRACE(removesChip ? "a chip removed" : "a file grown");
        const QString path = makeFile(removesChip ? "a/video.mp4" : "b/video.mp4", video);
        // note.txt is written again in each run at the same path.
        const QString other = makeFile("note.txt", "note");
        wire.holdBodiesOf("/api/requests/service");
        open();
        fill();
        attach({path, other});
        click("requestSubmit");
        // The recorder now holds the body part-way, so the change below happens while the files
        // are being read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return wire.holding(); }, 10000));
        if (removesChip) {
            // removers()[1] belongs to note.txt, so video.mp4 remains.
            QTest::mouseClick(removers()[1], Qt::LeftButton);
        } else {
            QFile file(files_.filePath("b/video.mp4"));
            ASSERT_TRUE(file.open(QIODevice::Append));
            // Appending 4 bytes makes the file larger than it was when reading began.
            file.write("more");
        }
        // The box stays usable while the form goes out.
        EXPECT_TRUE(find<OrvekPrimaryButton>("requestSubmit")->isBusy());
        EXPECT_TRUE(find("requestAddFiles")->isEnabled());
        // Once released, the page's reading notices the change and ends the submission.
        wire.releaseHeld();
        ASSERT_TRUE(settle());
        EXPECT_EQ(status(), kUnavailable);
        EXPECT_EQ(text("requestProblem"), QStringLiteral("Не печатает принтер"));
        EXPECT_EQ(chips(),
                  removesChip ? QStringList{"video.mp4"} : (QStringList{"video.mp4", "note.txt"}));
        // In neither run is a complete service request recorded, so the submission was dropped
        // instead of being sent with stale data.
        for (const auto& request : wire.requests()) {
            EXPECT_FALSE(request.head.startsWith("POST /api/requests/service"));
        }
        screen_.reset();
    }
}

// The location's every answer and the reverse lookup's: the address the
// customer then sees and the message.
TEST_F(ServiceRequestScreenTest, GpsFillsTheAddressOrSaysWhyNot) {
    const QString typed = QStringLiteral("ул. Абая 10");
    // Coordinates are rounded to six places: 10.1234561 becomes 10.123456 and 20.7654329 becomes
    // 20.765433. The map link puts longitude first.
    const QString coordinatesAddress =
        QStringLiteral("GPS: 10.123456, 20.765433\n2GIS: https://2gis.kz/geo/20.765433,10.123456");
    struct Case {
        const char* what;
        Reply lookup;
        QString address;
        QString message;
        bool enabled = true;
        LocationPermission permission = LocationPermission::whileInUse;
        LocationPermission answer = LocationPermission::whileInUse;
        bool positioned = true;
    };
    // A found display_name is trimmed, and one of 4 MiB is cut to 999 characters plus an ellipsis.
    // A failed status or a missing or blank name falls back to coordinates. A reply that is not a
    // JSON object fails the whole step and leaves the typed address.
    const std::vector<Case> cases = {
        {"lookup fails", {500, R"({"display_name": "x"})"}, coordinatesAddress, kLocationAdded},
        {"lookup finds an address",
         {200, R"({"display_name": "  ул. Абая 10, Алматы \n", "address": {}})"},
         "ул. Абая 10, Алматы\n2GIS: https://2gis.kz/geo/20.765433,10.123456",
         kLocationAdded},
        {"lookup finds no address",
         {200, R"({"display_name": null})"},
         coordinatesAddress,
         kLocationAdded},
        {"lookup blank", {200, R"({"display_name": "   "})"}, coordinatesAddress, kLocationAdded},
        {"lookup of megabytes",
         {200, R"({"display_name": ")" + std::string(4 << 20, 'x') + R"("})"},
         QString(999, u'x') + "…\n2GIS: https://2gis.kz/geo/20.765433,10.123456",
         kLocationAdded},
        {"lookup unreadable", {200, "<html>"}, typed, kLocationFailed},
        {"lookup array", {200, R"(["ул. Абая"])"}, typed, kLocationFailed},
        {"lookup never answers", {200, "{}", true}, typed, kLocationFailed},
        {"service off", {}, typed, kLocationOff, false},
        {"refused and refused again",
         {},
         typed,
         kLocationRefused,
         true,
         LocationPermission::denied,
         LocationPermission::denied},
        {"refused, then for good",
         {},
         typed,
         kLocationRefused,
         true,
         LocationPermission::denied,
         LocationPermission::deniedForever},
        {"refused for good", {}, typed, kLocationRefused, true, LocationPermission::deniedForever},
        {"refused, then granted",
         {500, "{}"},
         coordinatesAddress,
         kLocationAdded,
         true,
         LocationPermission::denied,
         LocationPermission::whileInUse},
        {"undetermined",
         {500, "{}"},
         coordinatesAddress,
         kLocationAdded,
         true,
         LocationPermission::unableToDetermine},
        {"no position",
         {},
         typed,
         kLocationFailed,
         true,
         LocationPermission::always,
         LocationPermission::whileInUse,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(lookupReply_, c.lookup);
        // Assigning a new ScriptedLocation also resets its counters and timeGiven for each case.
        location_ = {};
        location_.enabled = c.enabled;
        location_.permission = c.permission;
        location_.answer = c.answer;
        // Seven places here, so the query can be checked to carry the full value while the address
        // shows six.
        location_.position = GeoPosition{10.1234561, 20.7654329};
        if (!c.positioned) {
            location_.position.reset();
        }
        const std::size_t lookupsBefore = sent("/reverse").size();
        open();
        type("requestAddress", typed);

        click("requestGps");
        auto* gps = find<OrvekOutlineButton>("requestGps");
        // Only a held lookup keeps the button busy long enough to check its text and state before
        // settling.
        if (c.lookup.held) {
            EXPECT_EQ(gps->text(), QStringLiteral("GPS..."));
            EXPECT_FALSE(gps->isEnabled());
        }
        ASSERT_TRUE(settle());
        EXPECT_EQ(gps->text(), QStringLiteral("GPS"));
        EXPECT_TRUE(gps->isEnabled());
        EXPECT_EQ(text("requestAddress"), c.address);
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(statusIsSuccess(), c.message == kLocationAdded);
        // Access is asked for only when the check says denied and the service is on; deniedForever
        // is never asked again.
        EXPECT_EQ(location_.permissionRequests,
                  c.enabled && c.permission == LocationPermission::denied ? 1 : 0);

        // Example: denied, then whileInUse, is not refused, so one position request follows.
        // Denied, then denied or deniedForever, means no position is asked for.
        const bool refused = c.permission == LocationPermission::deniedForever ||
                             (c.permission == LocationPermission::denied &&
                              c.answer != LocationPermission::whileInUse);
        // However the position ends, the computer is given 30 s to find it.
        EXPECT_EQ(location_.positionRequests, c.enabled && !refused ? 1 : 0);
        if (location_.positionRequests == 1) {
            // A margin of 1 s allows for the time that passes between setting the deadline and
            // reading it.
            EXPECT_NEAR(location_.timeGiven, 30'000, 1'000);
        }
        const bool looksUp = c.enabled && !refused && c.positioned;
        const auto lookups = sent("/reverse");
        ASSERT_EQ(lookups.size(), lookupsBefore + (looksUp ? 1 : 0));
        if (looksUp) {
            const auto& lookup = lookups.back();
            // The query carries the unrounded coordinates, Russian as the language, zoom 18 and
            // address details.
            EXPECT_EQ(lookup.target,
                      "/reverse?format=jsonv2&lat=10.1234561&lon=20.7654329&accept-language=ru&"
                      "zoom=18&addressdetails=1");
            EXPECT_EQ(lookup.headers.find("User-Agent")->second, "ORVEK-Service-Windows/1.0");
            // The client token that goes with service requests never goes with a lookup.
            EXPECT_EQ(lookup.headers.count("X-Client-Token"), 0u);
        }
        screen_.reset();
    }
}

// Searches the accessibility tree depth first for the first node with both the role and the name;
// a null root or child gives null.
QAccessibleInterface* accessibleNamed(QAccessibleInterface* root, QAccessible::Role role,
                                      const QString& name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->role() == role && root->text(QAccessible::Name) == name) {
        return root;
    }
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* found = accessibleNamed(root->child(i), role, name)) {
            return found;
        }
    }
    return nullptr;
}

// A screen reader finds every control by its label or text, and can press
// "ORVEK" and type into the inputs.
TEST_F(ServiceRequestScreenTest, EveryControlIsFoundAndUsedByItsAccessibleName) {
    open();
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(screen_.get());
    for (const char* name :
         {"Адрес или геоданные", "Кабинет, этаж или отдел", "Описание проблемы"}) {
        EXPECT_NE(accessibleNamed(page, QAccessible::EditableText, QString::fromUtf8(name)),
                  nullptr)
            << name;
    }
    for (const char* name : {"GPS", "ORVEK", "Добавить файлы", "Отправить заявку"}) {
        EXPECT_NE(accessibleNamed(page, QAccessible::Button, QString::fromUtf8(name)), nullptr)
            << name;
    }
    QAccessibleInterface* orvek =
        accessibleNamed(page, QAccessible::Button, QStringLiteral("ORVEK"));
    ASSERT_NE(orvek, nullptr);
    ASSERT_NE(orvek->actionInterface(), nullptr);
    // The press goes through the accessibility action rather than a mouse click, just as a screen
    // reader would do it.
    orvek->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([this] { return text("requestAddress") == kShopAddress; }));
    EXPECT_EQ(status(), QStringLiteral("Адрес ORVEK добавлен в заявку."));
    EXPECT_TRUE(statusIsSuccess());

    QAccessibleInterface* place =
        accessibleNamed(page, QAccessible::EditableText, QStringLiteral("Кабинет, этаж или отдел"));
    ASSERT_NE(place, nullptr);
    ASSERT_NE(place->editableTextInterface(), nullptr);
    // Inserting through the editable-text interface must reach the input's own text.
    place->editableTextInterface()->insertText(0, QStringLiteral("каб. 5"));
    EXPECT_EQ(text("requestPlace"), QStringLiteral("каб. 5"));
}

// A reply spoiled on the network keeps the form with the page's message and
// the next submission goes through; the server saw the request, so it is
// never kept for later. A refused connection reached nothing: the request
// is kept in the outbox with a copy of its file and the form is cleared. The
// time limit ends with the reply's headers, so a slow body is waited for.
TEST_F(ServiceRequestScreenTest, NetworkFaultsKeepTheFormOrQueueTheRequestWhenNothingLeft) {
    // The message for a request saved to the outbox; it counts as a success.
    const QString queued = QStringLiteral(
        "Нет связи с сервером ORVEK. Заявка сохранена и будет отправлена автоматически, когда "
        "связь появится.");
    const QString sentOne = QStringLiteral("Заявка отправлена. Номер: 31.");
    open();
    // One page serves every fault. Each round ends with the form cleared, by a success, a queued
    // request or a second submission that is sent, so fill and attach start from an empty form.
    for (const auto& [fault, name] : test::kNetworkFaults) {
        SCOPED_TRACE(name);
        fill();
        attach({makeFile(QString::fromLatin1(name) + "/photo.jpg", "jpeg")});
        set(requestReply_, {201, R"({"request_id": 30})", false, fault});
        // A refused connection means the request never reached the server.
        ASSERT_TRUE(server_.setRefusing(fault == test::NetworkFault::refused));
        click("requestSubmit");
        ASSERT_TRUE(settle());
        // The time limit ends once the headers arrive, so a slow body still produces the number.
        if (fault == test::NetworkFault::slowBody) {
            EXPECT_EQ(status(), QStringLiteral("Заявка отправлена. Номер: 30."));
            continue;
        }
        const std::vector<WaitingRequest> waiting = outbox_.waiting();
        // Only a refused connection queues the request: the form is cleared and a 4-byte copy of
        // photo.jpg is kept. The entry is then removed so the next round starts with an empty
        // outbox.
        if (fault == test::NetworkFault::refused) {
            EXPECT_EQ(status(), queued);
            EXPECT_TRUE(statusIsSuccess());
            EXPECT_EQ(text("requestProblem"), QString());
            EXPECT_EQ(chips(), QStringList());
            ASSERT_EQ(waiting.size(), 1u);
            EXPECT_EQ(waiting[0].entry.texts.problem, QStringLiteral("Не печатает принтер"));
            ASSERT_EQ(waiting[0].entry.files.size(), 1u);
            EXPECT_EQ(waiting[0].entry.files[0].name, QStringLiteral("photo.jpg"));
            EXPECT_EQ(waiting[0].entry.files[0].size, 4);
            outbox_.remove(waiting[0]);
            ASSERT_TRUE(server_.setRefusing(false));
            continue;
        }
        // The server saw the request, so it is not queued; the form stays and a retry goes
        // through.
        EXPECT_TRUE(waiting.empty());
        EXPECT_EQ(status(), kUnavailable);
        EXPECT_FALSE(statusIsSuccess());
        EXPECT_EQ(text("requestProblem"), QStringLiteral("Не печатает принтер"));
        EXPECT_EQ(chips(), QStringList{"photo.jpg"});

        ASSERT_TRUE(server_.setRefusing(false));
        set(requestReply_, {201, R"({"request_id": 31})"});
        click("requestSubmit");
        ASSERT_TRUE(settle());
        EXPECT_EQ(status(), sentOne);
        EXPECT_EQ(chips(), QStringList());
    }
}

// A request that cannot be kept is not queued: the page says why and the
// form stays for the customer to send later.
TEST_F(ServiceRequestScreenTest, ARequestOverTheOutboxLimitKeepsTheForm) {
    open();
    fill();
    // Five bytes exceed the fixture's 4-byte outbox limit, so with the connection refused the
    // request cannot be kept.
    attach({makeFile(QStringLiteral("big/photo.jpg"), "jpeg!")});
    ASSERT_TRUE(server_.setRefusing(true));
    click("requestSubmit");
    ASSERT_TRUE(settle());
    EXPECT_EQ(status(),
              QStringLiteral("Нет связи с сервером ORVEK. Заявка не сохранена: вместе с уже "
                             "ожидающими заявками файлы больше 256 МБ. Отправьте её, когда связь "
                             "появится."));
    EXPECT_FALSE(statusIsSuccess());
    EXPECT_EQ(text("requestProblem"), QStringLiteral("Не печатает принтер"));
    EXPECT_EQ(chips(), QStringList{"photo.jpg"});
    EXPECT_TRUE(outbox_.waiting().empty());
}

}  // namespace
}  // namespace orvek
