/*
 * Tests FilePreferenceStore, a JSON file of string and integer preferences kept under a temporary
 * folder. Writes go through setString, setInt or remove; runTask finishes each of these and
 * returns whether the file was written. Reads come back through the same store or a second one on
 * the same path. A store keeps its values from construction and sees another writer only after
 * reload, so tests pair two instances to prove persistence. A file that cannot be read counts as
 * empty, and it is moved to a preferences.json.invalid-* backup only when the next write replaces
 * it.
 */
#include "platform/qt/file_preference_store.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include "run_task.h"

namespace orvek {
namespace {

using test::runTask;

using Json = nlohmann::ordered_json;

class FilePreferenceStoreTest : public testing::Test {
protected:
    // This uses the same relative layout as userFilePath, rooted in the fixture's own temporary
    // folder so every test starts with no file.
    QString path() const { return dir_.filePath(QStringLiteral("ORVEK Service/preferences.json")); }

    void writeFile(const QByteArray& bytes) const {
        // The folder may be missing; mkpath creates it and its parents before the file is opened.
        QDir().mkpath(dir_.filePath(QStringLiteral("ORVEK Service")));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray readFile(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A backup is the file name plus an ".invalid-" suffix. Counting matches shows whether a write
    // moved an unreadable file aside.
    QStringList backups() const {
        return QDir(dir_.filePath(QStringLiteral("ORVEK Service")))
            .entryList({QStringLiteral("preferences.json.invalid-*")}, QDir::Files);
    }

    QTemporaryDir dir_;
};

TEST_F(FilePreferenceStoreTest, ValuesSurviveIntoAnotherInstance) {
    FilePreferenceStore store(path());
    ASSERT_TRUE(runTask(store.setString("first_name", "Айгерим")));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so reading back the same
    // number shows integers are kept without floating-point rounding.
    ASSERT_TRUE(runTask(store.setInt("last_push_message_id_windows", 9007199254740993)));

    FilePreferenceStore other(path());
    EXPECT_EQ(other.getString("first_name"), QString("Айгерим"));
    EXPECT_EQ(other.getInt("last_push_message_id_windows"), 9007199254740993);
    // A value of the other kind reads as missing.
    EXPECT_EQ(other.getInt("first_name"), std::nullopt);
    EXPECT_EQ(other.getString("last_push_message_id_windows"), std::nullopt);
    EXPECT_EQ(other.getString("absent"), std::nullopt);
}

TEST_F(FilePreferenceStoreTest, OtherValueKindsReadAsMissingAndAreKept) {
    // This covers each JSON kind besides string and integer. It also includes
    // 18446744073709551615, which is 2^64 - 1 and outside signed 64-bit range, so getInt must
    // report it as missing while -4 is still read.
    const Json original = Json::parse(R"({"float": 1.5, "bool": true, "null": null,
        "object": {"x": 1}, "list": [1], "too_big": 18446744073709551615, "negative": -4})");
    writeFile(QByteArray::fromStdString(original.dump()));
    FilePreferenceStore store(path());

    for (const char* key : {"float", "bool", "null", "object", "list", "too_big"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store.getString(key), std::nullopt);
        EXPECT_EQ(store.getInt(key), std::nullopt);
    }
    EXPECT_EQ(store.getInt("negative"), -4);

    // A write must carry every existing key through, even kinds the getters refuse, so the file
    // equals the original plus the new key and nothing is moved aside.
    ASSERT_TRUE(runTask(store.setString("phone", "+77001234567")));
    Json expected = original;
    expected["phone"] = "+77001234567";
    EXPECT_EQ(Json::parse(readFile(path()).toStdString()), expected);
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(FilePreferenceStoreTest, UnreadableFileReadsEmptyAndIsKeptAsideBeforeTheNextWrite) {
    // Each case is a file the store refuses: truncated, a top level that is not an object, invalid
    // UTF-8, nested 200,000 levels deep, or longer than kMaxFileBytes because the value alone has
    // that many bytes.
    const std::pair<const char*, QByteArray> cases[] = {
        {"not JSON", "{\"phone\": \"+77001234567\""},
        {"an array", "[{\"phone\": \"+77001234567\"}]"},
        {"a string", "\"phone\""},
        {"invalid UTF-8", "{\"phone\": \"\xff\"}"},
        // Taken in, the next write's copy of the values would overflow the stack.
        {"nested too deep",
         "{\"phone\": " + QByteArray(200'000, '[') + QByteArray(200'000, ']') + "}"},
        {"over the size cap",
         "{\"phone\": \"" + QByteArray(FilePreferenceStore::kMaxFileBytes, 'x') + "\"}"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Removing the folder also removes the previous case's backup, so each case counts only
        // its own.
        QDir(dir_.filePath(QStringLiteral("ORVEK Service"))).removeRecursively();
        writeFile(bytes);

        FilePreferenceStore store(path());
        EXPECT_EQ(store.getString("phone"), std::nullopt);
        runTask(store.reload());
        // Neither construction nor reload may move the unreadable file; only a write does.
        EXPECT_TRUE(backups().isEmpty()) << "reading alone moves nothing";

        ASSERT_TRUE(runTask(store.setString("company", "ТОО Орвек")));
        ASSERT_EQ(backups().size(), 1);
        // The backup keeps the refused bytes exactly, and the new file holds only the key just
        // written, since nothing was taken in from the refused file.
        EXPECT_EQ(readFile(dir_.filePath("ORVEK Service/" + backups().first())), bytes);
        EXPECT_EQ(Json::parse(readFile(path()).toStdString()), Json({{"company", "ТОО Орвек"}}));

        ASSERT_TRUE(runTask(store.setString("phone", "+77001234567")));
        EXPECT_EQ(backups().size(), 1) << "a valid file is replaced without a backup";
    }
}

TEST_F(FilePreferenceStoreTest, ReloadSeesAnotherWriterAndRemovalPersists) {
    FilePreferenceStore store(path());
    FilePreferenceStore other(path());
    ASSERT_TRUE(runTask(store.setString("phone", "+77001234567")));
    // other loaded its values before the write, so it still lacks the key until reload.
    EXPECT_EQ(other.getString("phone"), std::nullopt);
    runTask(other.reload());
    EXPECT_EQ(other.getString("phone"), QString("+77001234567"));

    ASSERT_TRUE(runTask(other.remove("phone")));
    // Removing a key that was never there still reports success.
    EXPECT_TRUE(runTask(other.remove("never_there")));
    runTask(store.reload());
    EXPECT_EQ(store.getString("phone"), std::nullopt);
}

TEST_F(FilePreferenceStoreTest, FailedWriteReportsFalseAndChangesNothing) {
    FilePreferenceStore store(path());
    ASSERT_TRUE(runTask(store.setString("phone", "+77001234567")));
    // The store's folder becomes a file: permissions do not stop root.
    const QString folder = dir_.filePath(QStringLiteral("ORVEK Service"));
    // A plain file where the folder should be makes every later write fail, even for root, whom
    // permission bits would not stop.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(runTask(store.setString("phone", "+77770000000")));
    EXPECT_FALSE(runTask(store.setInt("count", 1)));
    EXPECT_FALSE(runTask(store.remove("phone")));
    // The failed writes leave the store with the value it held before them.
    EXPECT_EQ(store.getString("phone"), QString("+77001234567"));
}

TEST(FilePreferenceStoreWithoutStorage, ReadsEmptyAndEveryWriteFails) {
    // An empty path means no file at all: reads give nothing and each write reports false.
    FilePreferenceStore store{QString()};
    EXPECT_FALSE(runTask(store.setString("phone", "+77001234567")));
    EXPECT_FALSE(runTask(store.setInt("count", 1)));
    runTask(store.reload());
    EXPECT_EQ(store.getString("phone"), std::nullopt);
}

}  // namespace
}  // namespace orvek
