/*
 * Tests OutboxStore against a temporary LOCALAPPDATA. Adding a request copies its files into an
 * entry folder under "ORVEK Service/outbox"; waiting() lists entries oldest first, setAside moves
 * one into "refused", and remove deletes it. Reading an entry that is damaged in any of a series
 * of ways moves it into "damaged" while the others are still listed. A size or disk limit, a
 * missing file or a folder given as a file refuses the add with a reason and leaves no staging
 * folder. Without LOCALAPPDATA nothing is queued, and leftover staging folders are swept when a
 * store is built.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/environment.h"
#include "requests/outbox_store.h"
#include "run_task.h"

namespace orvek {
namespace {

// LOCALAPPDATA in a temporary folder, and nothing else.
class LocalAppData final : public Environment {
public:
    explicit LocalAppData(QString folder) : folder_(std::move(folder)) {}
    std::optional<QString> variable(const QString& name) const override {
        // Only LOCALAPPDATA has a value; an empty folder string is still returned as a value
        // rather than nullopt, which the last test relies on.
        return name == u"LOCALAPPDATA" ? std::optional(folder_) : std::nullopt;
    }
    QString hostName() const override { return QStringLiteral("PC"); }
    QString programFolder() const override { return {}; }
    QString workingFolder() const override { return {}; }

private:
    QString folder_;
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives a marker that no expected content equals, so the
    // comparison fails visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class OutboxStoreTest : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // Sits under the temporary folder because LocalAppData answers LOCALAPPDATA with dir_.
    QString outbox() const { return dir_.filePath(QStringLiteral("ORVEK Service/outbox")); }
    QStringList folders(const QString& under) const {
        // Folder names only, without "." and "..", sorted by name, so at(0) is the first in name
        // order.
        return QDir(under).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    void add(OutboxStore& store, const QString& problem, std::vector<ServiceRequestFile> files) {
        test::runTask(store.add({QStringLiteral("+77011234567"), QStringLiteral("Алия"),
                                 QStringLiteral("Ахметова"), QStringLiteral("ТОО Ромашка")},
                                {QStringLiteral("ул. Абая 1"), QStringLiteral("каб. 5"), problem},
                                std::move(files)));
    }
    // Returns the reason carried by the OutboxRefused that add throws; if add queues instead, the
    // test fails and failed is returned only to satisfy the return type.
    OutboxRefused::Reason refusal(OutboxStore& store, std::vector<ServiceRequestFile> files) {
        try {
            add(store, QStringLiteral("x"), std::move(files));
        } catch (const OutboxRefused& refused) {
            return refused.reason;
        }
        ADD_FAILURE() << "queued";
        return OutboxRefused::Reason::failed;
    }

    QTemporaryDir dir_;
    LocalAppData environment_{dir_.path()};
};

TEST_F(OutboxStoreTest, KeepsRequestsWithCopiesOfTheirFilesOldestFirst) {
    // copyPiece is 3 while the photo has 17 bytes; the byte comparison below checks that the copy
    // comes out whole.
    OutboxStore store(environment_, {.copyPiece = 3});
    int changes = 0;
    // Counts changed signals; the two adds below must give exactly 2.
    QObject::connect(&store, &OutboxStore::changed, [&] { ++changes; });
    const QByteArray photo("\x89PNG\r\n\x1a\n\0\xff binary", 17);
    const QString photoPath = file(QStringLiteral("photo.png"), photo);
    add(store, QStringLiteral("Первая"), {{photoPath, QStringLiteral("фото.png")}});
    add(store, QStringLiteral("Вторая"), {});
    // The copy is the outbox's own: the picked file may go.
    QFile::remove(photoPath);

    std::vector<WaitingRequest> waiting = store.waiting();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(changes, 2);
    const OutboxEntry& first = waiting[0].entry;
    EXPECT_EQ(first.texts.problem, QStringLiteral("Первая"));
    EXPECT_EQ(first.texts.place, QStringLiteral("каб. 5"));
    EXPECT_EQ(first.profile.company, QStringLiteral("ТОО Ромашка"));
    EXPECT_EQ(first.idempotencyKey.size(), 32);
    EXPECT_NE(first.idempotencyKey, waiting[1].entry.idempotencyKey);
    ASSERT_EQ(first.files.size(), 1u);
    EXPECT_EQ(first.files[0].name, QStringLiteral("фото.png"));
    // filePath gives a backslash path, turned into forward slashes before reading.
    EXPECT_EQ(readAll(waiting[0].filePath(0).replace(u'\\', u'/')), photo);
    EXPECT_EQ(waiting[1].entry.texts.problem, QStringLiteral("Вторая"));

    store.setAside(waiting[0]);
    store.remove(waiting[1]);
    EXPECT_TRUE(store.waiting().empty());
    // After setAside and remove, the outbox holds only "refused", with the one entry that was set
    // aside.
    EXPECT_EQ(folders(outbox() + QStringLiteral("/refused")).size(), 1);
    EXPECT_EQ(folders(outbox()), QStringList{QStringLiteral("refused")});
}

// Whatever is wrong with one entry, it is set aside and the others still go.
TEST_F(OutboxStoreTest, ADamagedEntryIsSetAsideAndNeverBlocksTheOthers) {
    const QByteArray content = "scan";
    const QString scan = file(QStringLiteral("scan.pdf"), content);
    struct Damage {
        const char* what;
        std::function<void(const QString& folder)> apply;
    };
    // Each damage works on the entry folder's request.json, or on its copy file "1".
    const auto entryFile = [](const QString& folder) { return folder + "/request.json"; };
    const auto rewrite = [&](const QString& folder, const QByteArray& from, const QByteArray& to) {
        QByteArray json = readAll(entryFile(folder));
        json.replace(from, to);
        writeFile(entryFile(folder), json);
    };
    const std::vector<Damage> damages = {
        {"no entry file", [&](const QString& f) { QFile::remove(entryFile(f)); }},
        {"not JSON", [&](const QString& f) { writeFile(entryFile(f), "{\"layout\": 1,"); }},
        {"empty entry file", [&](const QString& f) { writeFile(entryFile(f), ""); }},
        {"entry file is a folder",
         [&](const QString& f) {
             QFile::remove(entryFile(f));
             QDir().mkpath(entryFile(f));
         }},
        {"entry file over 1 MiB",
         [&](const QString& f) { writeFile(entryFile(f), QByteArray((1 << 20) + 1, ' ')); }},
        {"other layout", [&](const QString& f) { rewrite(f, "\"layout\": 1", "\"layout\": 2"); }},
        {"problem not text",
         [&](const QString& f) { rewrite(f, "\"problem\": \"x\"", "\"problem\": 1"); }},
        {"another key",
         [&](const QString& f) {
             rewrite(f, "\"idempotency_key\": \"", "\"idempotency_key\": \"0");
         }},
        {"negative size", [&](const QString& f) { rewrite(f, "\"size\": 4", "\"size\": -4"); }},
        {"copy missing", [&](const QString& f) { QFile::remove(f + "/1"); }},
        {"copy cut short", [&](const QString& f) { writeFile(f + "/1", "sc"); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each case starts from an empty outbox with two entries, and damages the one first in
        // name order; the survivor "y" shows that this folder is the older entry.
        QDir(outbox()).removeRecursively();
        OutboxStore store(environment_);
        add(store, QStringLiteral("x"), {{scan, QStringLiteral("scan.pdf")}});
        add(store, QStringLiteral("y"), {{scan, QStringLiteral("scan.pdf")}});
        const QString damaged = folders(outbox()).at(0);
        damage.apply(outbox() + u'/' + damaged);

        const std::vector<WaitingRequest> waiting = store.waiting();
        ASSERT_EQ(waiting.size(), 1u);
        EXPECT_EQ(waiting[0].entry.texts.problem, QStringLiteral("y"));
        EXPECT_EQ(folders(outbox() + QStringLiteral("/damaged")), QStringList{damaged});
        // A second listing still gives one entry: the damaged one stays in "damaged" and is not
        // picked up again.
        EXPECT_EQ(store.waiting().size(), 1u);
    }
}

TEST_F(OutboxStoreTest, WhatCannotBeKeptIsNotQueuedAndLeavesNothingBehind) {
    const QString small = file(QStringLiteral("small.bin"), QByteArray(400, 's'));
    const QString large = file(QStringLiteral("large.bin"), QByteArray(601, 'l'));
    const QString missing = dir_.filePath(QStringLiteral("missing.bin"));
    const QString folder = dir_.filePath(QStringLiteral("a folder"));
    QDir().mkpath(folder);
    struct Case {
        const char* what;
        OutboxLimits limits;
        std::vector<QString> files;
        std::optional<OutboxRefused::Reason> refused;
    };
    // One 400-byte request waits before each case. With maxFileBytes 1001, adding the 601-byte
    // file gives 400 + 601 = 1001 and is accepted; adding another 1-byte file makes 1002 and is
    // refused as too large. The limit counts waiting bytes together with the new ones.
    const std::vector<Case> cases = {
        {"exactly the limit with the one waiting", {.maxFileBytes = 1001}, {large}, std::nullopt},
        {"one byte over the limit with the one waiting",
         {.maxFileBytes = 1001},
         {large, QString()},
         OutboxRefused::Reason::tooLarge},
        {"over the limit alone", {.maxFileBytes = 500}, {large}, OutboxRefused::Reason::tooLarge},
        {"no room on the disk",
         {.diskReserve = qint64(1) << 60},
         {small},
         OutboxRefused::Reason::noSpace},
        {"a file that has gone", {}, {missing}, OutboxRefused::Reason::failed},
        {"a folder for a file", {}, {folder}, OutboxRefused::Reason::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(outbox()).removeRecursively();
        // One request of 400 bytes waits already.
        OutboxStore earlier(environment_);
        add(earlier, QStringLiteral("waiting"), {{small, QStringLiteral("small.bin")}});
        OutboxStore store(environment_, c.limits);
        std::vector<ServiceRequestFile> files;
        for (const QString& path : c.files) {
            files.push_back({path.isEmpty() ? dir_.filePath(QStringLiteral("one.bin")) : path,
                             QStringLiteral("f")});
        }
        if (c.files.size() == 2) {
            writeFile(files[1].path, "1");
        }
        if (c.refused) {
            EXPECT_EQ(refusal(store, files), *c.refused);
            EXPECT_EQ(store.waiting().size(), 1u);
            // A refused add must leave no staging folder behind.
            EXPECT_TRUE(folders(outbox() + QStringLiteral("/.staging")).isEmpty());
        } else {
            add(store, QStringLiteral("new"), files);
            EXPECT_EQ(store.waiting().size(), 2u);
        }
    }
}

TEST_F(OutboxStoreTest, WithoutLocalAppDataNothingIsQueued) {
    // An empty LOCALAPPDATA value is treated as no outbox folder at all.
    LocalAppData none{QString()};
    OutboxStore store(none);
    EXPECT_EQ(store.folder(), std::nullopt);
    EXPECT_EQ(refusal(store, {}), OutboxRefused::Reason::failed);
    EXPECT_TRUE(store.waiting().empty());
}

// What a process that ended mid-copy left is swept, never sent.
TEST_F(OutboxStoreTest, AStagingFolderOfAnEndedProcessIsSweptAndForeignFoldersIgnored) {
    // A staging folder that exists before the store is built is removed on construction; a folder
    // not named like an entry is left in place and never listed.
    QDir().mkpath(outbox() +
                  QStringLiteral("/.staging/000000000000001-0123456789abcdef0123456789abcdef"));
    QDir().mkpath(outbox() + QStringLiteral("/not-an-entry"));
    OutboxStore store(environment_);
    EXPECT_TRUE(store.waiting().empty());
    EXPECT_FALSE(QDir(outbox() + QStringLiteral("/.staging")).exists());
    EXPECT_TRUE(QDir(outbox() + QStringLiteral("/not-an-entry")).exists());
}

}  // namespace
}  // namespace orvek
