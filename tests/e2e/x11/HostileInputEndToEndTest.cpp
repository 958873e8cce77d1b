// The real program under damaged and hostile input: damaged, foreign and newer history files,
// data folders other users control, files named in copies that would exhaust memory or disk,
// writes that fail, concurrent preference writers, damaged or linked preference files, and
// history that must leave the file.

#include "support/LargePng.h"
#include "support/ProgramUnderTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <zlib.h>

namespace tolvi {
namespace {

constexpr uid_t nobody = 65534;

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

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
    auto chunk = [&](const char *type, const QByteArray &data) {
        const quint32 length = qToBigEndian(quint32(data.size()));
        file.write(reinterpret_cast<const char *>(&length), 4);
        QByteArray body = QByteArray(type, 4) + data;
        file.write(body);
        const quint32 crc = qToBigEndian(
            quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
        file.write(reinterpret_cast<const char *>(&crc), 4);
    };
    file.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    const quint32 w = qToBigEndian(width), h = qToBigEndian(height);
    memcpy(header.data(), &w, 4);
    memcpy(header.data() + 4, &h, 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    chunk("IHDR", header);

    z_stream stream{};
    deflateInit(&stream, 9);
    const QByteArray row(int(1 + width * 3), '\0');
    QByteArray out(1 << 20, '\0');
    QByteArray compressed;
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(out.constData(), out.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    chunk("IDAT", compressed);
    chunk("IEND", {});
}

class HostileInputEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        write(QStringLiteral("Logbook.isEnabled"), QStringLiteral("-bool"), QStringLiteral("true"));
        write(QStringLiteral("Logbook.minimumLevel"), QStringLiteral("-int"), QStringLiteral("0"));
        // Keep every row: the sweep must not be what removes them.
        write(QStringLiteral("tolvi.settings.maxHistoryCount"), QStringLiteral("-int"),
              QStringLiteral("0"));
        write(QStringLiteral("tolvi.settings.maxHistoryAgeDays"), QStringLiteral("-int"),
              QStringLiteral("0"));
    }
    void TearDown() override
    {
        for (auto &helper : helpers) {
            helper->kill();
            helper->waitForFinished(3000);
        }
        program.stop(SIGTERM);
    }

    void write(const QString &key, const QString &type, const QString &value)
    {
        program.defaults({QStringLiteral("write"), key, type, value});
    }
    QString dataFolder() const { return program.home().dataHome() + QStringLiteral("/Tolvi"); }
    QString databasePath() const { return dataFolder() + QStringLiteral("/tolvi.sqlite"); }

    // Ready once the first retention sweep has run; false when the program ended instead.
    bool startProgram()
    {
        const QString ready = QStringLiteral("retention sweep: remaining=");
        const qsizetype seen = program.standardOutput().count(ready);
        program.start();
        return QTest::qWaitFor([&] { return program.standardOutput().count(ready) > seen; },
                               15000);
    }
    // A history of `count` text rows, each holding the word "entry" and its number.
    void makeHistory(int count)
    {
        ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
        ASSERT_TRUE(program.stop(SIGTERM));
        sql(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO clipboard_item (kind, textContent, previewTitle, contentHash, "
                "byteSize, isPinned, createdAt, lastCopiedAt) SELECT 'text', 'entry ' || i || ' ' "
                "|| hex(randomblob(60)), 'entry ' || i, hex(randomblob(32)), 130, 0, "
                "strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || i || ' seconds'), "
                "strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || i || ' seconds') FROM n")
                .arg(count));
    }
    QStringList sql(const QString &statement, const QString &path = {}) const
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {QStringLiteral("-batch"), QStringLiteral("-noheader"),
                      path.isEmpty() ? databasePath() : path, statement});
        sqlite.waitForFinished(20000);
        return QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    int rowCount() const { return sql(QStringLiteral("SELECT count(*) FROM clipboard_item")).value(0).toInt(); }
    bool waitForRows(int count, int timeoutMs = 6000) const
    {
        return QTest::qWaitFor([&] { return rowCount() == count; }, timeoutMs);
    }

