/*
 * Drives the profile page through clicks, typing and the accessibility tree, and checks its
 * layout, validation messages, busy state and what reaches storage. The fixture builds each
 * ProfileScreen over a save callback that records every offered profile. That callback can wait
 * until release(), can throw a non-storage error, or otherwise persists through a
 * FilePreferenceStore in a temporary folder and records the saved profile. The page runs saves in
 * the fixture's TaskScope, so tests wait for that scope to empty before reading outcomes. A last
 * test checks ProfileSummary, the read-only view of the same profile.
 */
#include "profile/ui/profile_screen.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "accessible_ui.h"
#include "controls/orvek_input.h"
#include "controls/orvek_primary_button.h"
#include "controls/status_box.h"
#include "customer_typing.h"
#include "markup_probe.h"
#include "platform/change_wait.h"
#include "platform/qt/file_preference_store.h"
#include "platform/task_scope.h"
#include "profile/profile_storage.h"
#include "profile/ui/profile_summary.h"

namespace orvek {
namespace {

// Status texts the page must show word for word. The rows below also compare them by address, so
// each row's status must be one of these arrays itself.
const char kSaved[] =
    "Профиль сохранён на этом компьютере. Эти данные будут подставляться в заявки и удалённую "
    "помощь.";
const char kFillIn[] = "Заполните телефон, имя, фамилию и компанию.";
const char kPhoneForm[] = "Введите телефон в формате +7XXXXXXXXXX.";
const char kWriteFailed[] =
    "Не удалось сохранить профиль на этом компьютере. Проверьте доступ ORVEK Service к папке "
    "профиля Windows и повторите.";
const char kOtherFailure[] =
    "Не удалось сохранить и подтвердить профиль. Проверьте интернет и повторите.";

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Returns the name a screen reader announces, or an empty text when Qt gives no accessible
// interface for the widget.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// The profile page with a real preference file behind its save action, as
// the shell's save stores it. The action can be held open, and can fail
// with something that is not a storage failure.
class ProfileScreenTest : public testing::Test {
protected:
    // Each test gets its own temporary folder, so stores never share a preference file between
    // tests.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<FilePreferenceStore>(prefsPath());
    }

    // The order matters: the screen goes first, then a held save is let go so that it can finish,
    // and only then is the scope closed, waiting up to five seconds for its tasks.
    void TearDown() override {
        screen_.reset();
        release();
        EXPECT_TRUE(tasks_.close(QDeadlineTimer(5000)));
    }

    // The prefs subfolder sits under the temporary folder, which lets blockStorage put a plain
    // file in its place.
    QString prefsPath() const { return dir_.filePath(QStringLiteral("prefs/preferences.json")); }

    // The page calls save with each candidate it accepts and runs the returned task in tasks_,
    // which outlives the screen.
    void open(const ClientProfile& profile = {}) {
        screen_ = std::make_unique<ProfileScreen>(
            profile, [this](ClientProfile candidate) { return save(std::move(candidate)); },
            tasks_);
        screen_->resize(1000, 900);
        screen_->show();
    }

    // The candidate is recorded before anything else, so offered_ counts every attempt, even one
    // that is held or throws. Only a persist that completes adds to saved_.
    QCoro::Task<void> save(ClientProfile candidate) {
        offered_.push_back(candidate);
        // held_ is checked again after every wake, so the save leaves the loop only once release()
        // has cleared it.
        while (held_) {
            co_await released_.next(QDeadlineTimer(QDeadlineTimer::Forever));
        }
        // A std::runtime_error is not a storage failure, so this reaches the page's other-failure
        // message rather than the storage one.
        if (failOtherwise_) {
            throw std::runtime_error("connection reset");
        }
        co_await persistClientProfile(*store_, candidate);
        saved_.push_back(candidate);
    }

    // The flag is cleared before the notify, so a woken save finds it down and stops waiting.
    void release() {
        held_ = false;
        released_.notify();
    }

