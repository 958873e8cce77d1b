// The real program under damaged and hostile input: damaged, foreign and newer history files,
// data folders other users control, files named in copies that would exhaust memory or disk,
// writes that fail, concurrent preference writers, damaged or linked preference files, and
// history that must leave the file.

#include "support/HelperProcesses.h"
#include "support/LargePng.h"
#include "support/ProgramUnderTest.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <zlib.h>

namespace tolvi {
namespace {

// The user and group id given to folders and files that must belong to someone else. chown to it
// succeeds only for a privileged process, which the data-folder cases assert and the preferences
// case checks with geteuid.
constexpr uid_t nobody = 65534;

// Hex SHA-256 of the whole file, used to prove a file was left byte for byte as it was. A file
// that cannot be opened yields an empty array.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Uses stat, so a link is followed to what it names. Masking with 07777 keeps the permission,
// setuid, setgid and sticky bits, so a tightened folder compares equal to 0700; a missing path
// gives -1.
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The open result is not checked, so a path that cannot be opened reads as empty and a search for
// a word in an absent -wal file finds nothing.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A PNG of width x height RGB pixels, all black: a few hundred kilobytes that unpack to
// width * height * 3 bytes. Written row by row, so the test itself stays small.
void writePngBomb(const QString &path, quint32 width, quint32 height)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes one PNG chunk: the data length as a big-endian 32-bit number, then the four-letter
    // type followed by the data, then a CRC-32 computed over type and data together, which is what
    // PNG readers check.
    auto chunk = [&](const char *type, const QByteArray &data) {
        const quint32 length = qToBigEndian(quint32(data.size()));
        file.write(reinterpret_cast<const char *>(&length), 4);
        QByteArray body = QByteArray(type, 4) + data;
        file.write(body);
        const quint32 crc = qToBigEndian(quint32(
            crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
        file.write(reinterpret_cast<const char *>(&crc), 4);
    };
    // The eight-byte PNG signature, written before any chunk.
    file.write("\x89PNG\r\n\x1a\n", 8);
    // The 13-byte header holds big-endian width and height, then bit depth and colour type. The
    // last three bytes (compression, filter, interlace) stay zero.
    QByteArray header(13, '\0');
    const quint32 w = qToBigEndian(width), h = qToBigEndian(height);
    memcpy(header.data(), &w, 4);
    memcpy(header.data() + 4, &h, 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    chunk("IHDR", header);

    // Level 9 deflate of all-zero rows. Each row is a filter byte of 0 followed by width * 3 zero
    // bytes, so 11500 x 11500 gives 11500 rows of 34501 bytes: 396,761,500 bytes that deflate
    // squeezes into the small IDAT chunk.
    z_stream stream{};
    deflateInit(&stream, 9);
    const QByteArray row(int(1 + width * 3), '\0');
    // A one MiB output window reused by every deflate call. The compressed bytes accumulate in
    // `compressed`, which is the only part of the image ever held whole.
    QByteArray out(1 << 20, '\0');
    QByteArray compressed;
    // Runs height + 1 times. The extra pass feeds no input with Z_FINISH, so deflate flushes what
    // it still holds and ends the stream.
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        // Drains deflate until it leaves room in the window. A full window (avail_out of 0) means
        // more output may be pending for the same input.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(out.constData(), out.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    // All compressed data goes into one IDAT chunk, followed by the empty IEND chunk that closes
    // the file.
    chunk("IDAT", compressed);
    chunk("IEND", {});
}

// An 8-bit 8K screenshot: windows, text-like noise and a gradient; a few megabytes, as real
// ones are.
void writeScreenshot8K(const QString &path)
{
    // The callback fills one RGB row at a time. Windows form a checkerboard of 960 x 1080 tiles, 8
    // across and 4 down. Inside them, rows with y % 24 below 14 carry dark glyph pixels picked by
    // a pattern from x and y. Outside, red rises with x / 32 (0 to 239) and green with y / 18 (0
    // to 239). The pixels alone come to 7680 * 4320 * 3 = 99,532,800 bytes.
    test::writePngByRows(path, QSize(7680, 4320), false, false, [](int y, unsigned char *row) {
        for (int x = 0; x < 7680; ++x) {
            const bool window = (x / 960 + y / 1080) % 2 == 0;
            const bool glyph =
                window && (y % 24 < 14) && ((x * 2654435761u ^ y * 40503u) >> 7) % 3 == 0;
            row[3 * x] = uchar(glyph ? 30 : window ? 245 : x / 32);
            row[3 * x + 1] = uchar(glyph ? 30 : window ? 245 : y / 18);
            row[3 * x + 2] = uchar(glyph ? 40 : window ? 250 : 120);
        }
    });
}

// Drives one ProgramUnderTest in a test home, feeds the clipboard through helper processes and
// xclip, and inspects the history through the SQLite shell and the program through /proc. Google
// Test makes a fresh fixture for each test, so the settings written in SetUp and the data folder
// start anew per test, while the cases inside one test share them.
class HostileInputEndToEndTest : public ::testing::Test
{
protected:
    // Both limits are written with the defaults tool before any start, so the first sweep of every
    // test already sees them.
    void SetUp() override
    {
        program.logEverything();
        // Keep every row: the sweep must not be what removes them.
        write(QStringLiteral("tolvi.settings.maxHistoryCount"), QStringLiteral("-int"),
              QStringLiteral("0"));
        write(QStringLiteral("tolvi.settings.maxHistoryAgeDays"), QStringLiteral("-int"),
              QStringLiteral("0"));
    }
    // Helper owners are stopped before the program, which then gets SIGTERM.
    void TearDown() override
    {
        helpers.stopAll();
        program.stop(SIGTERM);
    }

    // Runs the defaults tool as "write key type value", the same form the concurrent writers use
    // from the shell.
    void write(const QString &key, const QString &type, const QString &value)
    {
        program.defaults({QStringLiteral("write"), key, type, value});
    }
    // The program's folder under the test home's data home. Every history, picture and video path
    // below is built from it.
    QString dataFolder() const { return program.home().dataHome() + QStringLiteral("/Tolvi"); }
    QString databasePath() const { return dataFolder() + QStringLiteral("/tolvi.sqlite"); }

    // Ready once the first retention sweep has run; false when the program ended instead.
    bool startProgram() { return program.startAndWaitForSweep(); }
    // A history of `count` text rows, each holding the word "entry" and its number.
    void makeHistory(int count)
    {
        // The first start creates the history with its schema. Rows are inserted only after the
        // program has stopped, so nothing else holds the file open while they are added.
        ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
        ASSERT_TRUE(program.stop(SIGTERM));
        test::insertTextRows(databasePath(), count);
    }
    // Output lines of the statement as the shell prints them, with a 20-second limit; with no path
    // it works on the history. The shell is a second connection to the file, an outside writer
    // from the program's point of view.
    QStringList sql(const QString &statement, const QString &path = {}) const
    {
        return test::sqliteShell(path.isEmpty() ? databasePath() : path, statement, 20000);
    }
    // A missing or empty result reads as 0.
    int rowCount() const
    {
        return sql(QStringLiteral("SELECT count(*) FROM clipboard_item")).value(0).toInt();
    }
    // Polls for an exact count, so a stray extra row fails the wait as surely as a missing one.
    bool waitForRows(int count, int timeoutMs = 6000) const
    {
        return QTest::qWaitFor([&] { return rowCount() == count; }, timeoutMs);
    }

    void xclip(const QByteArray &bytes) { test::xclipCopy(bytes); }
    // Runs the clipfeed helper as a clipboard owner for 60 seconds with the given options and
    // targets. It returns only once the helper printed "ready", so the offer is on the clipboard
    // before the caller goes on.
    void clipfeed(const QStringList &parts, int readyTimeoutMs = 10000)
    {
        QProcess &process =
            helpers.start(QStringLiteral(CLIPFEED_BINARY),
                          QStringList{QStringLiteral("--seconds"), QStringLiteral("60")} + parts);
        ASSERT_TRUE(QTest::qWaitFor([&] { return helpers.outputOf(process).contains("ready"); },
                                    readyTimeoutMs));
    }
    // Takes the newest rows by id, then reverses them so the list runs oldest first and compares
    // directly with the order in which copies were made.
    QStringList newestTexts(int count) const
    {
        QStringList texts =
            sql(QStringLiteral("SELECT textContent FROM clipboard_item WHERE kind = "
                               "'text' ORDER BY id DESC LIMIT %1")
                    .arg(count));
        std::reverse(texts.begin(), texts.end());
        return texts;
    }
    // Offers the single file as a one-line text/uri-list, the way a file manager's copy names a
    // file.
    void copyFile(const QString &path)
    {
        clipfeed({QStringLiteral("text/uri-list=") + QUrl::fromLocalFile(path).toString()});
    }

    // The program's peak resident memory since the last reset, in MiB.
    double peakMemoryMiB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
        return -1;
    }
    // Writing "5" to clear_refs makes Linux reset the high-water mark to the present resident
    // size, so the next peak reading covers only what follows. When the file cannot be opened
    // nothing is reset, and the peak spans the program's whole life.
    void resetPeakMemory() const
    {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid()));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    // The process id that every /proc reading uses. It names the program only while it runs.
    qint64 pid() const { return program.processId(); }
    // The CPU time the program has used, user and system.
    double cpuSeconds() const
    {
        // /proc/<pid>/stat gives utime and stime in clock ticks. They are converted to seconds by
        // dividing by _SC_CLK_TCK.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
        stat.open(QIODevice::ReadOnly);
        const QByteArray line = stat.readAll();
        // The fields after the command name, which ends with the last parenthesis.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // After ") " the first field is the state, field 3 of the line, so indexes 11 and 12 are
        // fields 14 and 15: utime and stime. Searching for the last ')' keeps a command name with
        // spaces or parentheses from shifting the fields.
        return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
               double(::sysconf(_SC_CLK_TCK));
    }
    // Sums the sizes of plain and hidden files directly in the folder, without subfolders. A
    // missing folder gives 0, and a sparse file counts by its reported size.
    qint64 folderBytes(const QString &folder) const
    {
        qint64 total = 0;
        for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            total += entry.size();
        return total;
    }

    // The `n`th leaf page (from 0, in file order) of a table or an index of the history.
    qint64 leafPage(const QString &tree, int n = 1) const
    {
        // Uses SQLite's dbstat table, whose page numbers count from 1. With n = 1 it takes the
        // second leaf of the tree in file order. The tree's name is placed into the statement as
        // it is.
        return sql(QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = "
                                  "'leaf' ORDER BY pageno LIMIT 1 OFFSET %2")
                       .arg(tree)
                       .arg(n))
            .value(0)
            .toLongLong();
    }
    // The page size the damage helpers assume for the history. Offsets inside a page mean
    // something only if the file uses this size.
    static constexpr qint64 pageSize = 16384;
    // Fills bytes of one page with 'd'. Page p starts at (p - 1) * 16384, so page 5 with offset
    // 12000 and length 300 covers bytes 77536 to 77835.
    void overwrite(qint64 page, qint64 offset, qint64 length) const
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek((page - 1) * pageSize + offset);
        file.write(QByteArray(int(length), 'd'));
    }
    // Changes one character of one key an index page holds (a content hash, 64 hex digits):
    // the page reads as before, but the entry no longer matches its row.
    void changeIndexKey(qint64 page) const
    {
        // Reads one whole page and searches it, as Latin-1, for the first run of 64 upper-case hex
        // digits. The eleventh digit is flipped: 'A' becomes 'B' and any other digit becomes 'A',
        // so '7' turns into 'A'. The page keeps its structure while the key stops matching its
        // row. A page without such a run fails the assertion.
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek((page - 1) * pageSize);
        QByteArray bytes = file.read(pageSize);
        const QRegularExpressionMatch key =
            QRegularExpression(QStringLiteral("[0-9A-F]{64}")).match(QString::fromLatin1(bytes));
        ASSERT_TRUE(key.hasMatch());
        char &digit = bytes[key.capturedStart() + 10];
        digit = digit == 'A' ? 'B' : 'A';
        file.seek((page - 1) * pageSize);
        file.write(bytes);
    }
    // The Trash's files folder under the test home's data home, where the sweep is expected to put
    // whole orphaned files.
    QString trashFolder() const
    {
        return program.home().dataHome() + QStringLiteral("/Trash/files");
    }
    // Names of plain and hidden files directly in the folder.
    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden);
    }

    test::ProgramUnderTest program;
    test::HelperProcesses helpers;
};

