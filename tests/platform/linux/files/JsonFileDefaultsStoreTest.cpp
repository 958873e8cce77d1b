/*
 * Checks JsonFileDefaultsStore, the JSON settings file that the program and the separate defaults
 * tool both read and write. It also checks JsonObjectSalvage and the store's strict typed reads.
 * Writes made in the process wait until the event loop turns or flush is called, and are then
 * merged under a writer lock into the file as it is on disk. A damaged or refused file is read as
 * far as possible and kept aside as .unreadable, and this shows in isValueKnown and readProblem.
 * Other tests race the tool, kill it mid-write, plant the leftovers of killed writers, and replace
 * the file by renames during reads.
 */
#include "platform/linux/files/JsonFileDefaultsStore.h"
#include "platform/linux/files/JsonObjectSalvage.h"
#include "platform/linux/files/WriterLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tolvi {
namespace {

// The store is shared between the program and the tolvi-defaults tool: these tests run the
// tool as a second process, since an in-process cache would hide a type lost on disk.
class JsonFileDefaultsStoreTest : public ::testing::Test
{
protected:
    // Removes every regular file in the store's folder, so no earlier test's file, lock or kept
    // copy is seen. The killed-writer test calls this again for each of its cases.
    void SetUp() override
    {
        path = JsonFileDefaultsStore::standardPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        for (const QString &name : QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files))
            QFile::remove(QFileInfo(path).absolutePath() + QLatin1Char('/') + name);
    }

    // Runs the tool whose path TOLVI_DEFAULTS_TOOL gives at build time and waits up to 10 s. It
    // returns the tool's trimmed standard output, and its exit code only when a pointer is passed.
    static QString tool(const QStringList &arguments, int *exitCode = nullptr)
    {
        QProcess process;
        process.start(QStringLiteral(TOLVI_DEFAULTS_TOOL), arguments);
        EXPECT_TRUE(process.waitForFinished(10000));
        if (exitCode)
            *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Writes the bytes straight into the file, without a store, to set up damaged or unusual
    // contents.
    void writeRaw(const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QString path;
};

TEST_F(JsonFileDefaultsStoreTest, TypesSurviveTheTripToAnotherProcessAndBack)
{
    JsonFileDefaultsStore store(path);
    store.setBool(QStringLiteral("a.bool"), true);
    store.setInteger(QStringLiteral("a.int"), 5);
    store.setNumber(QStringLiteral("a.float"), 0.25);
    store.setStringArray(QStringLiteral("a.list"), {QStringLiteral("only")});
    // An empty list is stored as well, and the tool later prints it as [].
    store.setStringArray(QStringLiteral("a.empty"), {});
    // Read back at once in this process; in the file at the end of this turn of the loop.
    EXPECT_EQ(store.integerIfInteger(QStringLiteral("a.int")), 5);
    EXPECT_TRUE(store.hasPendingWrites());
    // One pass of the event loop runs the store's deferred write, after which nothing is pending.
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.hasPendingWrites());

    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a.bool")}), QStringLiteral("true"));
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a.int")}), QStringLiteral("5"));
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a.float")}), QStringLiteral("0.25"));
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a.list")}),
              QStringLiteral("[\"only\"]"));
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a.empty")}), QStringLiteral("[]"));
    int exitCode = 0;
    // Reading a key that is absent exits with 1.
    tool({QStringLiteral("read"), QStringLiteral("missing")}, &exitCode);
    EXPECT_EQ(exitCode, 1);

    // The tool takes YES as a boolean. -string keeps 500 a string, which integerIfInteger then
    // refuses below.
    tool({QStringLiteral("write"), QStringLiteral("b.bool"), QStringLiteral("-bool"),
          QStringLiteral("YES")});
    tool({QStringLiteral("write"), QStringLiteral("b.int"), QStringLiteral("-int"),
          QStringLiteral("-3")});
    tool({QStringLiteral("write"), QStringLiteral("b.string"), QStringLiteral("-string"),
          QStringLiteral("500")});
    tool({QStringLiteral("write"), QStringLiteral("b.list"), QStringLiteral("-array"),
          QStringLiteral("retention")});
    tool({QStringLiteral("delete"), QStringLiteral("a.float")});
    // A value that does not parse as an integer ends the tool with 2, and the key is not written.
    tool({QStringLiteral("write"), QStringLiteral("b.bad"), QStringLiteral("-int"),
          QStringLiteral("seven")},
         &exitCode);
    EXPECT_EQ(exitCode, 2);

