/*
 * Tests persistClientProfile against a real FilePreferenceStore in a temporary folder. The save
 * writes phone, first_name, last_name, name and company in that order, stops at the first refused
 * write, and confirms the values by reloading the file. InterferingStore forwards to a file store
 * but can refuse chosen keys or run code just before the reload, where another writer changes or
 * removes the file. Failures arrive as ClientProfileStorageFailure, whose message tells a failed
 * write from an unconfirmed one.
 */
#include "profile/profile_storage.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include "run_task.h"

#include "forwarding_preference_store.h"
#include "platform/qt/file_preference_store.h"

namespace orvek {
namespace {

using test::runTask;

const ClientProfile kProfile{"+77012345678", "Айгерим", "Ли", "ТОО Орвек"};

// A real file store with hooks where the test interferes.
class InterferingStore final : public test::ForwardingPreferenceStore {
public:
    // The base keeps a reference to file_ and uses it only after file_ is made.
    explicit InterferingStore(const QString& path)
        : ForwardingPreferenceStore(file_), file_(path) {}

    // The defaults refuse nothing and do nothing, so an untouched InterferingStore behaves like
    // the file store.
    std::function<bool(const QString& key)> refuseWrite = [](const QString&) { return false; };
    std::function<void()> beforeReload = [] {};

    // A refused key returns false without touching the file, which persistClientProfile treats as
    // a failed write.
    QCoro::Task<bool> setString(QString key, QString value) override {
        if (refuseWrite(key)) {
            co_return false;
        }
        co_return co_await file_.setString(key, value);
    }
    // The hook runs right before the real reload, so whatever it changes on disk is what the
    // reload reads back.
    QCoro::Task<void> reload() override {
        beforeReload();
        return file_.reload();
    }

private:
    FilePreferenceStore file_;
};

// The failure's message, or an empty text when the call succeeded.
QString persistMessage(PreferenceStore& store, const ClientProfile& profile) {
    // runTask drives the coroutine to its end here and lets its exception through. Exceptions of
    // any other type escape persistMessage.
    try {
        runTask(persistClientProfile(store, profile));
        return {};
    } catch (const ClientProfileStorageFailure& failure) {
        return failure.message();
    }
}

const QString kWriteFailed =
    "Не удалось сохранить профиль на этом компьютере. Проверьте доступ ORVEK Service к папке "
    "профиля Windows и повторите.";
const QString kNotConfirmed =
    "Windows не подтвердила сохранение профиля. Проверьте доступ ORVEK Service к папке профиля "
    "пользователя и повторите.";

class PersistClientProfileTest : public testing::Test {
protected:
    QString path() const { return dir_.filePath(QStringLiteral("prefs/preferences.json")); }
    QTemporaryDir dir_;
};

// A fresh store on the same path reads each key, so the values reached the disk. 'name' is first
// and last name joined by a space.
TEST_F(PersistClientProfileTest, WritesAllFiveKeysThatAnotherReaderSees) {
    FilePreferenceStore store(path());
    EXPECT_EQ(persistMessage(store, kProfile), "");

    FilePreferenceStore reader(path());
    EXPECT_EQ(reader.getString("phone"), QString("+77012345678"));
    EXPECT_EQ(reader.getString("first_name"), QString("Айгерим"));
    EXPECT_EQ(reader.getString("last_name"), QString("Ли"));
    EXPECT_EQ(reader.getString("name"), QString("Айгерим Ли"));
    EXPECT_EQ(reader.getString("company"), QString("ТОО Орвек"));
}

TEST_F(PersistClientProfileTest, StoreThatCannotWriteFailsWithTheFirstMessage) {
    // The store's folder is a file, so nothing can be written under it.
    QFile blocker(dir_.filePath(QStringLiteral("prefs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FilePreferenceStore store(path());
    EXPECT_EQ(persistMessage(store, kProfile), kWriteFailed);
}

// Refusing last_name shows the write order: phone, first_name, last_name, and no key is tried
// after the refusal.
TEST_F(PersistClientProfileTest, StopsAtTheFirstRefusedWrite) {
    InterferingStore store(path());
    QStringList attempted;
    store.refuseWrite = [&](const QString& key) {
        attempted.append(key);
        return key == "last_name";
    };
    EXPECT_EQ(persistMessage(store, kProfile), kWriteFailed);
    EXPECT_EQ(attempted, QStringList({"phone", "first_name", "last_name"}));

    // name comes after the refused key, so it never reaches the file.
    FilePreferenceStore reader(path());
    EXPECT_EQ(reader.getString("first_name"), QString("Айгерим"));  // earlier writes stay
    EXPECT_EQ(reader.getString("name"), std::nullopt);
}

// For each of three keys, a second store overwrites that key just before the reload, so the reread
// value differs and the save is not confirmed.
TEST_F(PersistClientProfileTest, ValueChangedBeforeReloadFailsWithTheSecondMessage) {
    for (const char* key : {"phone", "name", "company"}) {
        SCOPED_TRACE(key);
        InterferingStore store(path());
        // Each pass makes a new InterferingStore on the same path, so the previous pass's file is
        // read and overwritten.
        store.beforeReload = [&] {
            FilePreferenceStore otherWriter(path());
            ASSERT_TRUE(runTask(otherWriter.setString(key, "чужое значение")));
        };
        EXPECT_EQ(persistMessage(store, kProfile), kNotConfirmed);
    }
}

// Deleting the file before the reload leaves the keys missing on reread, which also counts as
// unconfirmed.
TEST_F(PersistClientProfileTest, ValueRemovedBeforeReloadFailsWithTheSecondMessage) {
    InterferingStore store(path());
    store.beforeReload = [&] { QFile::remove(path()); };
    EXPECT_EQ(persistMessage(store, kProfile), kNotConfirmed);
}

}  // namespace
}  // namespace orvek
