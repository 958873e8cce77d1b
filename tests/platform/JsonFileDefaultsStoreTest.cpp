/*
 * Tests a defaults store kept as a JSON object in a file and checks it against the tolvi-defaults
 * tool, run as a separate process. Values set in the store are visible at once in this process,
 * but they reach the file only when the event loop turns or flush is called. flush takes a lock
 * file next to the store and merges into whatever is on disk. Further tests cover unreadable
 * content moved aside to a .unreadable file, refusal of pipes, folders and oversized files,
 * concurrent writers, and the static strict-reading helpers of DefaultsStore.
 */
#include "platform/linux/JsonFileDefaultsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tolvi {
namespace {

// The store is shared between the program and the tolvi-defaults tool: these tests run the
// tool as a second process, since an in-process cache would hide a type lost on disk.
class JsonFileDefaultsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removes every file in the store's folder, including any .unreadable or .lock file left
        // by an earlier test, so each test starts with no store file.
        path = JsonFileDefaultsStore::standardPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        for (const QString &name : QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files))
            QFile::remove(QFileInfo(path).absolutePath() + QLatin1Char('/') + name);
    }

    // Runs the tool with the given arguments, waits up to 10 seconds, and returns its standard
    // output with surrounding whitespace trimmed; the exit code is stored only when a pointer is
    // passed.
    static QString tool(const QStringList &arguments, int *exitCode = nullptr)
    {
        QProcess process;
        process.start(QStringLiteral(TOLVI_DEFAULTS_TOOL), arguments);
        EXPECT_TRUE(process.waitForFinished(10000));
        if (exitCode)
            *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Replaces the store file with exactly these bytes, going around the store, to plant contents
    // it must cope with.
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
    store.setStringArray(QStringLiteral("a.empty"), {});
    // Read back at once in this process; in the file at the end of this turn of the loop.
    EXPECT_EQ(store.integerIfInteger(QStringLiteral("a.int")), 5);
    EXPECT_TRUE(store.hasPendingWrites());
    // One pass of the event loop writes the batched changes to the file; after it, nothing is left
    // pending.
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.hasPendingWrites());

    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a.bool")}), QStringLiteral("true"));
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a.int")}), QStringLiteral("5"));
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a.float")}), QStringLiteral("0.25"));
    // List values print as compact JSON arrays, and the empty list prints as [].
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a.list")}),
              QStringLiteral("[\"only\"]"));
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a.empty")}), QStringLiteral("[]"));
    int exitCode = 0;
    tool({QStringLiteral("read"), QStringLiteral("missing")}, &exitCode);
    // A missing key is reported with exit code 1.
    EXPECT_EQ(exitCode, 1);

    // The type flags decide what is stored: -bool with YES is stored as true, and -string keeps
    // 500 as text, which the store below refuses to read as an integer.
    tool({QStringLiteral("write"), QStringLiteral("b.bool"), QStringLiteral("-bool"),
          QStringLiteral("YES")});
    tool({QStringLiteral("write"), QStringLiteral("b.int"), QStringLiteral("-int"),
          QStringLiteral("-3")});
    tool({QStringLiteral("write"), QStringLiteral("b.string"), QStringLiteral("-string"),
          QStringLiteral("500")});
    tool({QStringLiteral("write"), QStringLiteral("b.list"), QStringLiteral("-array"),
          QStringLiteral("retention")});
    tool({QStringLiteral("delete"), QStringLiteral("a.float")});
    tool({QStringLiteral("write"), QStringLiteral("b.bad"), QStringLiteral("-int"),
          QStringLiteral("seven")},
         &exitCode);
    // A value that does not parse as the given type exits with code 2, and nothing is written, as
    // shown by b.bad being absent below.
    EXPECT_EQ(exitCode, 2);

    // A new store reads the file from scratch, so it sees only what actually reached disk.
    JsonFileDefaultsStore fresh(path);
    EXPECT_EQ(fresh.boolIfBool(QStringLiteral("b.bool")), true);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("b.int")), -3);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("b.string")), std::nullopt);
    EXPECT_EQ(fresh.stringIfString(QStringLiteral("b.string")), QStringLiteral("500"));
    EXPECT_EQ(fresh.stringArray(QStringLiteral("b.list")), QStringList{QStringLiteral("retention")});
    EXPECT_EQ(fresh.stringArray(QStringLiteral("a.empty")), QStringList{});
    EXPECT_FALSE(fresh.contains(QStringLiteral("a.float")));
    EXPECT_FALSE(fresh.contains(QStringLiteral("b.bad")));
    // The first process's own keys were not lost to the tool's writes.
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("a.int")), 5);

    // The running store picks the outside change up by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.contains(QStringLiteral("b.list")); }, 5000));
    // The tool's delete of a.float reaches the running store as well as its writes.
    EXPECT_FALSE(store.contains(QStringLiteral("a.float")));
}

TEST_F(JsonFileDefaultsStoreTest, UnreadableFileReadsAsEmptyAndIsKeptAsideBeforeTheFirstWrite)
{
    // Cut-off JSON that cannot parse.
    const QByteArray garbage = "{\"Logbook.isEnabled\": tru";
    writeRaw(garbage);
    JsonFileDefaultsStore store(path);
    EXPECT_FALSE(store.contains(QStringLiteral("Logbook.isEnabled")));
    // boolValue on a missing key gives false.
    EXPECT_FALSE(store.boolValue(QStringLiteral("Logbook.isEnabled")));

    store.setInteger(QStringLiteral("tolvi.settings.maxHistoryCount"), 50);
    // The first write moves the unparsable bytes aside unchanged into path + ".unreadable" before
    // it replaces the file.
    ASSERT_TRUE(store.flush());
    QFile kept(path + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    JsonFileDefaultsStore fresh(path);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("tolvi.settings.maxHistoryCount")), 50);

    // A JSON document that is not an object counts as unreadable too.
    writeRaw("[1, 2]");
    // A top-level array parses but is not an object, so the store starts empty.
    JsonFileDefaultsStore arrayFile(path);
    EXPECT_TRUE(arrayFile.snapshot().isEmpty());
}