// Each case builds a fresh history of 3000 rows, damages the closed file in one way and starts the
// program on it. The damaged file must be set aside byte for byte. The new history must pass
// SQLite's integrity check, keep at least the case's minimum of rows, say how many it kept, find
// them by their words and go on recording.
TEST_F(HostileInputEndToEndTest, DamagedHistoriesAreSetAsideAndTheRowsThatReadAreKept)
{
    struct Case
    {
        const char *name;
        std::function<void(QFile &)> damage;
        int minimumSaved; // of 3000
    };
    // The same page size the fixture assumes; the damage offsets are rounded to it.
    const qint64 page = 16384;
    // Minimums are lower bounds out of 3000. Truncation keeps half the pages plus 100 bytes of the
    // next one: 819,300 bytes of a 100-page file. "Header overwritten" covers the first 100 bytes,
    // the size of SQLite's database header.
    const Case cases[] = {
        {"bytes overwritten in the middle",
         [&](QFile &file) {
             // Rounds the middle down to a page boundary. With a file of 100 pages (1,638,400
             // bytes) it writes from byte 819,200, covering the 51st and 52nd pages.
             file.seek((file.size() / 2 / page) * page);
             file.write(QByteArray(int(2 * page), 'd'));
         },
         1500},
        {"pages after the schema overwritten",
         [&](QFile &file) {
             // Starts right after the first page and overwrites the two pages that follow it.
             file.seek(page);
             file.write(QByteArray(int(2 * page), 'd'));
         },
         0},
        {"truncated", [&](QFile &file) { file.resize((file.size() / 2 / page) * page + 100); },
         1000},
        {"header overwritten", [&](QFile &file) { file.write(QByteArray(100, 'd')); }, 3000},
        {"first page overwritten (header and schema)",
         [&](QFile &file) { file.write(QByteArray(int(page), 'd')); }, 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with no data folder, so the history, the aside file and the counts
        // belong to that case alone.
        QDir(dataFolder()).removeRecursively();
        makeHistory(3000);
        {
            // The file is closed when the block ends, before the program starts, so every damaging
            // write is on disk when the program opens the history.
            QFile file(databasePath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            c.damage(file);
        }
        // The hash of the damaged file. The copy set aside must match it now and again after the
        // program stops.
        const QByteArray damaged = fileHash(databasePath());

        // Standard error accumulates over every start of the same program object. Only what
        // follows this point belongs to this case.
        const qsizetype seen = program.standardError().size();
        auto errors = [&] { return program.standardError().mid(seen); };
        ASSERT_TRUE(startProgram()) << errors().toStdString();
        EXPECT_TRUE(errors().contains(QStringLiteral("found its history damaged")))
            << errors().toStdString();
        QStringList aside =
            QDir(dataFolder()).entryList({QStringLiteral("tolvi.sqlite.damaged-*")}, QDir::Files);
        // The aside file may have -wal and -shm companions. Dropping them must leave exactly one
        // main file.
        aside.removeIf([](const QString &name) {
            return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"));
        });
        ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
        EXPECT_EQ(fileHash(dataFolder() + u'/' + aside.front()), damaged);

        EXPECT_EQ(sql(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        const int saved = rowCount();
        EXPECT_GE(saved, c.minimumSaved);
        // The count in the message must equal the rows actually present.
        EXPECT_TRUE(errors().contains(
            QStringLiteral("with the %1 items that could still be read").arg(saved)))
            << errors().toStdString();
        // Saved rows are found by their words; recording goes on.
        if (saved > 0) {
            // Every inserted row holds "entry", so the full-text count must equal the row count.
            EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM clipboard_item_fts WHERE "
                                         "clipboard_item_fts MATCH 'entry'")),
                      QStringList{QString::number(saved)});
        }
        xclip("copied after the damage");
        // A copy made after the damage adds exactly one row to what was saved.
        EXPECT_TRUE(waitForRows(saved + 1));
        ASSERT_TRUE(program.stop(SIGTERM));
        // The aside copy is still unchanged once the program has stopped.
        EXPECT_EQ(fileHash(dataFolder() + u'/' + aside.front()), damaged);
        std::printf("[ figures ] %s: %d of 3000 rows saved\n", c.name, saved);
    }
}

TEST_F(HostileInputEndToEndTest, TheCopyThatMeetsADamagedPageWhileRunningIsStoredOnce)
{
    makeHistory(3000);
    // The program runs on an intact history of 3000 rows before any damage is done.
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    // Another process empties the log into the file (so the program reads its pages from the
    // file again), then every page after the schema page is overwritten behind its back.
    sql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    {
        // Every byte after the first 16384 is overwritten with 'd' while the program keeps the
        // file open.
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 page = 16384;
        file.seek(page);
        file.write(QByteArray(int(file.size() - page), 'd'));
    }
    const qsizetype seen = program.standardError().size();
    // The copy makes the program write to the damaged file, which it must then find damaged.
    xclip("copied onto a damaged page");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return program.standardError().mid(seen).contains(
                QStringLiteral("found its history damaged"));
        },
        10000))
        << program.standardError().toStdString();
    // The old 3000 rows are gone from the new history and the copy is stored, so the count is
    // exactly one.
    ASSERT_TRUE(waitForRows(1, 10000)) << program.standardOutput().toStdString();
    // A further second passes, so a second storing of the same copy would show up as a second row.
    QTest::qWait(1000);
    EXPECT_EQ(sql(QStringLiteral("SELECT textContent FROM clipboard_item")),
              QStringList{QStringLiteral("copied onto a damaged page")});
    xclip("copied after the recovery");
    // Recording goes on after the recovery.
    EXPECT_TRUE(waitForRows(2));
}

// Each case leaves a file at the history path that the program must refuse: one made by another
// program, and one whose migrations table names a migration this program lacks. The program must
// report that it failed to start, give the case's reason, end on SIGTERM, and leave both the file
// and the folder's list of files as they were.
TEST_F(HostileInputEndToEndTest, ForeignAndNewerDatabasesAreRefusedUntouched)
{
    struct Case
    {
        const char *name;
        std::function<void()> make;
        QString expected;
    };
    const Case cases[] = {
        {"another program's database",
         [&] {
             QDir().mkpath(dataFolder());
             // The SQLite shell creates the file at the history path when it runs this statement.
             sql(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); "
                                "INSERT INTO notes (body) VALUES ('mine')"));
         },
         QStringLiteral("is not a Tolvi history")},
        {"a history of a newer version",
         [&] {
             makeHistory(10);
             // The entry is added after the program's own migrations have run, so the rest of the
             // schema is the program's.
             sql(QStringLiteral("INSERT INTO rowkit_migrations VALUES ('v9_future')"));
         },
         QStringLiteral("newer version of Tolvi")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolder()).removeRecursively();
        c.make();
        const QByteArray before = fileHash(databasePath());
        // Listing taken before the start. An aside copy, a -wal or a -shm left by the program
        // would change it.
        const QStringList files = QDir(dataFolder()).entryList(QDir::Files);

        const qsizetype seen = program.standardError().size();
        auto errors = [&] { return program.standardError().mid(seen); };
        // A plain start: no sweep ever comes, so the test waits for the failure message instead.
        program.start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return errors().contains(QStringLiteral("Failed to start")); }, 15000));
        EXPECT_TRUE(errors().contains(c.expected)) << errors().toStdString();
        // The message box is waiting for the user; SIGTERM still ends the program.
        EXPECT_TRUE(program.stop(SIGTERM, 5000));
        EXPECT_EQ(fileHash(databasePath()), before);
        EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), files);
    }
}