    JsonFileDefaultsStore fresh(path);
    EXPECT_EQ(fresh.boolIfBool(QStringLiteral("b.bool")), true);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("b.int")), -3);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("b.string")), std::nullopt);
    EXPECT_EQ(fresh.stringIfString(QStringLiteral("b.string")), QStringLiteral("500"));
    EXPECT_EQ(fresh.stringArray(QStringLiteral("b.list")),
              QStringList{QStringLiteral("retention")});
    EXPECT_EQ(fresh.stringArray(QStringLiteral("a.empty")), QStringList{});
    EXPECT_FALSE(fresh.contains(QStringLiteral("a.float")));
    EXPECT_FALSE(fresh.contains(QStringLiteral("b.bad")));
    // The first process's own keys were not lost to the tool's writes.
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("a.int")), 5);

    // The running store picks the outside change up by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.contains(QStringLiteral("b.list")); }, 5000));
    // a.float was deleted by the tool, and the running store sees that without being told.
    EXPECT_FALSE(store.contains(QStringLiteral("a.float")));
}

TEST_F(JsonFileDefaultsStoreTest, ADamagedFileIsReadAsFarAsItGoesAndNeverShrunkByAWrite)
{
    // The text stops after 3 with no closing brace. Salvage takes the first three pairs and marks
    // the read incomplete.
    const QByteArray damaged =
        "{\"Logbook.isEnabled\": true, \"tolvi.settings.maxHistoryCount\": 0, "
        "\"w.string\": \"kept\", \"tolvi.settings.maxHistoryAgeDays\": 3";
    writeRaw(damaged);
    JsonFileDefaultsStore store(path);
    EXPECT_EQ(store.boolIfBool(QStringLiteral("Logbook.isEnabled")), true);
    EXPECT_EQ(store.integerIfInteger(QStringLiteral("tolvi.settings.maxHistoryCount")), 0);
    EXPECT_EQ(store.stringIfString(QStringLiteral("w.string")), QStringLiteral("kept"));
    // "3" runs into the end of the text: it may have been "30"; not taken, and not known.
    EXPECT_FALSE(store.contains(QStringLiteral("tolvi.settings.maxHistoryAgeDays")));
    // With the read incomplete, a key absent from the text may have been lost. So neither the cut
    // key nor an unrelated one counts as known, while a key that was read does.
    EXPECT_FALSE(store.isValueKnown(QStringLiteral("tolvi.settings.maxHistoryAgeDays")));
    EXPECT_FALSE(store.isValueKnown(QStringLiteral("anything.else")));
    EXPECT_TRUE(store.isValueKnown(QStringLiteral("w.string")));
    // readProblem names the file's path.
    EXPECT_TRUE(store.readProblem().contains(path)) << store.readProblem().toStdString();

    // The tool shows what could be read, says the rest could not, and its write keeps it all.
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("w.string")}), QStringLiteral("kept"));
    int exitCode = -1;
    // The tool's write to the damaged file succeeds. The damaged bytes are kept unchanged as
    // .unreadable, and the new file holds the salvaged pairs plus the new key.
    tool({QStringLiteral("write"), QStringLiteral("Logbook.minimumLevel"), QStringLiteral("-int"),
          QStringLiteral("0")},
         &exitCode);
    EXPECT_EQ(exitCode, 0);
    QFile kept(path + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    {
        JsonFileDefaultsStore fresh(path);
        EXPECT_TRUE(fresh.readProblem().isEmpty());
        EXPECT_EQ(fresh.boolIfBool(QStringLiteral("Logbook.isEnabled")), true);
        EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("tolvi.settings.maxHistoryCount")), 0);
        EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("Logbook.minimumLevel")), 0);
        // What was lost stays unknown across starts, as long as the damaged copy is kept.
        EXPECT_FALSE(fresh.isValueKnown(QStringLiteral("tolvi.settings.maxHistoryAgeDays")));
        // Written, it is known; removed, it is known to be absent.
        fresh.setInteger(QStringLiteral("tolvi.settings.maxHistoryAgeDays"), 7);
        // The removal is written as an absence, so afterwards the key counts as known even though
        // it is no longer stored.
        fresh.removeObject(QStringLiteral("w.string"));
        ASSERT_TRUE(fresh.flush());
    }
    JsonFileDefaultsStore again(path);
    EXPECT_EQ(again.integerIfInteger(QStringLiteral("tolvi.settings.maxHistoryAgeDays")), 7);
    EXPECT_FALSE(again.contains(QStringLiteral("w.string")));
    EXPECT_TRUE(again.isValueKnown(QStringLiteral("w.string")));
    EXPECT_FALSE(again.snapshot().contains(QStringLiteral("w.string")));

    // A JSON document that is not an object: nothing read, nothing known.
    QFile::remove(path + QStringLiteral(".unreadable"));
    // This text parses as JSON, but it is an array and not an object.
    writeRaw("[1, 2]");
    JsonFileDefaultsStore arrayFile(path);
    EXPECT_TRUE(arrayFile.snapshot().isEmpty());
    EXPECT_FALSE(arrayFile.isValueKnown(QStringLiteral("tolvi.settings.maxHistoryCount")));
    // An empty file was cut short: the program never writes one.
    writeRaw("");
    EXPECT_FALSE(JsonFileDefaultsStore(path).isValueKnown(QStringLiteral("k")));
    // No file at all: every key truly absent.
    QFile::remove(path);
    // With neither the file nor a kept copy there, every key is known to be absent.
    EXPECT_TRUE(JsonFileDefaultsStore(path).isValueKnown(QStringLiteral("k")));
}