TEST_F(JsonFileDefaultsStoreTest, TwoWritersNeverTearTheFileOrLoseKeys)
{
    JsonFileDefaultsStore store(path);
    QProcess other;
    // The shell gets the tool's path as $0 and runs it 25 times, writing tool.1 to tool.25 as
    // separate processes; "|| exit 1" ends the script at the first failed write, which the exit
    // code check catches.
    other.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("for i in $(seq 1 25); do \"$0\" write tool.$i -int $i || exit 1; "
                                "done"),
                 QStringLiteral(TOLVI_DEFAULTS_TOOL)});
    ASSERT_TRUE(other.waitForStarted());
    // Meanwhile this process sets program.1 to program.25 and turns the event loop after each one,
    // so every value is its own write, interleaved with the tool's.
    for (int i = 1; i <= 25; ++i) {
        store.setInteger(QStringLiteral("program.%1").arg(i), i);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(other.waitForFinished(60000));
    ASSERT_EQ(other.exitCode(), 0);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    // A torn file would fail to parse here, and a lost key would read as 0, which matches none of
    // the values 1 to 25.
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
    // Removing a key that is not there counts as no change, just like setting k to the value it
    // already has.
    store.removeObject(QStringLiteral("absent"));
    EXPECT_FALSE(store.hasPendingWrites());

    store.setInteger(QStringLiteral("a"), 1);
    store.setInteger(QStringLiteral("b"), 2);
    // a is set twice in one turn; only its last value, 3, should reach the file.
    store.setInteger(QStringLiteral("a"), 3);
    // Not in the file while the turn goes on; all of it, at once, when it ends.
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("b")}), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("a")}), QStringLiteral("3"));
    EXPECT_EQ(tool({QStringLiteral("read"), QStringLiteral("b")}), QStringLiteral("2"));
}

TEST_F(JsonFileDefaultsStoreTest, NoWriteGoesAheadWithoutTheLockAndNoneIsLost)
{
    JsonFileDefaultsStore store(path);
    QLockFile other(path + QStringLiteral(".lock"));
    // tryLock(0) takes the store's lock file in this process without waiting, holding it as
    // another writer would.
    ASSERT_TRUE(other.tryLock(0));
    store.setInteger(QStringLiteral("held"), 1);
    // With the lock held, flush(200) gives up and returns false, and no store file is created.
    EXPECT_FALSE(store.flush(200));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(store.integerIfInteger(QStringLiteral("held")), 1); // still seen in the process

    // Meanwhile another writer changed the file: the write merges into what is there now.
    other.unlock();
    tool({QStringLiteral("write"), QStringLiteral("outside"), QStringLiteral("-int"),
          QStringLiteral("2")});
    // The write that failed is still pending, so this flush writes it, merged with the key the
    // tool wrote in the meantime.
    EXPECT_TRUE(store.flush());
    JsonFileDefaultsStore fresh(path);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("held")), 1);
    EXPECT_EQ(fresh.integerIfInteger(QStringLiteral("outside")), 2);
    // The merge also updates the running store's own view with the outside key.
    EXPECT_EQ(store.integerIfInteger(QStringLiteral("outside")), 2);
}

TEST_F(JsonFileDefaultsStoreTest, OnlyARegularFileOfSaneSizeIsRead)
{
    struct Case
    {
        const char *name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"a huge file",
         [&] {
             QByteArray big = "{\"k\": \"";
             // The string alone is maximumFileSize bytes; the 9 bytes of JSON around it put the
             // file just over the limit.
             big += QByteArray(JsonFileDefaultsStore::maximumFileSize, 'x');
             big += "\"}";
             writeRaw(big);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clear whatever the previous case left at the path: a file, a pipe or a folder.
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.make();
        QElapsedTimer timer;
        timer.start();
        JsonFileDefaultsStore store(path);
        EXPECT_TRUE(store.snapshot().isEmpty());
        // Each refusal must come back in under 2000 ms.
        EXPECT_LT(timer.elapsed(), 2000);
    }
    // The huge file is kept aside before the first write replaces it.
    JsonFileDefaultsStore store(path);
    store.setInteger(QStringLiteral("k"), 1);
    ASSERT_TRUE(store.flush());
    // After the loop, the huge file is still at the path, so the kept copy is larger than the
    // limit.
    EXPECT_GT(QFileInfo(path + QStringLiteral(".unreadable")).size(),
              JsonFileDefaultsStore::maximumFileSize);
    EXPECT_EQ(JsonFileDefaultsStore(path).integerIfInteger(QStringLiteral("k")), 1);
}

TEST(DefaultsReadingTest, StrictTypedReads)
{
    struct Case
    {
        QJsonValue value;
        bool booleanReading;
        std::optional<qint64> integer;
    };
    // In this table, booleans read as themselves, numbers read as true when nonzero (2.5
    // included), and the strings "true", "Yes" and "12" read as true while "0", "on" and an array
    // read as false. integerOf gives a value only for whole JSON numbers, not for booleans,
    // fractions or strings.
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