// Each case prepares the data folder and then starts the program. A folder owned by another user,
// reached directly or through a link, must be refused with a message naming the folder, and no
// history may be created. The user's own folder left open to all is used and made 0700.
TEST_F(HostileInputEndToEndTest, DataFoldersOtherUsersControlAreRefused)
{
    const QString elsewhere = program.home().path() + QStringLiteral("/elsewhere");
    struct Case
    {
        const char *name;
        std::function<void()> make;
        bool refused;
    };
    const Case cases[] = {
        {"owned by another user, open to all",
         [&] {
             QDir().mkpath(dataFolder());
             // chown needs privilege. The refused cases depend on the folder truly belonging to
             // someone else.
             ASSERT_EQ(::chown(QFile::encodeName(dataFolder()).constData(), nobody, nobody), 0);
             ::chmod(QFile::encodeName(dataFolder()).constData(), 0777);
         },
         true},
        {"a link to such a folder",
         [&] {
             QDir().mkpath(elsewhere);
             ASSERT_EQ(::chown(QFile::encodeName(elsewhere).constData(), nobody, nobody), 0);
             ::chmod(QFile::encodeName(elsewhere).constData(), 0777);
             // The data folder itself becomes a link to the other user's folder.
             QFile::link(elsewhere, dataFolder());
         },
         true},
        {"the user's own folder, open to all",
         [&] {
             QDir().mkpath(dataFolder());
             ::chmod(QFile::encodeName(dataFolder()).constData(), 0777);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes any link the previous case left, then any real folder, so each case starts with
        // no data folder and no leftover target.
        QFile::remove(dataFolder());
        QDir(dataFolder()).removeRecursively();
        QDir(elsewhere).removeRecursively();
        c.make();
        if (c.refused) {
            const qsizetype seen = program.standardError().size();
            auto errors = [&] { return program.standardError().mid(seen); };
            program.start();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return errors().contains(QStringLiteral("Failed to start")); }, 15000));
            EXPECT_TRUE(errors().contains(dataFolder())) << errors().toStdString();
            EXPECT_TRUE(program.stop(SIGTERM, 5000));
            // No history was made, neither in the folder itself nor through the link.
            EXPECT_FALSE(QFileInfo::exists(databasePath()));
        } else {
            ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
            // The program tightened the folder from 0777 to 0700.
            EXPECT_EQ(modeOf(dataFolder()), 0700);
            ASSERT_TRUE(program.stop(SIGTERM));
        }
    }
}

TEST_F(HostileInputEndToEndTest, FilesNamedInCopiesAreReadOnlyWhenPlainAndWithinBounds)
{
    // For each file the program idles 300 ms, its peak memory is reset and read as the idle
    // figure, and then the file is copied. Exactly one row must appear, of the expected kind and
    // titled with the file's name, and the peak may rise by less than 100 MiB. Pictures must also
    // get a thumbnail that QImage can load.
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    const QString home = program.home().path();
    struct Case
    {
        const char *name;
        QString fileName;
        std::function<void(const QString &)> make;
        QString kind;
        double peakLimitMiB; // above the program's idle memory
    };
    // 10 << 30 is 10,737,418,240 bytes. resize gives a file that size while it takes almost no
    // disk space.
    const qint64 tenGiB = qint64(10) << 30;
    // A FIFO has no writer, so opening it for reading would wait, and /dev/zero never ends; both
    // must end up as plain file items. The bomb's pixels come to 11500 * 11500 * 3 = 396,750,000
    // bytes, about 378 MiB.
    const Case cases[] = {
        {"10 GB sparse file named .png", QStringLiteral("huge.png"),
         [&](const QString &path) {
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             file.resize(tenGiB);
         },
         QStringLiteral("file"), 100},
        {"10 GB sparse file named .mp4", QStringLiteral("huge.mp4"),
         [&](const QString &path) {
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             file.resize(tenGiB);
         },
         QStringLiteral("file"), 100},
        {"FIFO named .png", QStringLiteral("pipe.png"),
         [](const QString &path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
         QStringLiteral("file"), 100},
        {"FIFO named .mp4", QStringLiteral("pipe.mp4"),
         [](const QString &path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); },
         QStringLiteral("file"), 100},
        {"link to a device named .png", QStringLiteral("zero.png"),
         [](const QString &path) { QFile::link(QStringLiteral("/dev/zero"), path); },
         QStringLiteral("file"), 100},
        {"small PNG of 11500 x 11500 pixels", QStringLiteral("bomb.png"),
         [](const QString &path) { writePngBomb(path, 11500, 11500); }, QStringLiteral("image"),
         100},
        {"8-bit 8K screenshot PNG", QStringLiteral("screenshot.png"), writeScreenshot8K,
         QStringLiteral("image"), 100},
    };
    // Every case adds exactly one row, so the expected count grows by one per case.
    int rows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home + u'/' + c.fileName;
        c.make(path);
        // A short pause before the idle reading lets the program settle after the previous case's
        // work.
        QTest::qWait(300);
        resetPeakMemory();
        const double idle = peakMemoryMiB();
        copyFile(path);
        ASSERT_TRUE(waitForRows(++rows, 15000)) << program.standardOutput().toStdString();
        const double peak = peakMemoryMiB();
        // The shell separates columns with '|', so the expected line is kind|name.
        EXPECT_EQ(sql(QStringLiteral("SELECT kind, previewTitle FROM clipboard_item ORDER BY id "
                                     "DESC LIMIT 1")),
                  QStringList{c.kind + u'|' + c.fileName});
        EXPECT_LT(peak - idle, c.peakLimitMiB);
        // Every picture gets its thumbnail, made without holding its full-size pixels.
        if (c.kind == QStringLiteral("image")) {
            const QString thumbnail = sql(QStringLiteral("SELECT thumbnailRelativePath FROM "
                                                         "clipboard_item ORDER BY id DESC LIMIT 1"))
                                          .value(0);
            EXPECT_FALSE(QImage(dataFolder() + u'/' + thumbnail).isNull())
                << thumbnail.toStdString();
        }
        std::printf("[ figures ] %s: %s item, peak %.1f MiB (idle %.1f MiB), file %.1f MB\n",
                    c.name, qPrintable(c.kind), peak, idle, QFileInfo(path).size() / 1e6);
    }
    // Nothing of the huge files was copied into the data folder.
    EXPECT_LT(folderBytes(dataFolder() + QStringLiteral("/Videos")), 1 << 20);
    // Whatever the two pictures left in Images must stay under 16 MiB, far below the 10 GB files.
    EXPECT_LT(folderBytes(dataFolder() + QStringLiteral("/Images")), 16 << 20);
}

// Owners that take the clipboard several times in a row (a compositor handing a copy to
// XWayland claims it three times with one timestamp), and one that offers the password hint
// after thousands of other targets.
TEST_F(HostileInputEndToEndTest, OwnersThatClaimRepeatedlyOrListEndlessTargetsAreReadRight)
{
    // In the recorded cases, the stored text's length must equal the number after '#' in the
    // target, so a text assembled from repeated claims or INCR chunks is neither cut short nor
    // doubled. The hint case must leave no row holding its text.
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    struct Case
    {
        const char *name;
        QStringList feed;
        bool recorded;
        qsizetype textSize;
    };
    const Case cases[] = {
        {"claimed twice", {"--claims", "2", "UTF8_STRING=#2000"}, true, 2000},
        {"claimed three times with one timestamp",
         {"--claims", "3", "UTF8_STRING=#3000"},
         true,
         3000},
        {"claimed three times, text in INCR chunks",
         {"--claims", "3", "--chunk", "4096", "UTF8_STRING=#20000"},
         true,
         20000},
        {"password hint after 16382 other targets",
         {"--extra-targets", "16382", "UTF8_STRING=secret", "x-kde-passwordManagerHint=secret"},
         false,
         0},
    };
    // Counts the recorded cases plus the copy made after the hint.
    int rows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An owner listing thousands of targets may take longer to get ready, so it gets 30
        // seconds.
        clipfeed(c.feed, 30000);
        if (c.recorded) {
            ASSERT_TRUE(waitForRows(++rows)) << program.standardOutput().toStdString();
            EXPECT_EQ(sql(QStringLiteral("SELECT length(textContent) FROM clipboard_item ORDER BY "
                                         "id DESC LIMIT 1")),
                      QStringList{QString::number(c.textSize)});
        } else {
            // Nothing of it, while the next copy is recorded as usual.
            xclip("after the hint");
            ASSERT_TRUE(waitForRows(++rows));
            EXPECT_EQ(newestTexts(1), QStringList{QStringLiteral("after the hint")});
            EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM clipboard_item WHERE textContent "
                                         "LIKE '%secret%'")),
                      QStringList{QStringLiteral("0")});
        }
        // Half a second later the count is unchanged: repeated claims of one copy left one row,
        // not several.
        QTest::qWait(500);
        EXPECT_EQ(rowCount(), rows);
    }
}

// Copies made while a large one is still being stored wait their turn: each is recorded,
// in the order they were made.
TEST_F(HostileInputEndToEndTest, CopiesMadeWhileALargeOneIsStoredAreAllRecordedInOrder)
{
    // A large copy is offered, and copies follow every 500 ms through xclip while it is still
    // being stored. All must become rows, the later ones in the order they were made and the large
    // one before them.
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    const QString shot = program.home().path() + QStringLiteral("/screenshot.png");
    writeScreenshot8K(shot);
    struct Case
    {
        const char *name;
        QStringList feed;
        QString kind;
        int copiesAfter;
    };
    // Ten copies follow the screenshot. One follows the 100,000,000-byte text, which is sent over
    // INCR in 1,048,576-byte chunks.
    const Case cases[] = {
        {"8K screenshot", {QStringLiteral("image/png=@") + shot}, QStringLiteral("image"), 10},
        {"100 MB text",
         {"--mode", "normal", "--chunk", "1048576", "UTF8_STRING=#100000000"},
         QStringLiteral("text"),
         1},
    };
    int rows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        clipfeed(c.feed, 60000);
        QStringList copies;
        for (int i = 1; i <= c.copiesAfter; ++i) {
            QTest::qWait(500);
            copies.append(QStringLiteral("%1, copy %2 after it").arg(c.name).arg(i));
            xclip(copies.last().toUtf8());
        }
        // One row for the large copy plus one for each later copy.
        rows += 1 + c.copiesAfter;
        ASSERT_TRUE(waitForRows(rows, 60000)) << program.standardOutput().toStdString();
        // The later copies' texts, oldest first, must match the order in which they were made.
        EXPECT_EQ(newestTexts(c.copiesAfter), copies);
        // The large copy comes first.
        EXPECT_EQ(sql(QStringLiteral("SELECT kind FROM clipboard_item ORDER BY id DESC LIMIT 1 "
                                     "OFFSET %1")
                          .arg(c.copiesAfter)),
                  QStringList{c.kind});
        std::printf("[ figures ] %s and %d copies after it: all %d recorded after %.1f s\n", c.name,
                    c.copiesAfter, c.copiesAfter + 1, timer.elapsed() / 1000.0);
    }
}