    void xclip(const QByteArray &bytes)
    {
        QProcess process;
        process.start(QStringLiteral("xclip"),
                      {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                       QStringLiteral("-t"), QStringLiteral("UTF8_STRING"), QStringLiteral("-i")});
        process.write(bytes);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(10000));
    }
    void clipfeed(const QStringList &parts)
    {
        helpers.push_back(std::make_unique<QProcess>());
        QProcess &process = *helpers.back();
        process.start(QStringLiteral(CLIPFEED_BINARY),
                      QStringList{QStringLiteral("--seconds"), QStringLiteral("30")} + parts);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                output += process.readAllStandardOutput();
                return output.contains("ready");
            },
            10000));
        output.clear();
    }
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
    void resetPeakMemory() const
    {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid()));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    qint64 pid() const { return program.processId(); }
    qint64 folderBytes(const QString &folder) const
    {
        qint64 total = 0;
        for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            total += entry.size();
        return total;
    }

    test::ProgramUnderTest program;
    std::vector<std::unique_ptr<QProcess>> helpers;
    QByteArray output;
};

TEST_F(HostileInputEndToEndTest, DamagedHistoriesAreSetAsideAndTheRowsThatReadAreKept)
{
    struct Case
    {
        const char *name;
        std::function<void(QFile &)> damage;
        int minimumSaved; // of 3000
    };
    const qint64 page = 16384;
    const Case cases[] = {
        {"bytes overwritten in the middle",
         [&](QFile &file) {
             file.seek((file.size() / 2 / page) * page);
             file.write(QByteArray(int(2 * page), 'd'));
         },
         1500},
        {"pages after the schema overwritten",
         [&](QFile &file) {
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
        QDir(dataFolder()).removeRecursively();
        makeHistory(3000);
        {
            QFile file(databasePath());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            c.damage(file);
        }
        const QByteArray damaged = fileHash(databasePath());

        const qsizetype seen = program.standardError().size();
        auto errors = [&] { return program.standardError().mid(seen); };
        ASSERT_TRUE(startProgram()) << errors().toStdString();
        EXPECT_TRUE(errors().contains(QStringLiteral("found its history damaged")))
            << errors().toStdString();
        QStringList aside = QDir(dataFolder()).entryList(
            {QStringLiteral("tolvi.sqlite.damaged-*")}, QDir::Files);
        aside.removeIf([](const QString &name) {
            return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"));
        });
        ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
        EXPECT_EQ(fileHash(dataFolder() + u'/' + aside.front()), damaged);

        EXPECT_EQ(sql(QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        const int saved = rowCount();
        EXPECT_GE(saved, c.minimumSaved);
        EXPECT_TRUE(
            errors().contains(QStringLiteral("with the %1 items that could still be read").arg(saved)))
            << errors().toStdString();
        // Saved rows are found by their words; recording goes on.
        if (saved > 0) {
            EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM clipboard_item_fts WHERE "
                                         "clipboard_item_fts MATCH 'entry'")),
                      QStringList{QString::number(saved)});
        }
        xclip("copied after the damage");
        EXPECT_TRUE(waitForRows(saved + 1));
        ASSERT_TRUE(program.stop(SIGTERM));
        EXPECT_EQ(fileHash(dataFolder() + u'/' + aside.front()), damaged);
        std::printf("[ figures ] %s: %d of 3000 rows saved\n", c.name, saved);
    }
}

TEST_F(HostileInputEndToEndTest, TheCopyThatMeetsADamagedPageWhileRunningIsStoredOnce)
{
    makeHistory(3000);
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    // Another process empties the log into the file (so the program reads its pages from the
    // file again), then every page after the schema page is overwritten behind its back.
    sql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 page = 16384;
        file.seek(page);
        file.write(QByteArray(int(file.size() - page), 'd'));
    }
    const qsizetype seen = program.standardError().size();
    xclip("copied onto a damaged page");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return program.standardError().mid(seen).contains(
                QStringLiteral("found its history damaged"));
        },
        10000))
        << program.standardError().toStdString();
    ASSERT_TRUE(waitForRows(1, 10000)) << program.standardOutput().toStdString();
    QTest::qWait(1000);
    EXPECT_EQ(sql(QStringLiteral("SELECT textContent FROM clipboard_item")),
              QStringList{QStringLiteral("copied onto a damaged page")});
    xclip("copied after the recovery");
    EXPECT_TRUE(waitForRows(2));
}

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
             sql(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); "
                                "INSERT INTO notes (body) VALUES ('mine')"));
         },
         QStringLiteral("is not a Tolvi history")},
        {"a history of a newer version",
         [&] {
             makeHistory(10);
             sql(QStringLiteral("INSERT INTO rowkit_migrations VALUES ('v9_future')"));
         },
         QStringLiteral("newer version of Tolvi")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolder()).removeRecursively();
        c.make();
        const QByteArray before = fileHash(databasePath());
        const QStringList files = QDir(dataFolder()).entryList(QDir::Files);

        const qsizetype seen = program.standardError().size();
        auto errors = [&] { return program.standardError().mid(seen); };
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
             ASSERT_EQ(::chown(QFile::encodeName(dataFolder()).constData(), nobody, nobody), 0);
             ::chmod(QFile::encodeName(dataFolder()).constData(), 0777);
         },
         true},
        {"a link to such a folder",
         [&] {
             QDir().mkpath(elsewhere);
             ASSERT_EQ(::chown(QFile::encodeName(elsewhere).constData(), nobody, nobody), 0);
             ::chmod(QFile::encodeName(elsewhere).constData(), 0777);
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
            EXPECT_FALSE(QFileInfo::exists(databasePath()));
        } else {
            ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
            EXPECT_EQ(modeOf(dataFolder()), 0700);
            ASSERT_TRUE(program.stop(SIGTERM));
        }
    }
}