    // Every later write fails: a file stands where the store's folder goes.
    void blockStorage() {
        // The folder is removed first because an earlier save may have created it. The empty file
        // then takes its name.
        QDir(dir_.filePath(QStringLiteral("prefs"))).removeRecursively();
        QFile blocker(dir_.filePath(QStringLiteral("prefs")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    // Controls are found by object name, so a renamed control makes these return null.
    OrvekInput* input(const char* name) const {
        return screen_->findChild<OrvekInput*>(QString::fromLatin1(name));
    }
    OrvekPrimaryButton* button() const {
        return screen_->findChild<OrvekPrimaryButton*>(QStringLiteral("profileSave"));
    }
    StatusBox* status() const {
        return screen_->findChild<StatusBox*>(QStringLiteral("profileStatus"));
    }

    // As a customer does: select what is there and type over it.
    void type(const char* field, const QString& text) {
        test::typeOver(input(field)->editor(), text);
    }

    // Types the four fields in their on-screen order, phone last.
    void fill(const QString& first, const QString& last, const QString& company,
              const QString& phone) {
        type("profileFirstName", first);
        type("profileLastName", last);
        type("profileCompany", company);
        type("profilePhone", phone);
    }

    // Field texts in on-screen order: first name, last name, company, phone.
    std::vector<QString> fields() const {
        return {input("profileFirstName")->text(), input("profileLastName")->text(),
                input("profileCompany")->text(), input("profilePhone")->text()};
    }

    // The status the customer sees: empty while none is shown.
    QString shownStatus() const { return status()->isVisible() ? status()->message() : QString(); }

    // Idle requires both an empty task scope and a button out of its busy state. This returns
    // false if that does not happen within five seconds.
    bool waitUntilIdle() {
        return QTest::qWaitFor([this] { return tasks_.running() == 0 && !button()->isBusy(); },
                               5000);
    }

    // A fresh temporary folder per test holds prefs/preferences.json.
    QTemporaryDir dir_;
    std::unique_ptr<FilePreferenceStore> store_;
    // Declared before screen_, so it is destroyed after the page. The page's saves run here and
    // can outlive the screen.
    TaskScope tasks_;
    std::unique_ptr<ProfileScreen> screen_;
    // offered_ gets every profile the page passed to save, and saved_ only those that were written
    // to the store.
    std::vector<ClientProfile> offered_;
    std::vector<ClientProfile> saved_;
    // held_ stops saves at their start until release(), and failOtherwise_ makes them throw before
    // any write.
    bool held_ = false;
    bool failOtherwise_ = false;
    ChangeWait released_;
};

// Positions are mapped into the screen's coordinates. First and last name share a row with the
// first name on the left, then company, phone and the button each sit lower.
TEST_F(ProfileScreenTest, ShowsTheFieldsInOrderWithTheNamesSideBySide) {
    // The stored phone '+77011234567' is shown in the field as '+7 701 123 45 67'.
    open({"+77011234567", "Айгерим", "Садыкова", "ТОО Алтын"});
    EXPECT_EQ(screen_->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(),
              u("Профиль клиента"));
    EXPECT_EQ(fields(), (std::vector<QString>{u("Айгерим"), u("Садыкова"), u("ТОО Алтын"),
                                              u("+7 701 123 45 67")}));
    const QPoint first = input("profileFirstName")->mapTo(screen_.get(), QPoint());
    const QPoint last = input("profileLastName")->mapTo(screen_.get(), QPoint());
    const QPoint company = input("profileCompany")->mapTo(screen_.get(), QPoint());
    const QPoint phone = input("profilePhone")->mapTo(screen_.get(), QPoint());
    const QPoint save = button()->mapTo(screen_.get(), QPoint());
    EXPECT_EQ(first.y(), last.y());
    EXPECT_LT(first.x(), last.x());
    EXPECT_LT(first.y(), company.y());
    EXPECT_LT(company.y(), phone.y());
    EXPECT_LT(phone.y(), save.y());
    EXPECT_FALSE(status()->isVisible());

    // What a screen reader announces for each control.
    const struct {
        const char* field;
        const char* name;
    } labels[] = {{"profileFirstName", "Имя"},
                  {"profileLastName", "Фамилия"},
                  {"profileCompany", "Название компании"},
                  {"profilePhone", "Телефон"}};
    for (const auto& label : labels) {
        EXPECT_EQ(accessibleName(input(label.field)->editor()), u(label.name)) << label.field;
    }
    EXPECT_EQ(accessibleName(button()), u("Сохранить профиль"));
}

// An empty stored phone shows as '+7 ', the prefix the customer types after.
TEST_F(ProfileScreenTest, AnEmptyPhoneStartsAsTheCountryCode) {
    open({"", "Айгерим", "", ""});
    EXPECT_EQ(fields(), (std::vector<QString>{u("Айгерим"), "", "", "+7 "}));
}

// Each row opens a fresh page, fills the fields, presses save and waits. It then checks the status
// text, the success flag, the phone field afterwards, the first name as typed, and how many
// profiles were offered and saved.
TEST_F(ProfileScreenTest, SavesAReadyProfileAndRejectsTheRest) {
    const struct {
        const char* name;
        const char* first;
        const char* phone;
        bool blocked;
        const char* status;
        bool success;
        // The phone field afterwards.
        const char* shownPhone;
    } rows[] = {
        {"8 and ten digits", " Айгерим ", "8 (701) 123-45-67", false, kSaved, true,
         "+7 701 123 45 67"},
        {"the country code alone", "Айгерим", "+7 ", false, kPhoneForm, false, "+7 "},
        {"too few digits", "Айгерим", "+7 701 123", false, kPhoneForm, false, "+7 701 123"},
        {"a blank first name", "   ", "87011234567", false, kFillIn, false, "87011234567"},
        {"storage refuses the write", "Айгерим", "7011234567", true, kWriteFailed, false,
         "+7 701 123 45 67"},
    };
    // The first row shows trimming and normalising: ' Айгерим ' with '8 (701) 123-45-67' is
    // offered as 'Айгерим' with '+77011234567'. The field is then reformatted to '+7 701 123 45
    // 67'.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        offered_.clear();
        saved_.clear();
        // open() replaces the previous row's screen, so every row starts from empty fields.
        open();
        // The blocked row is the last one, so no later row meets the file that stands in the
        // folder's place.
        if (row.blocked) {
            blockStorage();
        }
        fill(u(row.first), u("Садыкова"), u("ТОО Алтын"), u(row.phone));
        QTest::mouseClick(button(), Qt::LeftButton);
        // An ASSERT, so that a timed-out save stops the row instead of checking a half-finished
        // state.
        ASSERT_TRUE(waitUntilIdle());

        EXPECT_EQ(shownStatus(), u(row.status));
        EXPECT_EQ(status()->isSuccess(), row.success);
        EXPECT_EQ(input("profilePhone")->text(), u(row.shownPhone));
        // Validation keeps what was typed; only a valid profile is offered,
        // trimmed and normalised.
        EXPECT_EQ(input("profileFirstName")->text(), u(row.first));
        // A pointer comparison, which works because row.status always points at one of the
        // constants above.
        const bool valid = row.status != kFillIn && row.status != kPhoneForm;
        ASSERT_EQ(offered_.size(), valid ? 1u : 0u);
        if (valid) {
            // Every valid row offers the same profile. For example, '7011234567' becomes
            // '+77011234567' and the padded first name loses its spaces.
            EXPECT_EQ(offered_[0],
                      (ClientProfile{"+77011234567", u("Айгерим"), u("Садыкова"), u("ТОО Алтын")}));
        }
        // A storage refusal still offers the profile but saves nothing, so offered_ and saved_
        // differ only in that row.
        EXPECT_EQ(saved_.size(), row.success ? 1u : 0u);
        // Whatever the outcome, the button returns enabled and with its usual label.
        EXPECT_TRUE(button()->isEnabled());
        EXPECT_EQ(button()->visibleLabel(), u("Сохранить профиль"));
    }
}

// held_ keeps the save waiting so that the busy state can be observed.
TEST_F(ProfileScreenTest, WaitsWhileSavingAndShowsTheOutcomeAfterwards) {
    open();
    held_ = true;
    fill(u("Айгерим"), u("Садыкова"), u("ТОО Алтын"), u("87011234567"));
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_EQ(offered_.size(), 1u);
    EXPECT_TRUE(button()->isBusy());
    EXPECT_FALSE(button()->isEnabled());
    EXPECT_EQ(button()->visibleLabel(), u("Подождите..."));
    // The field already shows the formatted phone while the save is still held.
    EXPECT_EQ(input("profilePhone")->text(), u("+7 701 123 45 67"));
    // A click and a Space press on the busy button must both be ignored.
    QTest::mouseClick(button(), Qt::LeftButton);
    QTest::keyClick(button(), Qt::Key_Space);
    EXPECT_EQ(offered_.size(), 1u) << "a busy button takes no second save";

    release();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(shownStatus(), u(kSaved));
    EXPECT_TRUE(status()->isSuccess());
    // A second store over the same file reads what was persisted, including 'name' joined from
    // first and last name.
    FilePreferenceStore reread(prefsPath());
    EXPECT_EQ(reread.getString("phone"), QStringLiteral("+77011234567"));
    EXPECT_EQ(reread.getString("name"), u("Айгерим Садыкова"));

    // The next press replaces the message.
    type("profileCompany", u(" "));
    // With a blank company the press fails validation at once: the status changes without any
    // wait, and the success message gives way to the fill-in one.
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_EQ(shownStatus(), u(kFillIn));
    EXPECT_FALSE(status()->isSuccess());
}

// A customer with a screen reader fills the form through the accessibility
// tree alone and finds the outcome there.
TEST_F(ProfileScreenTest, CanBeFilledAndSavedThroughAScreenReader) {
    // AccessibleUi reaches controls only by accessible name. Pressing save with only a first name
    // filled puts the fill-in message in the tree.
    open();
    const test::AccessibleUi ui(screen_.get());
    ASSERT_TRUE(ui.type(u("Имя"), u("Айгерим")));
    ASSERT_TRUE(ui.press(QAccessible::Button, u("Сохранить профиль")));
    EXPECT_TRUE(ui.says(u(kFillIn)));

    ASSERT_TRUE(ui.type(u("Фамилия"), u("Садыкова")));
    ASSERT_TRUE(ui.type(u("Название компании"), u("ТОО Алтын")));
    ASSERT_TRUE(ui.type(u("Телефон"), u("87011234567")));
    ASSERT_TRUE(ui.press(QAccessible::Button, u("Сохранить профиль")));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(ui.says(u(kSaved)));
    // After the success the earlier fill-in message is no longer in the tree.
    EXPECT_FALSE(ui.says(u(kFillIn)));
    EXPECT_EQ(saved_.size(), 1u);
}

// The fixture throws a runtime_error here, so the page shows its fixed internet text and leaves
// the button usable.
TEST_F(ProfileScreenTest, AFailureThatIsNotStorageShowsTheFixedText) {
    open();
    failOtherwise_ = true;
    fill(u("Айгерим"), u("Садыкова"), u("ТОО Алтын"), u("+77011234567"));
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(shownStatus(), u(kOtherFailure));
    EXPECT_FALSE(status()->isSuccess());
    EXPECT_TRUE(button()->isEnabled());
}

// The screen is destroyed while its save is held. The save still finishes in the fixture's scope
// and reaches the store.
TEST_F(ProfileScreenTest, ASaveOutlivesTheScreenThatStartedIt) {
    open();
    held_ = true;
    fill(u("Айгерим"), u("Садыкова"), u("ТОО Алтын"), u("87011234567"));
    QTest::mouseClick(button(), Qt::LeftButton);
    screen_.reset();
    release();
    // Waits on the scope alone, because button() would search a screen that no longer exists.
    ASSERT_TRUE(QTest::qWaitFor([this] { return tasks_.running() == 0; }, 5000));
    EXPECT_EQ(saved_.size(), 1u);
}

// setProfile overwrites every field, text already typed included, and formats a Kazakh phone as
// open() does.
TEST_F(ProfileScreenTest, AnotherProfileReplacesWhatWasTyped) {
    open();
    fill(u("Пётр"), "", "", u("+7 701"));
    screen_->setProfile({"+77011234567", u("Айгерим"), u("Садыкова"), u("ТОО Алтын")});
    EXPECT_EQ(fields(), (std::vector<QString>{u("Айгерим"), u("Садыкова"), u("ТОО Алтын"),
                                              u("+7 701 123 45 67")}));
    // A stored phone that is not Kazakh is shown as it stands.
    screen_->setProfile({"12345", "", "", ""});
    EXPECT_EQ(fields(), (std::vector<QString>{"", "", "", u("12345")}));
}

// ProfileSummary shows name, company and phone for a ready profile, and replaces them with a
// notice when a field is missing. The company is a MarkupProbe text, which checks that it is shown
// as plain text.
TEST(ProfileSummary, ShowsTheReadyProfileOrSendsTheCustomerToFillItIn) {
    const test::MarkupProbe probe;
    const ClientProfile ready{"+77011234567", u("Айгерим"), u("Садыкова"), probe.text()};
    ProfileSummary summary(ready);
    summary.resize(900, 200);
    summary.show();
    EXPECT_EQ(summary.findChild<QLabel*>(QStringLiteral("summaryName"))->text(),
              u("Айгерим Садыкова"));
    EXPECT_EQ(summary.findChild<QLabel*>(QStringLiteral("summaryCompany"))->text(), probe.text());
    // Unlike the profile page, the summary shows the stored phone without spacing.
    EXPECT_EQ(summary.findChild<QLabel*>(QStringLiteral("summaryPhone"))->text(),
              QStringLiteral("+77011234567"));
    EXPECT_FALSE(test::MarkupProbe::imageDrawnOn(summary)) << "the company is shown as typed";

    // Any one field missing is enough for the notice.
    for (ClientProfile missing :
         {ClientProfile{"", "a", "b", "c"}, ClientProfile{"+7", " ", "b", "c"},
          ClientProfile{"+7", "a", "", "c"}, ClientProfile{"+7", "a", "b", ""}}) {
        // Pending events run first, so that findChild sees the summary after any change it makes
        // through the event loop.
        summary.setProfile(missing);
        QCoreApplication::processEvents();
        auto* title = summary.findChild<QLabel*>(QStringLiteral("noticeTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), u("Профиль не заполнен"));
        EXPECT_EQ(summary.findChild<QLabel*>(QStringLiteral("noticeMessage"))->text(),
                  u("Перейдите в раздел “Профиль” и заполните данные клиента."));
        EXPECT_EQ(summary.findChild<QLabel*>(QStringLiteral("summaryName")), nullptr);
    }
    // Setting the ready profile again removes the notice, checked here with no event processing in
    // between.
    summary.setProfile(ready);
    EXPECT_EQ(summary.findChild<QLabel*>(QStringLiteral("noticeTitle")), nullptr);
}

}  // namespace
}  // namespace orvek