// A huge text under the transfer limit, and an owner that never stops sending. The reader
// holds what an endless owner sent only up to the limit, once. The huge text stays in UTF-8
// from the reader to the row: its peak is its bytes, SQLite's record of the row (one more
// copy) and the full-text index's pending terms, within twice its size and 100 MB.
TEST_F(HostileInputEndToEndTest, HugeTextsAndEndlessOwnersTakeBoundedMemory)
{
    // For each case the peak is reset, the owner runs, and the rise over idle, converted from MiB
    // to MB, must stay under the case's limit.
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    struct Case
    {
        const char *name;
        QStringList feed;
        enum { notRecorded, newRow, repeated } recorded;
        double limitMB; // above the program's idle memory; 0: only measured
    };
    // The 256 MiB transfer limit in MB is 256 * 1.048576 = 268.435456. The endless owner may cost
    // that plus 100 MB. A text of N MB may cost 2N + 100: 600 MB for 250 MB and 300 MB for 100 MB.
    const double transferLimitMB = 256 * 1.048576;
    const Case cases[] = {
        {"endless INCR owner",
         {"--mode", "endless-incr", "--chunk", "65536", "UTF8_STRING=#65536"},
         Case::notRecorded,
         transferLimitMB + 100},
        {"250 MB text",
         {"--mode", "normal", "--chunk", "1048576", "UTF8_STRING=#250000000"},
         Case::newRow,
         2 * 250 + 100},
        {"100 MB text",
         {"--mode", "normal", "--chunk", "1048576", "UTF8_STRING=#100000000"},
         Case::newRow,
         2 * 100 + 100},
        // The stored row is found and given the new time: no new row, no second index.
        {"the same 100 MB text again",
         {"--mode", "normal", "--chunk", "1048576", "UTF8_STRING=#100000000"},
         Case::repeated,
         2 * 100 + 100},
    };
    // The newest copy time. An unchanged count together with a changed time shows that a repeated
    // text refreshed its row.
    const auto lastCopy = [&] {
        return sql(QStringLiteral("SELECT max(lastCopiedAt) FROM clipboard_item")).value(0);
    };
    // Rows counted: the endless case ends at 1 (the copy made after it), the 250 MB text at 2, the
    // 100 MB text at 3, and the repeat stays at 3.
    int rows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::qWait(500);
        const QString copiedBefore = lastCopy();
        resetPeakMemory();
        const double idle = peakMemoryMiB();
        clipfeed(c.feed, 120000);
        if (c.recorded == Case::newRow) {
            ASSERT_TRUE(waitForRows(++rows, 120000)) << program.standardOutput().toStdString();
        } else if (c.recorded == Case::repeated) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return lastCopy() != copiedBefore; }, 120000))
                << program.standardOutput().toStdString();
            EXPECT_EQ(rowCount(), rows);
        } else {
            // The endless owner sends for five seconds before the copy that must still be recorded
            // within 20 seconds.
            QTest::qWait(5000);
            xclip("after the endless owner");
            ASSERT_TRUE(waitForRows(++rows, 20000));
        }
        // A second's wait after storing, before the peak is read, so work that follows the insert
        // is counted too.
        QTest::qWait(1000);
        const double peak = peakMemoryMiB();
        std::printf("[ figures ] %s: peak %.0f MB over idle (idle %.0f MB)\n", c.name,
                    (peak - idle) * 1.048576, idle * 1.048576);
        if (c.limitMB > 0) {
            EXPECT_LT((peak - idle) * 1.048576, c.limitMB);
        }
    }
}

// Without a display to open, in any spelling, the program says so and ends with status 1:
// never Qt's abort.
TEST_F(HostileInputEndToEndTest, AnUnreachableDisplayEndsWithAMessage)
{
    // This display's name with the screen it has not: its servers have one screen.
    const QString display = qEnvironmentVariable("DISPLAY").section(u'.', 0, 0);
    // The display's name before its first dot: ":0.0" and ":0" both give ":0". Screens are then
    // named by appending ".1" or ".3".
    const QString cannotConnect = QStringLiteral("Tolvi cannot connect to the X display");
    struct Case
    {
        const char *name;
        std::optional<QString> display; // none: DISPLAY unset
        QStringList arguments;
        QString message;
    };
    const Case cases[] = {
        {"DISPLAY of no server", QStringLiteral(":99"), {}, cannotConnect},
        {"-display of no server",
         display,
         {QStringLiteral("-display"), QStringLiteral(":98")},
         cannotConnect},
        {"DISPLAY naming a screen the server lacks",
         display + QStringLiteral(".1"),
         {},
         QStringLiteral("it has no screen 1")},
        {"-display naming a screen the server lacks",
         display,
         {QStringLiteral("-display"), display + QStringLiteral(".3")},
         QStringLiteral("it has no screen 3")},
        {"no DISPLAY, the xcb platform chosen",
         std::nullopt,
         {},
         QStringLiteral("DISPLAY is not set")},
    };
    // The x11 tests run with QT_QPA_PLATFORM=xcb, as a user may set it.
    ASSERT_EQ(program.environment().value(QStringLiteral("QT_QPA_PLATFORM")),
              QStringLiteral("xcb"));
    // The environment change carries over to later cases. Every case sets or removes DISPLAY, so
    // none inherits the previous one's value.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.display)
            program.environment().insert(QStringLiteral("DISPLAY"), *c.display);
        else
            program.environment().remove(QStringLiteral("DISPLAY"));
        const qsizetype seen = program.standardError().size();
        program.start(c.arguments);
        ASSERT_TRUE(program.waitForExit(10000));
        // NormalExit with code 1 rules out ending by a signal, which an abort would produce.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_TRUE(program.standardError().mid(seen).contains(c.message))
            << program.standardError().toStdString();
    }
}

// An owner that sends its copy a byte at a time never stalls, but it holds no copy back:
// the copies made after it are each recorded within a few seconds, whether made at once
// (the slow copy is no longer the clipboard) or after the reader gave the slow one up. Its
// own copy is not recorded.
TEST_F(HostileInputEndToEndTest, AnOwnerThatDripsHoldsNoLaterCopyBack)
{
    // The dripping owner announces 200,000,000 bytes sent a byte per chunk. In the first case the
    // copies follow it after 200 ms; in the second, after 4 s. Each copy must be recorded within 5
    // s as the newest text. The drip never gets a row.
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    // 200 MB announced, under the transfer limit; at a byte a chunk it would take hours.
    const QStringList dripping{"--mode", "normal", "--chunk", "1", "UTF8_STRING=#200000000"};
    struct Case
    {
        const char *name;
        int firstCopyAfterMs;
        int copies;
    };
    const Case cases[] = {
        {"copies made at once", 200, 2},
        {"copies made once the owner was given up", 4000, 3},
    };
    int rows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // CPU time before the owner starts, so the cost of reading the drip can be printed.
        const double cpuBefore = cpuSeconds();
        clipfeed(dripping, 60000);
        QTest::qWait(c.firstCopyAfterMs);
        for (int i = 1; i <= c.copies; ++i) {
            const QByteArray text = QByteArray(c.name) + ", copy " + QByteArray::number(i);
            QElapsedTimer sinceCopy;
            sinceCopy.start();
            xclip(text);
            ASSERT_TRUE(waitForRows(++rows, 5000)) << program.standardOutput().toStdString();
            EXPECT_EQ(newestTexts(1), QStringList{QString::fromUtf8(text)});
            std::printf("[ figures ] %s: copy %d recorded %lld ms after it was made\n", c.name, i,
                        sinceCopy.elapsed());
            // Half a second between copies keeps each one a separate clipboard change.
            QTest::qWait(500);
        }
        std::printf("[ figures ] %s: %.1f s of the program's CPU time\n", c.name,
                    cpuSeconds() - cpuBefore);
        // Ends the dripping owner before the next case starts its own.
        helpers.stopAll();
    }
    // 2 + 3 = 5 rows: the xclip copies alone.
    EXPECT_EQ(rowCount(), rows);
}