TEST_F(JsonFileDefaultsStoreTest, TheKeptCopyFillsInWhatAShrunkFileLacks)
{
    // An earlier version replaced a damaged file by the one key it wrote.
    writeRaw("{\"Logbook.isEnabled\": false}");
    // The kept copy fails strict parsing only because of a trailing comma. Salvage reads past it
    // and calls the read complete.
    QFile kept(path + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("{\"Logbook.isEnabled\": true, \"tolvi.settings.hasCompletedOnboarding\": true, "
               "\"tolvi.settings.maxHistoryCount\": 0,}");
    kept.close();

    {
        JsonFileDefaultsStore store(path);
        EXPECT_EQ(store.boolIfBool(QStringLiteral("Logbook.isEnabled")), false); // the file wins
        EXPECT_EQ(store.boolIfBool(QStringLiteral("tolvi.settings.hasCompletedOnboarding")), true);
        EXPECT_EQ(store.integerIfInteger(QStringLiteral("tolvi.settings.maxHistoryCount")), 0);
        // The kept copy lost nothing (only a trailing comma): every other key is truly absent.
        EXPECT_TRUE(store.isValueKnown(QStringLiteral("tolvi.settings.maxHistoryAgeDays")));
        // A key removed stays removed, though the kept copy still holds it.
        store.removeObject(QStringLiteral("tolvi.settings.hasCompletedOnboarding"));
        // flush writes at once and returns whether the write landed.
        ASSERT_TRUE(store.flush());
    }
    JsonFileDefaultsStore fresh(path);
    EXPECT_FALSE(fresh.contains(QStringLiteral("tolvi.settings.hasCompletedOnboarding")));
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("tolvi.settings.maxHistoryCount")), 0);
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("tolvi.settings.maxHistoryCount")}),
              QStringLiteral("0"));
    // The write took the recovered keys into the file itself.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("tolvi.settings.maxHistoryCount"));
}