TEST_F(HostileInputEndToEndTest, FilesNamedInCopiesAreReadOnlyWhenPlainAndWithinBounds)
{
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
    const qint64 tenGiB = qint64(10) << 30;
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
        {"8-bit 8K screenshot PNG", QStringLiteral("screenshot.png"),
         [](const QString &path) {
             // Windows, text-like noise and a gradient: a few megabytes, as real ones are.
             test::writePngByRows(path, QSize(7680, 4320), false, false,
                                  [](int y, unsigned char *row) {
                                      for (int x = 0; x < 7680; ++x) {
                                          const bool window = (x / 960 + y / 1080) % 2 == 0;
                                          const bool glyph = window && (y % 24 < 14) &&
                                                             ((x * 2654435761u ^ y * 40503u) >> 7) % 3 == 0;
                                          row[3 * x] = uchar(glyph ? 30 : window ? 245 : x / 32);
                                          row[3 * x + 1] = uchar(glyph ? 30 : window ? 245 : y / 18);
                                          row[3 * x + 2] = uchar(glyph ? 40 : window ? 250 : 120);
                                      }
                                  });
         },
         QStringLiteral("image"), 100},
    };
    int rows = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home + u'/' + c.fileName;
        c.make(path);
        QTest::qWait(300);
        resetPeakMemory();
        const double idle = peakMemoryMiB();
        copyFile(path);
        ASSERT_TRUE(waitForRows(++rows, 15000)) << program.standardOutput().toStdString();
        const double peak = peakMemoryMiB();
        EXPECT_EQ(sql(QStringLiteral("SELECT kind, previewTitle FROM clipboard_item ORDER BY id "
                                     "DESC LIMIT 1")),
                  QStringList{c.kind + u'|' + c.fileName});
        EXPECT_LT(peak - idle, c.peakLimitMiB);
        // Every picture gets its thumbnail, made without holding its full-size pixels.
        if (c.kind == QStringLiteral("image")) {
            const QString thumbnail = sql(QStringLiteral("SELECT thumbnailRelativePath FROM "
                                                         "clipboard_item ORDER BY id DESC LIMIT 1"))
                                          .value(0);
            EXPECT_FALSE(QImage(dataFolder() + u'/' + thumbnail).isNull()) << thumbnail.toStdString();
        }
        std::printf("[ figures ] %s: %s item, peak %.1f MiB (idle %.1f MiB), file %.1f MB\n",
                    c.name, qPrintable(c.kind), peak, idle,
                    QFileInfo(path).size() / 1e6);
    }
    // Nothing of the huge files was copied into the data folder.
    EXPECT_LT(folderBytes(dataFolder() + QStringLiteral("/Videos")), 1 << 20);
    EXPECT_LT(folderBytes(dataFolder() + QStringLiteral("/Images")), 16 << 20);
}

TEST_F(HostileInputEndToEndTest, FailedWritesAreLoggedToldOnceAndRecordingResumes)
{
    const QString trigger = program.home().path() + QStringLiteral("/disk-full");
    program.environment().insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAILWRITES_LIBRARY));
    program.environment().insert(QStringLiteral("TOLVI_FAIL_WRITES_WHEN"), trigger);
    program.environment().insert(QStringLiteral("TOLVI_FAIL_WRITES_UNDER"), dataFolder());
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();

    QFile(trigger).open(QIODevice::WriteOnly);
    for (int i = 1; i <= 5; ++i) {
        xclip(QByteArray("lost to a full disk ") + QByteArray::number(i));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return program.standardOutput().count(QStringLiteral("Could not store a copy")) >= i;
            },
            5000))
            << program.standardOutput().toStdString();
    }
    EXPECT_TRUE(program.standardOutput().contains(
        QStringLiteral("Could not store a copy (saving a copied text in the history)")));
    EXPECT_FALSE(program.standardOutput().contains(QStringLiteral("lost to a full disk")));
    EXPECT_EQ(program.standardError().count(QStringLiteral("could not store the last")), 1)
        << program.standardError().toStdString();

    QFile::remove(trigger);
    xclip("stored again");
    EXPECT_TRUE(waitForRows(1));
    EXPECT_EQ(sql(QStringLiteral("SELECT textContent FROM clipboard_item")),
              QStringList{QStringLiteral("stored again")});
}