// A hang-up (the terminal closed, the session ended) ends the program as SIGTERM does:
// status 0, the history's log written back into it, every copy made before it recorded
// (also those still on their way when it came in the middle of a burst) and still there on
// the next start.
TEST_F(HostileInputEndToEndTest, AHangUpEndsTheProgramCleanlyAndLosesNothing)
{
    struct Case
    {
        const char *name;
        int copies;
        int hangUpAfter; // copies made before the signal
        int spacingMs;
    };
    // Idle: 3 copies 700 ms apart, with the hang-up once all are recorded. Burst: 40 copies 40 ms
    // apart, with the hang-up before the 21st, so later copies may or may not be recorded.
    const Case cases[] = {
        {"idle", 3, 3, 700},
        {"during a burst of copies", 40, 20, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
        // The data folder carries over between cases, so counts are taken relative to the rows
        // already there.
        const int before = rowCount();
        QStringList made;
        int recordedAtSignal = 0;
        for (int i = 0; i < c.copies; ++i) {
            // i reaches hangUpAfter only in the burst case. In the idle case hangUpAfter equals
            // copies, and the signal comes after the loop.
            if (i == c.hangUpAfter) {
                QTest::qWait(100); // the last copy before it is read by then
                recordedAtSignal = rowCount();
                ::kill(pid_t(pid()), SIGHUP);
            }
            // Texts carry the case name and the copy number, so they are unique across both cases,
            // and their position in `made` gives their copy order.
            made.append(QStringLiteral("%1: copy %2").arg(c.name).arg(i));
            xclip(made.last().toUtf8());
            QTest::qWait(c.spacingMs);
        }
        if (c.hangUpAfter == c.copies) {
            ASSERT_TRUE(waitForRows(before + c.copies));
            recordedAtSignal = rowCount();
            ::kill(pid_t(pid()), SIGHUP);
        }
        ASSERT_TRUE(program.waitForExit(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.standardError().toStdString();
        // A missing -wal reads as size 0, so the check accepts a removed log as well as an emptied
        // one.
        EXPECT_FALSE(QFileInfo(databasePath() + QStringLiteral("-wal")).size() > 0);

        // What was recorded is there, whole, and in the order it was copied.
        const int recorded = rowCount() - before;
        // Rows recorded when the signal came are all still there after exit.
        EXPECT_GE(recorded + before, recordedAtSignal);
        // Every copy made before the signal, stored or still on its way then.
        EXPECT_GE(recorded, c.hangUpAfter);
        const QStringList texts = newestTexts(recorded);
        // Comparing positions in `made` requires the stored rows to follow copy order. A text not
        // in `made` is caught by the loop below.
        EXPECT_TRUE(std::is_sorted(
            texts.begin(), texts.end(),
            [&](const QString &a, const QString &b) { return made.indexOf(a) < made.indexOf(b); }))
            << texts.join(u'|').toStdString();
        for (const QString &text : texts)
            EXPECT_TRUE(made.contains(text)) << text.toStdString();
        EXPECT_EQ(sql(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        std::printf("[ figures ] hang-up %s: %d of %d copies recorded, %d of them before it\n",
                    c.name, recorded, int(made.size()), recordedAtSignal - before);
        // A restart sees exactly the rows that were there at exit.
        ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
        EXPECT_EQ(rowCount(), before + recorded);
        ASSERT_TRUE(program.stop(SIGTERM));
        helpers.stopAll();
    }
}

TEST_F(HostileInputEndToEndTest, FailedWritesAreLoggedToldOnceAndRecordingResumes)
{
    const QString trigger = program.home().path() + QStringLiteral("/disk-full");
    // The preloaded library is given a trigger file and a folder. The test creates the trigger to
    // make writes fail and removes it to let them succeed again.
    program.environment().insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAILWRITES_LIBRARY));
    program.environment().insert(QStringLiteral("TOLVI_FAIL_WRITES_WHEN"), trigger);
    program.environment().insert(QStringLiteral("TOLVI_FAIL_WRITES_UNDER"), dataFolder());
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();

    // The trigger exists before any copy, so all five copies meet failing writes.
    QFile(trigger).open(QIODevice::WriteOnly);
    // Waits for the i-th "Could not store a copy" line after the i-th copy, so each failure is
    // logged before the next copy is made.
    for (int i = 1; i <= 5; ++i) {
        xclip(QByteArray("lost to a full disk ") + QByteArray::number(i));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return program.standardOutput().count(QStringLiteral("Could not store a copy")) >=
                       i;
            },
            5000))
            << program.standardOutput().toStdString();
    }
    EXPECT_TRUE(program.standardOutput().contains(
        QStringLiteral("Could not store a copy (saving a copied text in the history)")));
    // The log names the action, never the copied text.
    EXPECT_FALSE(program.standardOutput().contains(QStringLiteral("lost to a full disk")));
    // Five failures, one notice to the user on standard error.
    EXPECT_EQ(program.standardError().count(QStringLiteral("could not store the last")), 1)
        << program.standardError().toStdString();

    QFile::remove(trigger);
    xclip("stored again");
    // Once the trigger is gone the next copy is stored, and it is the only row: none of the failed
    // copies was kept.
    EXPECT_TRUE(waitForRows(1));
    EXPECT_EQ(sql(QStringLiteral("SELECT textContent FROM clipboard_item")),
              QStringList{QStringLiteral("stored again")});
}

// Image copies on a full disk, failing where the picture is written and where its row is:
// no file is left for them. What a killed or older program left (empty, half-written and
// whole files no row names) goes with the first sweep after a restart; a stored item's
// files stay.
TEST_F(HostileInputEndToEndTest, ImagesOnAFullDiskLeaveNoFilesAndARestartTakesOrphans)
{
    // Each phase restarts the program with failures limited to one path: first the Images folder,
    // then the history file.
    const QString trigger = program.home().path() + QStringLiteral("/disk-full");
    program.environment().insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAILWRITES_LIBRARY));
    program.environment().insert(QStringLiteral("TOLVI_FAIL_WRITES_WHEN"), trigger);
    const QString images = dataFolder() + QStringLiteral("/Images");
    // Shadows the fixture's filesIn. This one lists every entry, folders and system entries
    // included, so a leftover subfolder counts too.
    auto filesIn = [](const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    };
    // Width 64 + n and hue n * 37 mod 360 make every picture different (n = 3 gives 67 x 48 at hue
    // 111), so no copy matches an earlier one.
    auto copyPicture = [&](int n) {
        QImage picture(64 + n, 48, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(n * 37 % 360, 200, 200));
        const QString png = program.home().path() + QStringLiteral("/picture%1.png").arg(n);
        picture.save(png);
        clipfeed({QStringLiteral("image/png=@") + png});
    };

    struct Case
    {
        const char *name;
        QString failingUnder;
    };
    const Case cases[] = {
        {"the pictures cannot be written", images},
        {"the history cannot be written", databasePath()},
    };
    int copies = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The failing path is passed through the environment, so the program must be restarted for
        // the new one to apply.
        ASSERT_TRUE(program.stop(SIGTERM));
        program.environment().insert(QStringLiteral("TOLVI_FAIL_WRITES_UNDER"), c.failingUnder);
        ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
        // The trigger is created only after start-up, so start-up's own writes still succeed.
        QFile(trigger).open(QIODevice::WriteOnly);
        // Standard output accumulates across restarts, so failures are counted from this phase's
        // starting figure.
        const qsizetype failedBefore =
            program.standardOutput().count(QStringLiteral("Could not store a copy"));
        for (int i = 1; i <= 4; ++i) {
            copyPicture(++copies);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return program.standardOutput().count(
                               QStringLiteral("Could not store a copy")) >= failedBefore + i;
                },
                10000))
                << program.standardOutput().toStdString();
        }
        // After four failed image copies, the Images folder holds no entry at all.
        EXPECT_EQ(filesIn(images), QStringList());
        QFile::remove(trigger);
    }

    copyPicture(++copies);
    // Neither phase stored anything, so the only row is this copy.
    ASSERT_TRUE(waitForRows(1));
    // The shell prints "image path|thumbnail path", which is split into its two parts.
    const QStringList stored =
        sql(QStringLiteral("SELECT imageRelativePath, thumbnailRelativePath FROM clipboard_item"))
            .value(0)
            .split(u'|');
    ASSERT_EQ(stored.size(), 2);
    ASSERT_TRUE(program.stop(SIGTERM));

    // Orphans named like stored files: an empty png, a partial thumbnail holding only part of the
    // signature, and a png with the full signature and 100 bytes after it.
    const QString stem = QStringLiteral("/0F0F0F0F-0000-4000-8000-00000000000");
    const QMap<QString, QByteArray> orphans{
        {stem + QStringLiteral("1.png"), {}},
        {stem + QStringLiteral("1_thumb.png.partial"), "\x89PNG\r\n"},
        {stem + QStringLiteral("2.png"), QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(100, 'p')},
    };
    for (auto it = orphans.cbegin(); it != orphans.cend(); ++it) {
        QFile file(images + it.key());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    // After the restart, Images must hold just the two stored names, sorted as entryList returns
    // them.
    QStringList kept{QFileInfo(stored.at(0)).fileName(), QFileInfo(stored.at(1)).fileName()};
    kept.sort();
    // The sweep says what it keeps before it clears the folders.
    EXPECT_TRUE(QTest::qWaitFor([&] { return filesIn(images) == kept; }, 10000))
        << filesIn(images).join(u' ').toStdString();
    // The whole orphan went to the Trash; the unfinished ones were removed outright.
    const QStringList trashed = filesIn(program.home().dataHome() + QStringLiteral("/Trash/files"));
    // stem.mid(1) drops the leading slash. Only the whole orphan may reach the Trash.
    EXPECT_EQ(trashed, QStringList{stem.mid(1) + QStringLiteral("2.png")});
}

TEST_F(HostileInputEndToEndTest, ConcurrentPreferenceWritersLoseNoKeyWhileTheProgramRestarts)
{
    QProcess writers;
    writers.setProcessEnvironment(program.environment());
    // 32 background subshells each write 32 keys "w<w>.k<k>" with value k through the tool, passed
    // in as $0. A failing write prints FAILED. That makes 1024 keys in all.
    writers.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("for w in $(seq 1 32); do (for k in $(seq 1 32); do \"$0\" write "
                                  "w$w.k$k -int $k || echo FAILED; done) & done; wait"),
                   QStringLiteral(TOLVI_DEFAULTS_TOOL)});
    ASSERT_TRUE(writers.waitForStarted());
    // Up to three start-stop cycles while the writers run, fewer if they finish first, so the
    // program's own writes race with theirs.
    for (int restart = 0; restart < 3 && writers.state() != QProcess::NotRunning; ++restart) {
        ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
        ASSERT_TRUE(program.stop(SIGTERM));
    }
    // All writers must finish within 240 seconds.
    ASSERT_TRUE(writers.waitForFinished(240000));
    EXPECT_FALSE(writers.readAllStandardOutput().contains("FAILED"))
        << writers.readAllStandardError().toStdString();

    QJsonParseError error{};
    const QJsonObject values =
        QJsonDocument::fromJson(
            fileBytes(program.home().configHome() + QStringLiteral("/Tolvi/defaults.json")), &error)
            .object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // A missing or non-numeric key reads as 0 through toInteger, which never equals k (1 to 32),
    // so it counts as lost.
    int lost = 0;
    for (int w = 1; w <= 32; ++w)
        for (int k = 1; k <= 32; ++k)
            lost += values.value(QStringLiteral("w%1.k%2").arg(w).arg(k)).toInteger() != k;
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(values.contains(QStringLiteral("Chordkit_togglePanel"))); // the program's own
    std::printf("[ figures ] 1024 keys by 32 writers, 3 restarts: %d lost\n", lost);
}