TEST_F(JsonFileDefaultsStoreTest, AMergedWriteIsMadeAgainAgainstTheFileWhenItLands)
{
    JsonFileDefaultsStore store(path);
    store.setStringArray(QStringLiteral("list"), {QStringLiteral("a")});
    ASSERT_TRUE(store.flush());
    // add builds a merge function. It receives the stored value, or nothing when the key is
    // absent, and returns that list with the item appended.
    auto add = [](const QString &item) {
        return [item](const std::optional<QJsonValue> &stored) -> std::optional<QJsonValue> {
            QJsonArray array = stored ? stored->toArray() : QJsonArray();
            array.append(item);
            return QJsonValue(array);
        };
    };
    // Another process adds "b" after this store last read the file; this store adds "c".
    tool({QStringLiteral("write"), QStringLiteral("list"), QStringLiteral("-array"),
          QStringLiteral("a"), QStringLiteral("b")});
    // The store keeps the function, not its result. At flush it is applied to the tool's [a, b],
    // which gives [a, b, c] and not [a, c].
    store.mergeObject(QStringLiteral("list"), add(QStringLiteral("c")));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("list")}),
              QStringLiteral("[\"a\",\"b\",\"c\"]"));
    EXPECT_EQ(store.stringArray(QStringLiteral("list")),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(JsonFileDefaultsStoreTest, LinksAndOtherUsersFilesAreNeverReadOrWrittenThrough)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString elsewhere =
        QDir::tempPath() +
        QStringLiteral("/tolvi-defaults-target-%1").arg(QCoreApplication::applicationPid());
    const QByteArray target = "{\"tolvi.settings.maxHistoryCount\": 0}";
    {
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(target);
    }
    // The store's path becomes a symbolic link to the file in the temporary folder.
    ASSERT_TRUE(QFile::link(elsewhere, path));
    {
        JsonFileDefaultsStore store(path);
        // Nothing is read through the link, no key counts as known, and readProblem names the
        // link.
        EXPECT_FALSE(store.contains(QStringLiteral("tolvi.settings.maxHistoryCount")));
        EXPECT_FALSE(store.isValueKnown(QStringLiteral("tolvi.settings.maxHistoryCount")));
        EXPECT_TRUE(store.readProblem().contains(QStringLiteral("symbolic link")));
        store.setInteger(QStringLiteral("k"), 1);
        ASSERT_TRUE(store.flush());
    }
    // What the link pointed to is untouched; the link itself is kept aside; the file is the
    // store's own now, private.
    QFile file(elsewhere);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), target);
    EXPECT_EQ(QFileInfo(path + QStringLiteral(".unreadable")).symLinkTarget(), elsewhere);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    struct stat info;
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    // 0600 gives read and write to the owner only.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    QFile::remove(elsewhere);

    // A file others may write is read, and made private; so is the folder.
    QFile::remove(path + QStringLiteral(".unreadable"));
    // The file is made writable by everyone, and its folder too, before a store opens it.
    writeRaw("{\"k\": 2}");
    ::chmod(QFile::encodeName(path).constData(), 0666);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    EXPECT_EQ(JsonFileDefaultsStore(path).integerIfInteger(QStringLiteral("k")), 2);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The folder is narrowed to 0700.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // Another user's file is not read (only root can make one here).
    if (::geteuid() == 0) {
        // After the owner is changed, the store refuses to read the file. Its write replaces the
        // file with one owned by the test's user.
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        JsonFileDefaultsStore foreign(path);
        EXPECT_FALSE(foreign.contains(QStringLiteral("k")));
        EXPECT_TRUE(foreign.readProblem().contains(QStringLiteral("another user")));
        foreign.setInteger(QStringLiteral("k"), 3);
        ASSERT_TRUE(foreign.flush());
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(JsonFileDefaultsStore(path).integerIfInteger(QStringLiteral("k")), 3);
    }
}

TEST_F(JsonFileDefaultsStoreTest, TwoWritersNeverTearTheFileOrLoseKeys)
{
    JsonFileDefaultsStore store(path);
    QProcess other;
    // The tool's path is passed as the script's $0. The loop writes tool.1 to tool.25 and exits
    // with 1 at the first write that fails.
    other.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("for i in $(seq 1 25); do \"$0\" write tool.$i -int $i || exit 1; "
                                "done"),
                 QStringLiteral(TOLVI_DEFAULTS_TOOL)});
    ASSERT_TRUE(other.waitForStarted());
    // Each turn sets one key and runs the event loop, so the store writes while the tool is
    // writing. Both sets of 25 keys must be on disk at the end.
    for (int i = 1; i <= 25; ++i) {
        store.setInteger(QStringLiteral("program.%1").arg(i), i);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(other.waitForFinished(60000));
    ASSERT_EQ(other.exitCode(), 0);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    // The file is read raw, not through a store, so a torn file shows as a parse error and a lost
    // write as a missing key.
    const QJsonObject onDisk = QJsonDocument::fromJson(file.readAll(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    for (int i = 1; i <= 25; ++i) {
        EXPECT_EQ(onDisk.value(QStringLiteral("tool.%1").arg(i)).toInteger(), i);
        EXPECT_EQ(onDisk.value(QStringLiteral("program.%1").arg(i)).toInteger(), i);
    }
}

TEST_F(JsonFileDefaultsStoreTest, WritesOfOneTurnLandTogetherAndUnchangedValuesWriteNothing)
{
    JsonFileDefaultsStore store(path);
    store.setInteger(QStringLiteral("k"), 1);
    ASSERT_TRUE(store.flush());

    // Values that are already so change nothing and leave nothing to write.
    store.setInteger(QStringLiteral("k"), 1);
    // Setting a key to its current value, or removing a key that is absent, leaves nothing to
    // write.
    store.removeObject(QStringLiteral("absent"));
    EXPECT_FALSE(store.hasPendingWrites());

    store.setInteger(QStringLiteral("a"), 1);
    store.setInteger(QStringLiteral("b"), 2);
    store.setInteger(QStringLiteral("a"), 3);
    // Not in the file while the turn goes on; all of it, at once, when it ends.
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("b")}), QString());
    QCoreApplication::processEvents();
    // a was set twice, and only its last value, 3, reaches the file.
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a")}), QStringLiteral("3"));
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("b")}), QStringLiteral("2"));
}