TEST_F(HostileInputEndToEndTest, ConcurrentPreferenceWritersLoseNoKeyWhileTheProgramRestarts)
{
    QProcess writers;
    writers.setProcessEnvironment(program.environment());
    writers.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("for w in $(seq 1 32); do (for k in $(seq 1 32); do \"$0\" write "
                                  "w$w.k$k -int $k || echo FAILED; done) & done; wait"),
                   QStringLiteral(TOLVI_DEFAULTS_TOOL)});
    ASSERT_TRUE(writers.waitForStarted());
    for (int restart = 0; restart < 3 && writers.state() != QProcess::NotRunning; ++restart) {
        ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
        ASSERT_TRUE(program.stop(SIGTERM));
    }
    ASSERT_TRUE(writers.waitForFinished(240000));
    EXPECT_FALSE(writers.readAllStandardOutput().contains("FAILED"))
        << writers.readAllStandardError().toStdString();

    QJsonParseError error{};
    const QJsonObject values =
        QJsonDocument::fromJson(fileBytes(program.home().configHome() +
                                          QStringLiteral("/Tolvi/defaults.json")),
                                &error)
            .object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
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
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return program.defaults({QStringLiteral("read"),
                                     QStringLiteral("tolvi.settings.hasAppliedDefaultExcludedApps")}) ==
                   QStringLiteral("true");
        },
        5000));
    // An application excluded with the tool while the program runs.
    write(QStringLiteral("tolvi.settings.excludedAppBundleIDs"), QStringLiteral("-array"),
          QStringLiteral("org.example.Vault"));
    QTest::qWait(1000);
    helpers.push_back(std::make_unique<QProcess>());
    QProcess &vault = *helpers.back();
    vault.start(QStringLiteral(PASTETARGET_BINARY),
                {QStringLiteral("--title"), QStringLiteral("vault"),
                 QStringLiteral("--gtk-application-id"), QStringLiteral("org.example.Vault")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            output += vault.readAllStandardOutput();
            return output.contains("window ");
        },
        10000));
    QTest::qWait(300);
    xclip("copied in the vault");
    QTest::qWait(1200);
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
    timer.start();
    write(QStringLiteral("tolvi.settings.maxHistoryCount"), QStringLiteral("-int"),
          QStringLiteral("1"));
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
    ASSERT_EQ(sql(QStringLiteral("SELECT count(*) FROM clipboard_item_fts WHERE "
                                 "clipboard_item_fts MATCH 'qzxwvsweptword'")),
              QStringList{QStringLiteral("200")});
    write(QStringLiteral("tolvi.settings.maxHistoryCount"), QStringLiteral("-int"),
          QStringLiteral("100"));
    ASSERT_TRUE(fileBytes(databasePath()).contains("qzxwvsweptword"));

    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    EXPECT_TRUE(waitForRows(100));
    QElapsedTimer timer;
    timer.start();
    const bool gone = QTest::qWaitFor(
        [&] {
            return !fileBytes(databasePath()).contains("qzxwvsweptword") &&
                   !fileBytes(databasePath() + QStringLiteral("-wal")).contains("qzxwvsweptword");
        },
        90000);
    EXPECT_TRUE(gone) << program.standardOutput().toStdString();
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
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return program.standardError().contains(QStringLiteral("was removed while Tolvi was running"));
        },
        10000));
    EXPECT_TRUE(waitForRows(2));
    xclip("after");
    EXPECT_TRUE(waitForRows(3));
    EXPECT_EQ(modeOf(dataFolder()), 0700);
}

// A history larger than the built-in limits (200 items, 30 days): 600 items, every other one
// last copied 40 days ago. Preferences that cannot be read must not cost one of them.
class PreferencesEndToEndTest : public HostileInputEndToEndTest
{
protected:
    static constexpr int historySize = 600;