TEST_F(HostileInputEndToEndTest, OutsideChangesReachTheRunningProgram)
{
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    // Waits for the flag the program sets once its default exclusions are in place, so the
    // exclusion the tool writes next is made on top of them.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return program.defaults(
                       {QStringLiteral("read"),
                        QStringLiteral("tolvi.settings.hasAppliedDefaultExcludedApps")}) ==
                   QStringLiteral("true");
        },
        5000));
    // An application excluded with the tool while the program runs.
    write(QStringLiteral("tolvi.settings.excludedAppBundleIDs"), QStringLiteral("-array"),
          QStringLiteral("org.example.Vault"));
    // A second for the running program to take in the outside change.
    QTest::qWait(1000);
    // A window carrying the excluded application id. Its "window " line shows it is up before the
    // copy is made in it.
    QProcess &vault = helpers.start(QStringLiteral(PASTETARGET_BINARY),
                                    {QStringLiteral("--title"), QStringLiteral("vault"),
                                     QStringLiteral("--gtk-application-id"),
                                     QStringLiteral("org.example.Vault")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return helpers.outputOf(vault).contains("window "); }, 10000));
    QTest::qWait(300);
    xclip("copied in the vault");
    QTest::qWait(1200);
    // After the vault's window is gone, its copy must still be absent, so "ordinary" is the only
    // row.
    vault.kill();
    vault.waitForFinished(3000);
    QTest::qWait(300);
    xclip("ordinary");
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(sql(QStringLiteral("SELECT textContent FROM clipboard_item")),
              QStringList{QStringLiteral("ordinary")});

    // A history limit lowered with the tool is obeyed within seconds, not at the next
    // periodic sweep.
    xclip("second");
    ASSERT_TRUE(waitForRows(2));
    xclip("third");
    ASSERT_TRUE(waitForRows(3));
    QElapsedTimer timer;
    // Timed from just before the tool's write, to measure how fast the program reacts.
    timer.start();
    write(QStringLiteral("tolvi.settings.maxHistoryCount"), QStringLiteral("-int"),
          QStringLiteral("1"));
    // With a limit of 1, only the newest of the three rows, "third", stays.
    ASSERT_TRUE(waitForRows(1, 10000));
    EXPECT_EQ(sql(QStringLiteral("SELECT textContent FROM clipboard_item")),
              QStringList{QStringLiteral("third")});
    std::printf("[ figures ] limit lowered from outside: obeyed after %.1f s\n",
                timer.elapsed() / 1000.0);
}

TEST_F(HostileInputEndToEndTest, WordsOfSweptItemsLeaveTheFile)
{
    makeHistory(400);
    // The oldest half (the highest ids) hold the word; a limit of 100 sweeps them all at start.
    sql(QStringLiteral("UPDATE clipboard_item SET textContent = 'qzxwvsweptword ' || id "
                       "WHERE id > 200"));
    // All 200 updated rows are in the full-text index before the program starts.
    ASSERT_EQ(sql(QStringLiteral("SELECT count(*) FROM clipboard_item_fts WHERE "
                                 "clipboard_item_fts MATCH 'qzxwvsweptword'")),
              QStringList{QStringLiteral("200")});
    // With a limit of 100, the sweep at start removes 300 of the 400 rows, among them all 200 that
    // hold the word.
    write(QStringLiteral("tolvi.settings.maxHistoryCount"), QStringLiteral("-int"),
          QStringLiteral("100"));
    // The word is present in the raw file beforehand, so its absence later is a real change.
    ASSERT_TRUE(fileBytes(databasePath()).contains("qzxwvsweptword"));

    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    EXPECT_TRUE(waitForRows(100));
    QElapsedTimer timer;
    timer.start();
    // Polls the raw bytes of both the history and its -wal for up to 90 seconds. Both must lose
    // the word, not just the rows.
    const bool gone = QTest::qWaitFor(
        [&] {
            return !fileBytes(databasePath()).contains("qzxwvsweptword") &&
                   !fileBytes(databasePath() + QStringLiteral("-wal")).contains("qzxwvsweptword");
        },
        90000);
    EXPECT_TRUE(gone) << program.standardOutput().toStdString();
    // The updated rows no longer hold "entry", so only the 200 untouched rows do, and 100 of them
    // stay.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM clipboard_item_fts WHERE "
                                 "clipboard_item_fts MATCH 'entry'")),
              QStringList{QStringLiteral("100")});
    std::printf("[ figures ] swept words left the file after %.1f s\n", timer.elapsed() / 1000.0);
}

TEST_F(HostileInputEndToEndTest, FoldersRemovedWhileRunningAreMadeAgain)
{
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    xclip("before");
    ASSERT_TRUE(waitForRows(1));

    // The Images folder is removed under the running program. The next picture must still be
    // stored and its file exist.
    QDir(dataFolder() + QStringLiteral("/Images")).removeRecursively();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString png = program.home().path() + QStringLiteral("/picture.png");
    picture.save(png);
    clipfeed({QStringLiteral("image/png=@") + png});
    ASSERT_TRUE(waitForRows(2));
    const QString stored = sql(QStringLiteral("SELECT imageRelativePath FROM clipboard_item WHERE "
                                              "kind = 'image'"))
                               .value(0);
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + u'/' + stored));

    // The whole data folder: the history held open is written back, and noticed.
    QDir(dataFolder()).removeRecursively();
    // With the whole data folder gone, the program must report it, the two rows must be back on
    // disk, and recording must go on.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return program.standardError().contains(
                QStringLiteral("was removed while Tolvi was running"));
        },
        10000));
    EXPECT_TRUE(waitForRows(2));
    xclip("after");
    EXPECT_TRUE(waitForRows(3));
    // The folder made again is private.
    EXPECT_EQ(modeOf(dataFolder()), 0700);
}

TEST_F(HostileInputEndToEndTest, DamagedIndexesAreFoundAndMendedWithEveryRowKept)
{
    struct Case
    {
        const char *name;
        std::function<void()> damage;
        bool setAside; // else mended in place
    };
    // setAside tells whether the damage must be found and the history set aside with a notice, or
    // mended in place with no notice on standard error.
    const Case cases[] = {
        {"an index entry changed in place",
         [&] { changeIndexKey(leafPage(QStringLiteral("clipboard_item_on_contentHash"))); }, false},
        {"cells of an index page overwritten",
         [&] { overwrite(leafPage(QStringLiteral("idx_clipboard_lastCopiedAt")), 12000, 300); },
         true}, // found by the quick check at start-up
        {"words of the full-text index overwritten",
         [&] { overwrite(leafPage(QStringLiteral("clipboard_item_fts_data")), 12000, 300); },
         false},
        {"a whole index page overwritten",
         [&] { overwrite(leafPage(QStringLiteral("clipboard_item_on_contentHash")), 0, pageSize); },
         true},
        {"a whole full-text page overwritten",
         [&] { overwrite(leafPage(QStringLiteral("clipboard_item_fts_data")), 0, pageSize); },
         true},
    };
    // The line on standard output that reports the check's outcome. It is waited for before
    // anything is checked.
    const QString checked = QStringLiteral("History check:");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolder()).removeRecursively();
        makeHistory(3000);
        c.damage();
        // Unseen by the quick check at start-up; a search for one of its items finds nothing
        // or fails.
        const qsizetype seenOut = program.standardOutput().size();
        // Output offsets for this start, since both streams accumulate across cases.
        const qsizetype seenErr = program.standardError().size();
        auto out = [&] { return program.standardOutput().mid(seenOut); };
        auto errors = [&] { return program.standardError().mid(seenErr); };
        ASSERT_TRUE(startProgram()) << errors().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return out().contains(checked); }, 30000))
            << out().toStdString();
        // Whether the user was told of damage, which must match the case's setAside.
        const bool toldDamaged = errors().contains(QStringLiteral("found its history damaged"));
        EXPECT_EQ(toldDamaged, c.setAside) << errors().toStdString();
        if (!c.setAside) {
            EXPECT_TRUE(out().contains(QStringLiteral("mended the damaged indexes")))
                << out().toStdString();
            EXPECT_TRUE(out().contains(QStringLiteral("all 3000 items are kept")));
        }
        // Every row, each one found by its words.
        EXPECT_EQ(sql(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        EXPECT_EQ(rowCount(), 3000);
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM clipboard_item_fts WHERE "
                                     "clipboard_item_fts MATCH 'entry'")),
                  QStringList{QStringLiteral("3000")});
        // Rows hold their number, so "1234" matches exactly one item.
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM clipboard_item_fts WHERE "
                                     "clipboard_item_fts MATCH '1234'")),
                  QStringList{QStringLiteral("1")});
        xclip("copied after the check");
        EXPECT_TRUE(waitForRows(3001));
        // Takes the check's line from its first occurrence up to the line's end, for the figures.
        const QString line = out().mid(out().indexOf(checked)).section(u'\n', 0, 0);
        std::printf("[ figures ] %s: %s; told: %s\n", c.name, qPrintable(line),
                    toldDamaged ? "set aside, rows saved" : "no (mended in place)");
        ASSERT_TRUE(program.stop(SIGTERM));
    }
}

TEST_F(HostileInputEndToEndTest, ASecondProgramOnTheSameHistoryIsRefused)
{
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    xclip("kept by the first program");
    ASSERT_TRUE(waitForRows(1));
    const QString display = program.environment().value(QStringLiteral("DISPLAY"));
    // The display must begin with ':' so that "unix" + display forms a host-qualified name such as
    // "unix:0".
    ASSERT_TRUE(display.startsWith(u':'));
    // A separate private runtime folder, so the refusal cannot depend on both instances sharing
    // XDG_RUNTIME_DIR.
    QTemporaryDir otherRuntime;
    ::chmod(QFile::encodeName(otherRuntime.path()).constData(), 0700);
    struct Case
    {
        const char *name;
        QString variable;
        QString value;
    };
    const Case cases[] = {
        {"another runtime folder", QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path()},
        {"the display spelled with its host", QStringLiteral("DISPLAY"),
         QStringLiteral("unix") + display},
        {"the display spelled with its screen", QStringLiteral("DISPLAY"),
         display + QStringLiteral(".0")},
    };
    struct stat before;
    // The history's inode before the second starts. A replaced file would get a new one.
    ASSERT_EQ(::stat(QFile::encodeName(databasePath()).constData(), &before), 0);
    const QStringList files = QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramUnderTest second;
        // Copies the first program's whole environment, then changes one variable.
        second.environment() = program.environment();
        second.environment().insert(c.variable, c.value);
        second.start();
        ASSERT_TRUE(second.waitForExit(15000));
        // Exit code 0: a refused second start is not treated as an error.
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(second.standardError().contains(QStringLiteral("Tolvi is already running")))
            << second.standardError().toStdString();
        // The second program never got as far as a retention sweep.
        EXPECT_FALSE(second.standardOutput().contains(QStringLiteral("retention sweep")));
    }
    // The first program goes on alone, on a history nobody else touched.
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(databasePath()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden), files);
    // The first program is still running.
    EXPECT_FALSE(program.waitForExit(0));
    xclip("kept after the refused starts");
    EXPECT_TRUE(waitForRows(2));
}