TEST_F(JsonFileDefaultsStoreTest, NoWriteGoesAheadWithoutTheLockAndNoneIsLost)
{
    JsonFileDefaultsStore store(path);
    // The store's lock is taken with a zero wait, as another writer would hold it.
    WriterLock other = WriterLock::acquire(store.lockPath(), 0);
    ASSERT_TRUE(other.isHeld());
    store.setInteger(QStringLiteral("held"), 1);
    // With a 200 ms limit, flush gives up while the lock is held and writes nothing, not even a
    // new file.
    EXPECT_FALSE(store.flush(200));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(store.integerIfInteger(QStringLiteral("held")), 1); // still seen in the process

    // Meanwhile another writer changed the file: the write merges into what is there now.
    other.release();
    tool({QStringLiteral("write"), QStringLiteral("outside"), QStringLiteral("-int"),
          QStringLiteral("2")});
    // The change held in the process was kept. Now that the lock is free, it is merged with the
    // tool's key, and the store also takes up the tool's value.
    EXPECT_TRUE(store.flush());
    JsonFileDefaultsStore fresh(path);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("held")), 1);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("outside")), 2);
    EXPECT_EQ(store.integerIfInteger(QStringLiteral("outside")), 2);
}

// Every name in the preferences folder.
QStringList folderEntries(const QString &path)
{
    // Hidden and system entries are listed as well, so dot files and broken links left behind show
    // up. The list is sorted for comparison with a fixed one.
    QStringList entries =
        QDir(QFileInfo(path).absolutePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

TEST_F(JsonFileDefaultsStoreTest, WhatAKilledWriterLeftIsClearedByTheNextWrite)
{
    const QString folder = QFileInfo(path).absolutePath() + u'/';
    auto plant = [](const QString &file, const QByteArray &bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    struct Case
    {
        const char *name;
        std::function<void(const JsonFileDefaultsStore &)> leave;
    };
    const Case cases[] = {
        {"temporary copies: empty, cut short, complete",
         [&](const JsonFileDefaultsStore &store) {
             // Temporary copies named by the store's prefix plus a number and a suffix. Whether
             // empty, cut short or whole, each is removed, and the whole one's seed of 9 is not
             // taken as a setting.
             plant(store.temporaryPrefix() + QStringLiteral("4242-aB3dEf"), {});
             plant(store.temporaryPrefix() + QStringLiteral("4243-Zz09Qq"), "{\"seed\": ");
             plant(store.temporaryPrefix() + QStringLiteral("4244-xyzXYZ"), "{\"seed\": 9}\n");
         }},
        {"a chain of removal locks of the earlier lock files",
         [&](const JsonFileDefaultsStore &store) {
             // Plants the lock file and, four deep, a lock named after the one before it with
             // .rmlock added.
             QString name = store.lockPath();
             for (int depth = 0; depth < 4; ++depth) {
                 plant(name, "12345\ntolvi-defaults\nhost\n");
                 name += QStringLiteral(".rmlock");
             }
         }},
        {"the lock, held by a writer that was killed",
         [&](const JsonFileDefaultsStore &store) {
             const QByteArray lock = QFile::encodeName(store.lockPath());
             // The child opens the lock, takes an exclusive flock and kills itself. The kernel
             // drops a flock when its holder dies, so the file stays but the lock is free.
             const pid_t child = ::fork();
             if (child == 0) {
                 const int fd = ::open(lock.constData(), O_RDWR | O_CREAT, 0600);
                 ::flock(fd, LOCK_EX);
                 ::kill(::getpid(), SIGKILL);
             }
             int status = 0;
             ASSERT_EQ(::waitpid(child, &status, 0), child);
             ASSERT_TRUE(WIFSIGNALED(status));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        writeRaw("{\"seed\": 1}");
        JsonFileDefaultsStore store(path);
        // The leftovers are planted after the store is built, so only the next write can clear
        // them.
        c.leave(store);
        // A file of the user's that only looks alike, and a link, are never touched.
        plant(folder + QStringLiteral("defaults.json.backup"), "{}");
        // A link whose name carries the temporary prefix must survive, and so must the file it
        // points to.
        ASSERT_TRUE(QFile::link(folder + QStringLiteral("defaults.json.backup"),
                                store.temporaryPrefix() + QStringLiteral("1-linked")));

        QElapsedTimer timer;
        timer.start();
        store.setInteger(QStringLiteral("next"), 2);
        ASSERT_TRUE(store.flush(5000));
        // flush may wait up to 5 s, but it must finish in under 2 s because no leftover lock holds
        // it up.
        EXPECT_LT(timer.elapsed(), 2000); // no lock left to wait out
        // Only the settings file, the lock, the look-alike file and the link remain.
        EXPECT_EQ(folderEntries(path), (QStringList{QStringLiteral("defaults.json"),
                                                    QStringLiteral("defaults.json.backup"),
                                                    QStringLiteral("defaults.json.lock"),
                                                    QStringLiteral("defaults.json.tmp-1-linked")}));
        JsonFileDefaultsStore fresh(path);
        EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("seed")), 1);
        EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("next")), 2);
        EXPECT_TRUE(fresh.readProblem().isEmpty());
    }
}

TEST_F(JsonFileDefaultsStoreTest, ToolWritesKilledAtAnyMomentLoseNothingAndLeaveNothing)
{
    // A large value makes each write long enough for the kills to land inside it.
    JsonFileDefaultsStore seed(path);
    // 1 << 20 is 1,048,576 characters, which makes each write take long enough to be hit.
    seed.setString(QStringLiteral("bulk"), QString(1 << 20, u'x'));
    seed.setInteger(QStringLiteral("seed"), 1);
    ASSERT_TRUE(seed.flush());

    QElapsedTimer timer;
    timer.start();
    int exitCode = -1;
    tool({QStringLiteral("write"), QStringLiteral("timed"), QStringLiteral("-int"),
          QStringLiteral("0")},
         &exitCode);
    ASSERT_EQ(exitCode, 0);
    // The time of one uninterrupted tool write, at least 10 ms, scales the kill delays below.
    const qint64 runMs = std::max<qint64>(timer.elapsed(), 10);

    // Kills at moments spread over the whole run of a write, from its start to past its end,
    // and as soon as a write's temporary copy shows: in the middle of writing it.
    constexpr int kills = 24;
    const QString temporaryPrefix = QFileInfo(seed.temporaryPrefix()).fileName();
    auto writing = [&] { return !folderEntries(path).filter(temporaryPrefix).isEmpty(); };
    QStringList finished;
    int caughtWriting = 0;
    for (int i = 0; i < kills; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        QProcess process;
        process.start(QStringLiteral(TOLVI_DEFAULTS_TOOL),
                      {QStringLiteral("write"), key, QStringLiteral("-int"), QString::number(i)});
        ASSERT_TRUE(process.waitForStarted());
        // Taken now: a process that ended and was reaped has none, and kill(0) would reach
        // this whole process group.
        const pid_t pid = pid_t(process.processId());
        ASSERT_GT(pid, 0);
        if (i % 2 == 0) {
            // Even runs sleep runMs × 1.2 × i / 24 ms. With runMs = 50 and i = 22 that is 55,000
            // µs, so these kills spread from a write's start to about 10% past its end.
            std::this_thread::sleep_for(std::chrono::microseconds(runMs * 1200 * i / kills));
        } else {
            QElapsedTimer waited;
            waited.start();
            // Odd runs poll every 100 µs until a temporary copy shows, the tool ends, or four run
            // times pass.
            while (!writing() && waited.elapsed() < 4 * runMs &&
                   process.state() == QProcess::Running)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Checked just before the kill, and a true result adds 1.
        caughtWriting += writing();
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(process.waitForFinished(10000));
        // A tool that exited with 0 before the kill landed has finished its write, so its key must
        // be in the file.
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            finished.append(key);
    }
    // The entries besides the file and the lock that the kills left behind, used only in the
    // printed figures.
    const qsizetype leftBehind = folderEntries(path).size() - 2;
    // One more write must clear everything the killed writes left, so only the file and the lock
    // remain.
    tool({QStringLiteral("write"), QStringLiteral("last"), QStringLiteral("-int"),
          QStringLiteral("1")},
         &exitCode);
    ASSERT_EQ(exitCode, 0);
    std::printf("[ figures ] %d kills (a write takes %lld ms), %d while a copy was written: "
                "%lld files left, %lld writes finished\n",
                kills, static_cast<long long>(runMs), caughtWriting,
                static_cast<long long>(leftBehind), static_cast<long long>(finished.size()));

    EXPECT_EQ(folderEntries(path),
              (QStringList{QStringLiteral("defaults.json"), QStringLiteral("defaults.json.lock")}));
    JsonFileDefaultsStore fresh(path);
    EXPECT_TRUE(fresh.readProblem().isEmpty());
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("seed")), 1);
    EXPECT_EQ(fresh.stringIfString(QStringLiteral("bulk"))->size(), 1 << 20);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("last")), 1);
    for (const QString &key : finished)
        EXPECT_TRUE(fresh.contains(key)) << qPrintable(key);
}