    QString prefs() const
    {
        return program.home().configHome() + QStringLiteral("/Tolvi/defaults.json");
    }
    void makeLargeHistory()
    {
        makeHistory(historySize);
        sql(QStringLiteral("UPDATE clipboard_item SET lastCopiedAt = strftime('%Y-%m-%d "
                           "%H:%M:%f', 'now', '-40 days') WHERE id % 2 = 0"));
        ASSERT_EQ(rowCount(), historySize);
    }
    void resetPreferences() const
    {
        QDir(QFileInfo(prefs()).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(prefs()).absolutePath());
    }
    void writePrefs(const QByteArray &bytes) const
    {
        QFile file(prefs());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The lines that told the user about the preferences since `from`.
    int noticesSince(qsizetype from)
    {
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
        sql(QStringLiteral("DELETE FROM clipboard_item WHERE textContent NOT LIKE 'entry %'"));
        program.start();
        bool stored = false;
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
    const QByteArray limits = "  \"tolvi.settings.maxHistoryCount\": 0,\n"
                              "  \"tolvi.settings.maxHistoryAgeDays\": 0";
    const QByteArray whole = head + limits + "\n}\n";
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
    const Case cases[] = {
        {"a trailing comma", head + limits + ",\n}\n", true, true},
        {"cut in half", whole.left(whole.size() / 2), true, true},
        {"over the read limit",
         head + "  \"w.big\": \"" + QByteArray(32 * 1024 * 1024, 'b') + "\",\n" + limits + "\n}\n",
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
        resetPreferences();
        writePrefs(c.bytes);

        const qsizetype seen = program.standardError().size();
        ASSERT_TRUE(startAndCopy("copied with damaged preferences"))
            << program.standardError().mid(seen).toStdString();
        EXPECT_EQ(historyKept(), historySize);
        EXPECT_EQ(noticesSince(seen), 1) << program.standardError().mid(seen).toStdString();

        // The README's logging recipe while the program runs: nothing is dropped by it.
        write(QStringLiteral("Logbook.isEnabled"), QStringLiteral("-bool"), QStringLiteral("true"));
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
    const QByteArray limits = "{\"tolvi.settings.maxHistoryCount\": 5}";
    struct Case
    {
        const char *name;
        std::function<bool()> make; // the thing the link points to; false: cannot be made here
        bool isLink;
    };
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
        QFile::remove(elsewhere);
        if (!c.make()) {
            std::printf("[ skipped ] %s: cannot be made here\n", c.name);
            continue;
        }
        ++tried;
        if (c.isLink) {
            ASSERT_TRUE(QFile::link(elsewhere, prefs()));
        }
        struct stat before
        {
        };
        ::lstat(QFile::encodeName(elsewhere).constData(), &before);
        const QByteArray hashBefore =
            QFileInfo(elsewhere).isFile() ? fileHash(elsewhere) : QByteArray();

        const qsizetype seen = program.standardError().size();
        ASSERT_TRUE(startAndCopy("copied beside a linked preferences file"))
            << program.standardError().mid(seen).toStdString();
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
        ASSERT_EQ(::lstat(QFile::encodeName(prefs()).constData(), &own), 0);
        EXPECT_TRUE(S_ISREG(own.st_mode));
        EXPECT_EQ(own.st_uid, ::geteuid());
        EXPECT_EQ(own.st_mode & 07777, 0600u);
        if (c.isLink) {
            EXPECT_EQ(QFileInfo(prefs() + QStringLiteral(".unreadable")).symLinkTarget(),
                      elsewhere);
        }
        std::printf("[ figures ] %s: %d of %d items kept, target untouched\n", c.name, kept,
                    historySize);
    }
    // A file of the user's that others may write is read, and made private.
    resetPreferences();
    writePrefs("{\"Logbook.isEnabled\": true, \"Logbook.minimumLevel\": 0, "
               "\"tolvi.settings.maxHistoryCount\": 0, \"tolvi.settings.maxHistoryAgeDays\": 0}");
    ::chmod(QFile::encodeName(prefs()).constData(), 0666);
    ::chmod(QFile::encodeName(QFileInfo(prefs()).absolutePath()).constData(), 0777);
    ASSERT_TRUE(startProgram()) << program.standardError().toStdString();
    EXPECT_EQ(modeOf(prefs()), 0600);
    EXPECT_EQ(modeOf(QFileInfo(prefs()).absolutePath()), 0700);
    ASSERT_TRUE(program.stop(SIGTERM));
    EXPECT_EQ(historyKept(), historySize);
    std::printf("[ figures ] preference links: %d cases, %d items lost\n", tried, lost);
}

} // namespace
} // namespace tolvi