TEST_F(HostileInputEndToEndTest, FilesNamedLikeMediaAreKeptAsMediaOnlyWhenTheyAreMedia)
{
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    const QString home = program.home().path();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Writes the given leading bytes, then resize extends the file with a hole up to size, so it
    // looks like its format only in its first bytes.
    auto sparse = [](qint64 size, const QByteArray &start) {
        return [size, start](const QString &path) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(start);
            file.resize(size);
        };
    };
    // A file holding exactly the given bytes.
    auto holding = [](const QByteArray &bytes) {
        return [bytes](const QString &path) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        };
    };
    // A real PNG of the 64 x 48 picture, encoded in memory.
    QByteArray pngBytes;
    {
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    // The explicit length of 12 keeps the leading NUL bytes, which would otherwise end the string.
    // With 12 zero bytes added, the block is 24 bytes long.
    const QByteArray mp4Start = QByteArray("\0\0\0\x18"
                                           "ftypisom",
                                           12) +
                                QByteArray(12, '\0');
    struct Case
    {
        const char *name;
        QString fileName;
        std::function<void(const QString &)> make;
        QString kind;
    };
    // The sparse files are 150 MiB (157,286,400 bytes), opening with the PNG's first 64 bytes, and
    // 900 MiB (943,718,400 bytes), opening with mp4Start. Like the text files, they must become
    // plain file items.
    const Case cases[] = {
        {"150 MiB sparse file named .png", QStringLiteral("sparse.png"),
         sparse(qint64(150) << 20, pngBytes.left(64)), QStringLiteral("file")},
        {"900 MiB sparse file named .mp4", QStringLiteral("sparse.mp4"),
         sparse(qint64(900) << 20, mp4Start), QStringLiteral("file")},
        {"a text file named notes.png", QStringLiteral("notes.png"),
         holding("Shopping: eggs, milk, bread\n"), QStringLiteral("file")},
        {"a text file named notes.mp4", QStringLiteral("notes.mp4"),
         holding("Shopping: eggs, milk, bread\n"), QStringLiteral("file")},
        {"a picture", QStringLiteral("picture.png"), holding(pngBytes), QStringLiteral("image")},
        {"an MP4 file", QStringLiteral("clip.mp4"), holding(mp4Start + QByteArray(4096, 'v')),
         QStringLiteral("video")},
    };
    // One row per case.
    int rows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home + u'/' + c.fileName;
        c.make(path);
        copyFile(path);
        ASSERT_TRUE(waitForRows(++rows, 15000)) << program.standardOutput().toStdString();
        EXPECT_EQ(sql(QStringLiteral("SELECT kind, previewTitle FROM clipboard_item ORDER BY id "
                                     "DESC LIMIT 1")),
                  QStringList{c.kind + u'|' + c.fileName});
    }
    // Only the picture and the video were taken in, with the picture's thumbnail.
    EXPECT_EQ(filesIn(dataFolder() + QStringLiteral("/Images")).size(), 2);
    EXPECT_EQ(filesIn(dataFolder() + QStringLiteral("/Videos")).size(), 1);
    // The kept video is 24 + 4096 = 4120 bytes, so staying under 1 MiB shows nothing of the sparse
    // file was written.
    EXPECT_LT(folderBytes(dataFolder() + QStringLiteral("/Videos")), 1 << 20);

    // A copy of what is kept already refreshes its item and writes no file anywhere.
    const QStringList trashed = filesIn(trashFolder());
    // The copy times of the two media items joined into one string. Any change shows a refresh.
    const QString stamps = QStringLiteral("SELECT group_concat(lastCopiedAt) FROM clipboard_item "
                                          "WHERE kind IN ('image', 'video')");
    const QStringList before = sql(stamps);
    // Each copy gets 1.5 seconds, since no new row is expected to wait for.
    for (const char *name : {"picture.png", "clip.mp4"}) {
        copyFile(home + u'/' + QString::fromLatin1(name));
        QTest::qWait(1500);
    }
    EXPECT_EQ(rowCount(), rows);
    EXPECT_NE(sql(stamps), before);
    EXPECT_EQ(filesIn(dataFolder() + QStringLiteral("/Images")).size(), 2);
    EXPECT_EQ(filesIn(dataFolder() + QStringLiteral("/Videos")).size(), 1);
    // The Trash gained nothing from the repeated copies.
    EXPECT_EQ(filesIn(trashFolder()), trashed);
}

TEST_F(HostileInputEndToEndTest, FileListsAndTextsAreReadAsTheyAreMeant)
{
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    const QString home = program.home().path();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString sunset = home + QStringLiteral("/sunset.png");
    picture.save(sunset);
    const QString draft = home + QStringLiteral("/draft.md");
    QFile(draft).open(QIODevice::WriteOnly);
    const QString list = home + QStringLiteral("/list");
    // Rewrites the list file, truncating it each time, and offers its bytes from that file as
    // text/uri-list.
    auto offerList = [&](const QByteArray &bytes) {
        QFile file(list);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        file.close();
        clipfeed({QStringLiteral("text/uri-list=@") + list});
    };
    struct Case
    {
        const char *name;
        std::function<void()> copy;
        QString stored; // kind|title|text of the newest row; empty: nothing is stored
    };
    // 5,000,000 'x' followed by "@example.com". The expected title is the first 120 'x' followed
    // by U+2026, with an empty third column since the item is not a file.
    const QString longAddress = QString(5'000'000, u'x') + QStringLiteral("@example.com");
    const Case cases[] = {
        {"a file list ending in a NUL byte",
         [&] { offerList(QUrl::fromLocalFile(draft).toEncoded() + "\r\n" + QByteArray(1, '\0')); },
         QStringLiteral("file|draft.md|") + draft},
        {"a picture in a file list ending in a NUL byte",
         [&] { offerList(QUrl::fromLocalFile(sunset).toEncoded() + QByteArray(1, '\0')); },
         QStringLiteral("image|sunset.png|")},
        {"the same picture from a file manager that ends its list plainly",
         [&] { offerList(QUrl::fromLocalFile(sunset).toEncoded() + "\r\n"); },
         QStringLiteral("image|sunset.png|")},
        {"a script offered as a list of URIs", [&] { offerList("javascript:alert(1)\r\n"); },
         QStringLiteral("no link")},
        {"a long text ending in an address", [&] { xclip(longAddress.toUtf8()); },
         QStringLiteral("text|") + QString(120, u'x') + QChar(0x2026) + u'|'},
    };
    // The newest row is chosen by lastCopiedAt rather than id, because a repeated copy refreshes
    // an existing row instead of adding one.
    const QString newestStamp = QStringLiteral("SELECT max(lastCopiedAt) FROM clipboard_item");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = rowCount();
        const QStringList stamp = sql(newestStamp);
        c.copy();
        if (c.stored.isEmpty()) {
            QTest::qWait(1500);
            EXPECT_EQ(rowCount(), before);
            EXPECT_EQ(sql(newestStamp), stamp);
            continue;
        }
        if (c.stored == QStringLiteral("no link")) {
            // Never a link one click opens; what the owner offers beside it may be kept as text.
            QTest::qWait(1500);
            EXPECT_EQ(
                sql(QStringLiteral("SELECT count(*) FROM clipboard_item WHERE kind = 'link'")),
                QStringList{QStringLiteral("0")});
            std::printf("[ figures ] %s: kept as [%s]\n", c.name,
                        qPrintable(sql(QStringLiteral("SELECT group_concat(kind || ': ' || "
                                                      "previewTitle) FROM clipboard_item WHERE "
                                                      "lastCopiedAt > '%1'")
                                           .arg(stamp.value(0)))
                                       .value(0)));
            continue;
        }
        // Waits until the newest copy time changes, which happens both for a new row and for a
        // refreshed one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sql(newestStamp) != stamp; }, 15000))
            << program.standardOutput().toStdString();
        // The third column holds textContent, the file's path, only for file items; other kinds
        // give ''.
        const QString newest =
            sql(QStringLiteral("SELECT kind || '|' || previewTitle || '|' || CASE WHEN kind = "
                               "'file' THEN textContent ELSE '' END FROM clipboard_item ORDER BY "
                               "lastCopiedAt DESC LIMIT 1"))
                .value(0);
        EXPECT_EQ(newest, c.stored);
    }
    // The picture copied from two file managers is one item.
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM clipboard_item WHERE kind = 'image'")),
              QStringList{QStringLiteral("1")});
}

// A history larger than the built-in limits (200 items, 30 days): 600 items, every other one
// last copied 40 days ago. Preferences that cannot be read must not cost one of them.
class PreferencesEndToEndTest : public HostileInputEndToEndTest
{
protected:
    // With the built-in limits of 200 items and 30 days, at most 200 of these 600 would stay, so
    // any preference that fails to apply shows up as lost items.
    static constexpr int historySize = 600;