TEST_F(JsonFileDefaultsStoreTest, AnOrdinaryAtomicReplaceIsReadCleanly)
{
    writeRaw("{\"n\": 0}");
    JsonFileDefaultsStore store(path);
    // Another writer (an editor, a script) replaces the file by renames as fast as it can.
    std::atomic<bool> done = false;
    // Writes a sibling file and renames it over the target in a loop. Each rename replaces the
    // file whole, so a reload sees either the old file or the new one.
    std::thread replacer([&] {
        const QByteArray target = QFile::encodeName(path);
        const QByteArray temporary = target + ".other";
        for (int n = 1; !done; ++n) {
            QFile out(QFile::decodeName(temporary));
            if (!out.open(QIODevice::WriteOnly))
                return;
            out.write(QStringLiteral("{\"n\": %1}").arg(n).toUtf8());
            out.close();
            ::rename(temporary.constData(), target.constData());
        }
    });
    int problems = 0;
    // 3000 reloads race the renames, and every reload that reports a problem is counted.
    for (int i = 0; i < 3000; ++i) {
        store.reload();
        if (!store.readProblem().isEmpty())
            ++problems;
    }
    done = true;
    replacer.join();
    EXPECT_EQ(problems, 0);
    EXPECT_TRUE(store.integerIfInteger(QStringLiteral("n")).has_value());
}

TEST_F(JsonFileDefaultsStoreTest, OnlyARegularFileOfSaneSizeIsRead)
{
    struct Case
    {
        const char *name;
        std::function<void()> make;
        bool firstKeyRead;
    };
    // Opening a fifo for reading would wait for a writer, and a folder cannot be read as a file,
    // so neither yields a key. The huge file puts a value of exactly maximumFileSize bytes after
    // "first", so only first lies within the limit.
    const Case cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         false},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, false},
        {"a huge file",
         [&] {
             QByteArray big = "{\"first\": 1, \"k\": \"";
             big += QByteArray(JsonFileDefaultsStore::maximumFileSize, 'x');
             big += "\", \"last\": 2}";
             writeRaw(big);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case made, whether a file or a folder.
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.make();
        QElapsedTimer timer;
        timer.start();
        JsonFileDefaultsStore store(path);
        // What lies within the limit is read; nothing else is known.
        EXPECT_EQ(store.contains(QStringLiteral("first")), c.firstKeyRead);
        EXPECT_FALSE(store.contains(QStringLiteral("k")));
        EXPECT_FALSE(store.isValueKnown(QStringLiteral("last")));
        EXPECT_FALSE(store.readProblem().isEmpty());
        // Never blocked on what cannot be read (a pipe would wait for a writer for ever);
        // the bound is far above a loaded machine's read of the huge file.
        EXPECT_LT(timer.elapsed(), 20000);
    }
    // The huge file is kept aside before the first write replaces it.
    JsonFileDefaultsStore store(path);
    store.setInteger(QStringLiteral("k"), 1);
    ASSERT_TRUE(store.flush());
    // The kept copy is the huge file whole, larger than the limit. The new file holds the salvaged
    // first and the written k.
    EXPECT_GT(QFileInfo(path + QStringLiteral(".unreadable")).size(),
              JsonFileDefaultsStore::maximumFileSize);
    JsonFileDefaultsStore fresh(path);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("k")), 1);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("first")), 1);
}