    QString prefs() const
    {
        // The preferences file the defaults tool and the program share.
        return program.home().configHome() + QStringLiteral("/Tolvi/defaults.json");
    }
    void makeLargeHistory()
    {
        makeHistory(historySize);
        // Every even id, 300 of the 600, is dated 40 days back, in the text form 'YYYY-MM-DD
        // HH:MM:SS.SSS'.
        sql(QStringLiteral("UPDATE clipboard_item SET lastCopiedAt = strftime('%Y-%m-%d "
                           "%H:%M:%f', 'now', '-40 days') WHERE id % 2 = 0"));
        ASSERT_EQ(rowCount(), historySize);
    }
    void resetPreferences() const
    {
        // Removes the whole config folder, including the limits SetUp wrote, so the case's own
        // bytes are the only source of limits.
        QDir(QFileInfo(prefs()).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(prefs()).absolutePath());
    }
    void writePrefs(const QByteArray &bytes) const
    {
        // Both the open and the full write are asserted, so a case never runs on a partial file.
        QFile file(prefs());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The lines that told the user about the preferences since `from`.
    int noticesSince(qsizetype from)
    {
        // Counts the standard-error lines starting with "Tolvi: " that name the preferences path.
        int count = 0;
        for (const QString &line : program.standardError().mid(from).split(u'\n')) {
            if (line.startsWith(QLatin1String("Tolvi: ")) && line.contains(prefs()))
                ++count;
        }
        return count;
    }
    // The items of the history made above that are still there.
    int historyKept() const
    {
        // Only rows made by makeHistory start with 'entry '. The copies made by startAndCopy never
        // do.
        return sql(QStringLiteral("SELECT count(*) FROM clipboard_item WHERE textContent LIKE "
                                  "'entry %'"))
            .value(0)
            .toInt();
    }
    // Starts the program and waits until it records (a copy made then is stored: start-up,
    // and the first sweep with it, is over), then a little more for a sweep that may run
    // apart from start-up. Works whether or not the logbook could be read.
    bool startAndCopy(const QByteArray &text)
    {
        // Removes earlier copies, so the count below sees only this start's copy.
        sql(QStringLiteral("DELETE FROM clipboard_item WHERE textContent NOT LIKE 'entry %'"));
        program.start();
        bool stored = false;
        // Up to ten tries. Each try waits a second, makes a copy numbered by the try, then waits
        // up to 2 seconds: about 30 seconds at most before the final 3.
        for (int attempt = 0; !stored && attempt < 10; ++attempt) {
            QTest::qWait(1000);
            xclip(text + ' ' + QByteArray::number(attempt));
            stored = QTest::qWaitFor(
                [&] {
                    return sql(QStringLiteral("SELECT count(*) FROM clipboard_item WHERE "
                                              "textContent NOT LIKE 'entry %'"))
                               .value(0)
                               .toInt() > 0;
                },
                2000);
        }
        QTest::qWait(3000);
        return stored;
    }
};

TEST_F(PreferencesEndToEndTest, DamagedPreferencesCostNoItemAndAreToldOnce)
{
    makeLargeHistory();
    // The user's file: logging on, a key of their own, a long value, then the limits (none).
    const QByteArray head = "{\n  \"Logbook.isEnabled\": true,\n  \"Logbook.minimumLevel\": 0,\n"
                            "  \"w.mine\": \"kept\",\n  \"w.note\": \"" +
                            QByteArray(2000, 'n') + "\",\n";
    // Limits of 0 turn both sweeps off. If these cannot be read, the built-in limits would remove
    // items.
    const QByteArray limits = "  \"tolvi.settings.maxHistoryCount\": 0,\n"
                              "  \"tolvi.settings.maxHistoryAgeDays\": 0";
    const QByteArray whole = head + limits + "\n}\n";
    // UTF-16 little-endian after the byte order mark FF FE. Each character is written low byte
    // first, so '{' becomes 7B 00.
    auto utf16 = [](const QByteArray &utf8) {
        QByteArray bytes("\xff\xfe");
        for (const QChar c : QString::fromUtf8(utf8))
            bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        return bytes;
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool mineRecovered; // "w.mine" read back
        bool keptAside;     // a damaged file, kept as defaults.json.unreadable
    };
    // Every damaged file except the one with wrong types is kept aside. "w.mine" is read back
    // except when the file is not an object. The 64 MiB value puts the file above that size.
    const Case cases[] = {
        {"a trailing comma", head + limits + ",\n}\n", true, true},
        {"cut in half", whole.left(whole.size() / 2), true, true},
        {"over the read limit",
         head + "  \"w.big\": \"" + QByteArray(64 * 1024 * 1024, 'b') + "\",\n" + limits + "\n}\n",
         true, true},
        {"wrong types",
         head + "  \"tolvi.settings.maxHistoryCount\": \"0\",\n"
                "  \"tolvi.settings.maxHistoryAgeDays\": \"none\"\n}\n",
         true, false},
        {"UTF-16", utf16(whole), true, true},
        {"not an object", "[" + whole + "]", false, true},
    };
    int tried = 0, lost = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++tried;
        // Each case starts with only its own bytes as preferences.
        resetPreferences();
        writePrefs(c.bytes);

        const qsizetype seen = program.standardError().size();
        ASSERT_TRUE(startAndCopy("copied with damaged preferences"))
            << program.standardError().mid(seen).toStdString();
        EXPECT_EQ(historyKept(), historySize);
        // Exactly one notice about the preferences for this start.
        EXPECT_EQ(noticesSince(seen), 1) << program.standardError().mid(seen).toStdString();

        // The README's logging recipe while the program runs: nothing is dropped by it.
        write(QStringLiteral("Logbook.isEnabled"), QStringLiteral("-bool"), QStringLiteral("true"));
        // The read prints nothing when the key is absent, which is what the not-an-object case
        // expects.
        EXPECT_EQ(program.defaults({QStringLiteral("read"), QStringLiteral("w.mine")}),
                  c.mineRecovered ? QStringLiteral("kept") : QString());
        EXPECT_EQ(QFileInfo::exists(prefs() + QStringLiteral(".unreadable")), c.keptAside);
        ASSERT_TRUE(program.stop(SIGTERM));

        // Started again on what was written meanwhile: still nothing removed.
        ASSERT_TRUE(startAndCopy("copied after a restart"))
            << program.standardError().toStdString();
        ASSERT_TRUE(program.stop(SIGTERM));
        const int kept = historyKept();
        EXPECT_EQ(kept, historySize);
        // Items lost across cases; each case expects none.
        lost += historySize - kept;
        std::printf("[ figures ] damaged preferences, %s: %d of %d items kept after two starts\n",
                    c.name, kept, historySize);
    }
    std::printf("[ figures ] damaged preferences: %d cases, %d items lost\n", tried, lost);
}

TEST_F(PreferencesEndToEndTest, PreferencesAreNeverReadOrWrittenThroughALink)
{
    makeLargeHistory();
    const QString elsewhere = program.home().path() + QStringLiteral("/elsewhere");
    // A count limit of 5 would keep at most 5 of the 600 items, so reading through the link would
    // show.
    const QByteArray limits = "{\"tolvi.settings.maxHistoryCount\": 5}";
    struct Case
    {
        const char *name;
        std::function<bool()> make; // the thing the link points to; false: cannot be made here
        bool isLink;
    };
    // make returns false when the case cannot be prepared. The other user's file needs root, and
    // mknod needs privilege.
    const Case cases[] = {
        {"a link to a file of the user's",
         [&] {
             QFile file(elsewhere);
             return file.open(QIODevice::WriteOnly) && file.write(limits) > 0;
         },
         true},
        {"a link to a pipe",
         [&] { return ::mkfifo(QFile::encodeName(elsewhere).constData(), 0600) == 0; }, true},
        {"a link to a device",
         [&] {
             return ::mknod(QFile::encodeName(elsewhere).constData(), S_IFCHR | 0666,
                            makedev(1, 3)) == 0;
         },
         true},
        {"a link to nothing", [] { return true; }, true},
        {"another user's file",
         [&] {
             QFile file(prefs());
             return ::geteuid() == 0 && file.open(QIODevice::WriteOnly) && file.write(limits) > 0 &&
                    ::chown(QFile::encodeName(prefs()).constData(), nobody, nobody) == 0;
         },
         false},
    };
    int tried = 0, lost = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetPreferences();
        // elsewhere is removed for each case, so "a link to nothing" points to an absent path.
        QFile::remove(elsewhere);
        if (!c.make()) {
            std::printf("[ skipped ] %s: cannot be made here\n", c.name);
            continue;
        }
        ++tried;
        if (c.isLink) {
            ASSERT_TRUE(QFile::link(elsewhere, prefs()));
        }
        // Zero-initialised, so when lstat fails (a link to nothing) before and after both stay
        // zero and compare equal.
        struct stat before
        {
        };
        ::lstat(QFile::encodeName(elsewhere).constData(), &before);
        // Hashed only when QFileInfo takes the target for a file.
        const QByteArray hashBefore =
            QFileInfo(elsewhere).isFile() ? fileHash(elsewhere) : QByteArray();

        const qsizetype seen = program.standardError().size();
        ASSERT_TRUE(startAndCopy("copied beside a linked preferences file"))
            << program.standardError().mid(seen).toStdString();
        // Exactly one notice about the preferences for this start.
        EXPECT_EQ(noticesSince(seen), 1) << program.standardError().mid(seen).toStdString();
        ASSERT_TRUE(program.stop(SIGTERM));

        // Nothing was read through it (a limit of 5 would have removed items), nothing
        // written through it: what it points to is as it was, of the same kind.
        const int kept = historyKept();
        EXPECT_EQ(kept, historySize);
        lost += historySize - kept;
        struct stat after
        {
        };
        ::lstat(QFile::encodeName(elsewhere).constData(), &after);
        // Same mode and inode: the target was neither replaced nor changed in kind.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (!hashBefore.isEmpty()) {
            EXPECT_EQ(fileHash(elsewhere), hashBefore);
        }
        // The program's own settings went to a private regular file of the user's, with the
        // link (or the other user's file) kept aside.
        struct stat own
        {
        };
        // lstat does not follow links, so the preferences path itself must now be a regular file.
        ASSERT_EQ(::lstat(QFile::encodeName(prefs()).constData(), &own), 0);
        EXPECT_TRUE(S_ISREG(own.st_mode));
        EXPECT_EQ(own.st_uid, ::geteuid());
        EXPECT_EQ(own.st_mode & 07777, 0600u);
        if (c.isLink) {
            // The kept-aside link still points to the same target.
            EXPECT_EQ(QFileInfo(prefs() + QStringLiteral(".unreadable")).symLinkTarget(),
                      elsewhere);
        }
        std::printf("[ figures ] %s: %d of %d items kept, target untouched\n", c.name, kept,
                    historySize);
    }
    // A file of the user's that others may write is read, and made private.
    resetPreferences();
    // Limits of 0 here, so reading this file keeps all 600 items. The file is left writable by
    // all, in a folder open to all.
    writePrefs("{\"Logbook.isEnabled\": true, \"Logbook.minimumLevel\": 0, "
               "\"tolvi.settings.maxHistoryCount\": 0, \"tolvi.settings.maxHistoryAgeDays\": 0}");
    ::chmod(QFile::encodeName(prefs()).constData(), 0666);
    ::chmod(QFile::encodeName(QFileInfo(prefs()).absolutePath()).constData(), 0777);
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    // The program made the file 0600 and its folder 0700.
    EXPECT_EQ(modeOf(prefs()), 0600);
    EXPECT_EQ(modeOf(QFileInfo(prefs()).absolutePath()), 0700);
    ASSERT_TRUE(program.stop(SIGTERM));
    // The limits of 0 were read, so all 600 items stay.
    EXPECT_EQ(historyKept(), historySize);
    std::printf("[ figures ] preference links: %d cases, %d items lost\n", tried, lost);
}

} // namespace
} // namespace tolvi