TEST(JsonObjectSalvageTest, PairsAreTakenAsFarAsTheTextGoes)
{
    // Little-endian UTF-16, as an editor on another system may save the file.
    auto utf16 = [](const QString &text) {
        // Each character becomes two bytes, low byte first, which is enough for the text below,
        // all in the basic plane.
        QByteArray bytes;
        for (const QChar c : text)
            bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        return bytes;
    };
    struct Case
    {
        const char *name;
        QByteArray text;
        QByteArray expected; // the object salvaged, compact
        bool complete;
    };
    // complete means nothing was lost. A trailing or missing comma and text after the brace still
    // count as complete, while any pair that is cut, skipped or stopped by a comment does not. A
    // number at the very end is dropped because more digits may follow, but a newline after it
    // closes it. A bad UTF-8 byte becomes U+FFFD, and UTF-16 with a byte-order mark is decoded.
    const Case cases[] = {
        {"trailing comma", "{\"a\": 1, \"b\": [1, 2],\n}", R"({"a":1,"b":[1,2]})", true},
        {"missing comma", "{\"a\": 1 \"b\": \"x\"}", R"({"a":1,"b":"x"})", true},
        {"text after the object", "{\"a\": 1} trailing", R"({"a":1})", true},
        {"cut in a number", "{\"a\": true, \"b\": 20", R"({"a":true})", false},
        {"cut after a number", "{\"a\": true, \"b\": 20\n", R"({"a":true,"b":20})", false},
        {"cut in a string", "{\"a\": \"x\", \"b\": \"y", R"({"a":"x"})", false},
        {"cut in a list", "{\"a\": [\"x\", \"y\"", R"({})", false},
        {"cut in a key", "{\"a\": 1, \"lon", R"({"a":1})", false},
        {"bad value", "{\"a\": tru, \"b\": 2}", R"({"b":2})", false},
        {"comment", "{\"a\": 1, // note\n \"b\": 2}", R"({"a":1})", false},
        {"brackets in strings", "{\"a\": \"}]\\\"\", \"b\": {\"c\": \"{\"}",
         R"({"a":"}]\"","b":{"c":"{"}})", false},
        {"not UTF-8", "{\"a\": \"\xff\", \"b\": 2}", "{\"a\":\"\xef\xbf\xbd\",\"b\":2}", true},
        {"UTF-16", utf16(QStringLiteral("\uFEFF{\"a\":1}")), R"({"a":1})", true},
        {"a list", "[1, 2]", R"({})", false},
        {"nothing", "", R"({})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const JsonObjectSalvage::Result result = JsonObjectSalvage::salvage(c.text);
        EXPECT_EQ(QJsonDocument(result.values).toJson(QJsonDocument::Compact), c.expected);
        EXPECT_EQ(result.complete, c.complete);
    }
}

TEST(DefaultsReadingTest, StrictTypedReads)
{
    struct Case
    {
        QJsonValue value;
        bool booleanReading;
        std::optional<qint64> integer;
    };
    // booleanReading takes true, nonzero numbers including 2.5, and the strings true, Yes and 12
    // as true. It takes false, 0, "0", "on" and an array as false. integerOf gives a value only
    // for the whole numbers 2 and 0, and never for booleans, fractions or numeric strings.
    const Case cases[] = {
        {QJsonValue(true), true, std::nullopt},
        {QJsonValue(false), false, std::nullopt},
        {QJsonValue(2), true, 2},
        {QJsonValue(0), false, 0},
        {QJsonValue(2.5), true, std::nullopt},
        {QJsonValue(QStringLiteral("true")), true, std::nullopt},
        {QJsonValue(QStringLiteral("Yes")), true, std::nullopt},
        {QJsonValue(QStringLiteral("12")), true, std::nullopt},
        {QJsonValue(QStringLiteral("0")), false, std::nullopt},
        {QJsonValue(QStringLiteral("on")), false, std::nullopt},
        {QJsonValue(QJsonArray{1}), false, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DefaultsStore::booleanReading(c.value), c.booleanReading)
            << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
        EXPECT_EQ(DefaultsStore::integerOf(c.value), c.integer)
            << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
    }
}

} // namespace
} // namespace tolvi
