// The real program recording real copies on the test display: copies made by other X
// clients become rows and media files, duplicates refresh, excluded applications and
// password-hinted copies are skipped, recording loads no image plugin, and a quick-paste
// shortcut pastes into a window.

#include "support/HelperProcesses.h"
#include "support/ProgramUnderTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace tolvi {
namespace {

class CaptureEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override { program.logEverything(); }
    void TearDown() override
    {
        helpers.stopAll();
        program.stop(SIGTERM);
    }

    void startProgram()
    {
        ASSERT_TRUE(program.startAndWaitForSweep()) << program.standardError().toStdString();
    }
    QString dataFolder() const { return program.home().dataHome() + QStringLiteral("/Tolvi"); }

    QStringList query(const QString &sql) const
    {
        return test::sqliteShell(dataFolder() + QStringLiteral("/tolvi.sqlite"), sql);
    }
    bool waitForRows(int count, int timeoutMs = 5000) const
    {
        return test::waitForHistoryRows(dataFolder() + QStringLiteral("/tolvi.sqlite"), count,
                                        timeoutMs);
    }

    void xclip(const QByteArray &bytes, const QString &target = QStringLiteral("UTF8_STRING"))
    {
        test::xclipCopy(bytes, target);
    }
    // A helper that owns the selection with several targets at once.
    void clipfeed(const QStringList &parts)
    {
        auto &process =
            helpers.start(QStringLiteral(CLIPFEED_BINARY),
                          QStringList{QStringLiteral("--seconds"), QStringLiteral("30")} + parts);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return helpers.outputOf(process).contains("ready"); }, 10000));
    }
    QProcess &pasteTarget(const QString &applicationId)
    {
        QProcess &target = helpers.start(QStringLiteral(PASTETARGET_BINARY),
                                         {QStringLiteral("--title"), QStringLiteral("paste target"),
                                          QStringLiteral("--gtk-application-id"), applicationId});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return helpers.outputOf(target).contains("window "); }, 10000));
        QTest::qWait(300); // let the window manager finish focusing it
        return target;
    }
    QString writeImage(const QString &name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        const QString path = program.home().path() + u'/' + name;
        image.save(path);
        return path;
    }
    QStringList imagesFolder() const
    {
        return QDir(dataFolder() + QStringLiteral("/Images")).entryList(QDir::Files);
    }
    QStringList trashedFiles() const
    {
        return QDir(program.home().dataHome() + QStringLiteral("/Trash/files"))
            .entryList(QDir::Files);
    }

    test::ProgramUnderTest program;
    test::HelperProcesses helpers;
};

// Context switches of every thread of the process: a sleeping thread that wakes ends its
// turn with one.
qint64 contextSwitches(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// Once start-up is over, an idle program wakes for nothing: the display tells of each copy,
// so no timer looks at the clipboard meanwhile, and a copy is still stored at once.
TEST_F(CaptureEndToEndTest, AnIdleProgramWakesForNothingAndACopyStillArrives)
{
    startProgram();
    const qint64 pid = program.processId();
    bool quiet = false;
    for (QElapsedTimer waited; !quiet && waited.elapsed() < 20000;) {
        const qint64 before = contextSwitches(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        quiet = contextSwitches(pid) == before;
    }
    EXPECT_TRUE(quiet) << "the program kept waking for 20 s";
    xclip("copied while idle");
    EXPECT_TRUE(waitForRows(1, 2000));
}

TEST_F(CaptureEndToEndTest, TextCopiesBecomeRowsAndARepeatRefreshesTheRow)
{
    startProgram();
    xclip("  x\n\ny  ");
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(
        query(QStringLiteral("SELECT kind, hex(textContent), previewTitle FROM clipboard_item")),
        QStringList{QStringLiteral("text|2020780A0A792020|x  y")});

    xclip("hello");
    ASSERT_TRUE(waitForRows(2));
    QTest::qWait(50);
    xclip("hello");
    // The repeat moves the row's last copy time on and adds nothing.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return query(QStringLiteral("SELECT createdAt < lastCopiedAt FROM clipboard_item "
                                        "WHERE textContent = 'hello'")) ==
                   QStringList{QStringLiteral("1")};
        },
        5000));
    EXPECT_TRUE(waitForRows(2, 0));
}

TEST_F(CaptureEndToEndTest, ImagesArriveAsPngWithThumbnailAndDuplicatesWriteNothing)
{
    startProgram();
    const QString png = writeImage(QStringLiteral("shot.png"), 1000, 500);
    const QString tiff = writeImage(QStringLiteral("shot.tiff"), 1000, 500);
    clipfeed({QStringLiteral("image/tiff=@") + tiff, QStringLiteral("image/png=@") + png});
    ASSERT_TRUE(waitForRows(1));
    const QStringList row = query(QStringLiteral(
        "SELECT kind, previewTitle, imageRelativePath, thumbnailRelativePath FROM clipboard_item"));
    ASSERT_EQ(row.size(), 1);
    const QStringList fields = row.front().split(u'|');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], QStringLiteral("image"));
    EXPECT_EQ(fields[1], QStringLiteral("Image"));
    EXPECT_EQ(QImage(dataFolder() + u'/' + fields[2]).size(), QSize(1000, 500));
    EXPECT_EQ(QImage(dataFolder() + u'/' + fields[3]).size(), QSize(240, 120));

    // The same picture again refreshes its item and writes no file, not even to the Trash.
    const QStringList copied = query(QStringLiteral("SELECT lastCopiedAt FROM clipboard_item"));
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    xclip(file.readAll(), QStringLiteral("image/png"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return query(QStringLiteral("SELECT lastCopiedAt FROM clipboard_item")) != copied; },
        5000));
    EXPECT_EQ(trashedFiles(), QStringList());
    EXPECT_EQ(imagesFolder().size(), 2);
    EXPECT_TRUE(waitForRows(1, 0));
}

// An office suite's copy of cells offers a picture of them before their text; a picture
// copied in a document, a browser or an image viewer comes without such text. The target
// sets are those the programs offer.
TEST_F(CaptureEndToEndTest, OfficeCellsAreRecordedAsTextAndPicturesAsPictures)
{
    startProgram();
    const auto descriptor = [](const char *type) {
        return QStringLiteral(
                   R"t(application/x-openoffice-objectdescriptor-xml;windows_formatname="Star )t"
                   R"t(Object Descriptor (XML)";classname="47BBB4CB-CE4C-4E80-a591-42d9ae74950f";)t"
                   R"t(typename="%1";viewaspect="1";width="1499";height="453";posx="0";posy="0"=)t")
            .arg(QLatin1String(type));
    };
    const QString embedSource = QStringLiteral(
        R"t(application/x-openoffice-embed-source-xml;windows_formatname="Star Embed Source (XML)"=)t"
        "PK");
    const QString metafile =
        QStringLiteral(R"t(application/x-openoffice-gdimetafile;windows_formatname="GDIMetaFile"=)t"
                       "VCLMTF");
    const struct
    {
        const char *name;
        QStringList targets;
        QString row;
    } cases[] = {
        {"a spreadsheet cell",
         {QStringLiteral("text/plain;charset=utf-8=Quarterly total"),
          QStringLiteral("UTF8_STRING=Quarterly total"), QStringLiteral("STRING=Quarterly total"),
          embedSource, descriptor("LibreOffice 7.4 Spreadsheet"), metafile,
          QStringLiteral("image/png=@") + writeImage(QStringLiteral("cell.png"), 85, 17),
          QStringLiteral("image/bmp=BM"), QStringLiteral("text/html=<table><td>Quarterly total"),
          QStringLiteral("application/x-libreoffice-tsvc=Quarterly total")},
         QStringLiteral("text|Quarterly total")},
        {"a document's picture",
         {QStringLiteral(R"t(application/x-openoffice-svxb;windows_formatname="SVXB (StarView )t"
                         R"t(Bitmap/Animation)"=SVXB)t"),
          descriptor("LibreOffice 7.4 Text Document"),
          QStringLiteral("image/png=@") + writeImage(QStringLiteral("figure.png"), 400, 300),
          metafile, QStringLiteral("image/bmp=BM")},
         QStringLiteral("image|")},
        {"a browser's picture",
         {QStringLiteral(R"t(text/html=<img src="https://example.org/hill.png">)t"),
          QStringLiteral("text/_moz_htmlinfo=0,0"),
          QStringLiteral("text/_moz_htmlcontext=<html><body>"),
          QStringLiteral("image/png=@") + writeImage(QStringLiteral("hill.png"), 320, 200)},
         QStringLiteral("image|")},
        {"an image viewer's picture",
         {QStringLiteral("image/png=@") + writeImage(QStringLiteral("photo.png"), 640, 480),
          QStringLiteral("image/bmp=BM")},
         QStringLiteral("image|")},
    };
    int rows = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clipfeed(QStringList{QStringLiteral("--mode"), QStringLiteral("normal")} + c.targets);
        ASSERT_TRUE(waitForRows(++rows));
        EXPECT_EQ(query(QStringLiteral("SELECT kind, coalesce(textContent, '') FROM "
                                       "clipboard_item ORDER BY id DESC LIMIT 1")),
                  QStringList{c.row});
    }
}

// A copied screenshot gets its thumbnail without Qt's image plugins: they, and the TIFF, WebP
// and MNG libraries behind them, stay out of a program that only records.
TEST_F(CaptureEndToEndTest, RecordingCopiesLoadsNoImagePlugins)
{
    startProgram();
    xclip("plain words");
    ASSERT_TRUE(waitForRows(1));
    QFile png(writeImage(QStringLiteral("screenshot.png"), 1600, 900));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    xclip(png.readAll(), QStringLiteral("image/png"));
    ASSERT_TRUE(waitForRows(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return imagesFolder().size() == 2; }, 5000));

    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromUtf8(maps.readAll());
    EXPECT_FALSE(mapped.contains(QLatin1String("/imageformats/"))) << mapped.toStdString();
}

TEST_F(CaptureEndToEndTest, PasswordHintedCopiesAndExcludedApplicationsAreNeverStored)
{
    program.defaults({QStringLiteral("write"),
                      QStringLiteral("tolvi.settings.excludedAppBundleIDs"),
                      QStringLiteral("-array"), QStringLiteral("org.example.Vault")});
    program.defaults({QStringLiteral("write"),
                      QStringLiteral("tolvi.settings.hasAppliedDefaultExcludedApps"),
                      QStringLiteral("-bool"), QStringLiteral("true")});
    startProgram();

    clipfeed(
        {QStringLiteral("text/plain=hunter2"), QStringLiteral("x-kde-passwordManagerHint=secret")});
    const QString png = writeImage(QStringLiteral("secret.png"), 20, 20);
    clipfeed(
        {QStringLiteral("image/png=@") + png, QStringLiteral("x-kde-passwordManagerHint=secret")});

    QProcess &vault = pasteTarget(QStringLiteral("org.example.Vault"));
    xclip("copied in the vault");
    QTest::qWait(1200);
    vault.terminate();
    vault.waitForFinished(5000);
    QTest::qWait(300);

    // The monitor was polling all along: the next ordinary copy is recorded.
    xclip("ordinary");
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(query(QStringLiteral("SELECT textContent FROM clipboard_item")),
              QStringList{QStringLiteral("ordinary")});
    EXPECT_TRUE(imagesFolder().isEmpty());
}

TEST_F(CaptureEndToEndTest, QuickPastePastesIntoTheFrontWindowWhileTheModifierIsHeld)
{
    startProgram();
    xclip("zebra");
    ASSERT_TRUE(waitForRows(1));
    const QStringList before = query(QStringLiteral("SELECT id, lastCopiedAt FROM clipboard_item"));

    QProcess &target = pasteTarget(QStringLiteral("org.example.Target"));
    // Super stands for Command: the default quick-paste modifier set.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("keydown"), QStringLiteral("super")});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("1")});
    const bool pasted = QTest::qWaitFor(
        [&] {
            ::kill(pid_t(target.processId()), SIGUSR1);
            QTest::qWait(100);
            return helpers.outputOf(target).contains("text: zebra");
        },
        5000);
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("keyup"), QStringLiteral("super")});
    EXPECT_TRUE(pasted) << helpers.outputOf(target).toStdString()
                        << program.standardOutput().toStdString();

    // The paste-back's own write is not recorded again.
    QTest::qWait(1000);
    EXPECT_EQ(query(QStringLiteral("SELECT id, lastCopiedAt FROM clipboard_item")), before);
}

TEST_F(CaptureEndToEndTest, QuickPasteUnderAStoredModifierSetPastesWithThatSetOnly)
{
    program.defaults({QStringLiteral("write"), QStringLiteral("tolvi.settings.masterKeyModifiers"),
                      QStringLiteral("-int"), QStringLiteral("10")}); // Alt and Shift
    startProgram();
    xclip("older");
    ASSERT_TRUE(waitForRows(1));
    xclip("newer");
    ASSERT_TRUE(waitForRows(2));

    QProcess &target = pasteTarget(QStringLiteral("org.example.Target"));
    const auto pastedText = [&](const QByteArray &text) {
        return QTest::qWaitFor(
            [&] {
                ::kill(pid_t(target.processId()), SIGUSR1);
                QTest::qWait(100);
                // Whatever the field held before, the pasted text lands in it.
                return helpers.outputOf(target).contains(text);
            },
            3000);
    };
    // The default set no longer pastes: Super+2 reaches the window as an ordinary key.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("super+2")});
    EXPECT_FALSE(pastedText("older"));
    // The stored set does: slot 2 is the second most recent copy.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("keydown"), QStringLiteral("alt")});
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("shift+2")});
    const bool pasted = pastedText("older");
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("alt")});
    EXPECT_TRUE(pasted) << helpers.outputOf(target).toStdString()
                        << program.standardOutput().toStdString();
    EXPECT_EQ(program.defaults({QStringLiteral("read"), QStringLiteral("Chordkit_pasteItem2")}),
              QStringLiteral(R"({"carbonKeyCode":19,"carbonModifiers":2560})"));
}

TEST_F(CaptureEndToEndTest, OneCopiedFileIsStoredByKindAndSeveralAreNot)
{
    startProgram();
    const QString song = program.home().path() + QStringLiteral("/talk.FLAC");
    const QString notes = program.home().path() + QStringLiteral("/notes.txt");
    for (const QString &path : {song, notes}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(path == song ? "fLaC!" : "notes"); // a sound begins as its format says
    }
    const QString songUrl = QUrl::fromLocalFile(song).toString();
    const QString notesUrl = QUrl::fromLocalFile(notes).toString();

    clipfeed({QStringLiteral("text/uri-list=") + songUrl + u'\n' + notesUrl,
              QStringLiteral("text/plain=two files")});
    QTest::qWait(1000);
    clipfeed({QStringLiteral("x-special/gnome-copied-files=copy\n") + songUrl});
    ASSERT_TRUE(waitForRows(1));
    const QStringList row = query(QStringLiteral(
        "SELECT kind, previewTitle, audioRelativePath, byteSize FROM clipboard_item"));
    ASSERT_EQ(row.size(), 1);
    const QStringList fields = row.front().split(u'|');
    EXPECT_EQ(fields.value(0), QStringLiteral("audio"));
    EXPECT_EQ(fields.value(1), QStringLiteral("talk.FLAC"));
    EXPECT_TRUE(fields.value(2).startsWith(QStringLiteral("Audio/")));
    EXPECT_TRUE(fields.value(2).endsWith(QStringLiteral(".FLAC")));
    EXPECT_EQ(fields.value(3), QStringLiteral("5"));
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + u'/' + fields.value(2)));

    clipfeed({QStringLiteral("text/uri-list=") + notesUrl});
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(
        query(QStringLiteral("SELECT kind, textContent FROM clipboard_item WHERE kind = 'file'")),
        QStringList{QStringLiteral("file|") + notes});
}

TEST_F(CaptureEndToEndTest, DemonstrationModeStartsFromFreshSampleHistory)
{
    const QString demoFolder = program.home().runtimeDir() + QStringLiteral("/tolvi-demo");
    QDir().mkpath(demoFolder + QStringLiteral("/Images"));
    QFile stale(demoFolder + QStringLiteral("/Images/stale.png"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    // The user's own preferences, and a stale one of an earlier demonstration.
    const QString preferences = program.home().configHome() + QStringLiteral("/Tolvi");
    QDir().mkpath(preferences);
    const QByteArray own = R"({"Logbook.isEnabled": true, "Logbook.minimumLevel": 0,
                               "userOwnChoice": 7})";
    for (const auto &[file, values] :
         {std::pair{preferences + QStringLiteral("/defaults.json"), own},
          std::pair{demoFolder + QStringLiteral("/Preferences/defaults.json"),
                    QByteArray(R"({"staleDemonstration": true})")}}) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile prefs(file);
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        prefs.write(values);
    }
    const auto preferenceFiles = [&] {
        return QDir(preferences).entryList(QDir::Files | QDir::Hidden);
    };
    const QStringList before = preferenceFiles();

    program.start({QStringLiteral("--demo-data")});
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("retention sweep: remaining="), 15000))
        << program.standardError().toStdString();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {demoFolder + QStringLiteral("/tolvi.sqlite"),
                  QStringLiteral("SELECT group_concat(kind || ':' || isPinned, ' ') FROM (SELECT * "
                                 "FROM clipboard_item ORDER BY isPinned DESC, CASE WHEN isPinned "
                                 "THEN pinnedAt END ASC, lastCopiedAt DESC)")});
    sqlite.waitForFinished(10000);
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(),
              QStringLiteral("link:1 text:1 link:0 code:0 email:0 color:0 image:0 text:0 link:0 "
                             "text:0 text:0"));
    // The previous run's folder went away; the picture and its thumbnail are all there is.
    EXPECT_EQ(QDir(demoFolder + QStringLiteral("/Images")).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(demoFolder + QStringLiteral("/Images/stale.png")));
    // The real data folder is not touched.
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("/tolvi.sqlite")));

    // The demonstration keeps its preferences (the shortcuts, the exclusions) beside its
    // history, starting from a copy of the user's; the user's own file is never written.
    const QString demoPreferences = demoFolder + QStringLiteral("/Preferences/defaults.json");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(demoPreferences); }, 5000));
    QFile demoFile(demoPreferences);
    ASSERT_TRUE(demoFile.open(QIODevice::ReadOnly));
    const QByteArray demoValues = demoFile.readAll();
    EXPECT_TRUE(demoValues.contains("excludedAppBundleIDs")) << demoValues.toStdString();
    EXPECT_TRUE(demoValues.contains("userOwnChoice")) << demoValues.toStdString();
    EXPECT_FALSE(demoValues.contains("staleDemonstration")) << demoValues.toStdString();
    program.stop(SIGTERM);
    EXPECT_EQ(preferenceFiles(), before);
    QFile ownFile(preferences + QStringLiteral("/defaults.json"));
    ASSERT_TRUE(ownFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(ownFile.readAll(), own);
}

TEST_F(CaptureEndToEndTest, AFailedStartIsShownInAMessageBoxAndEndsTheProgram)
{
    QFile blocker(program.home().dataHome() + QStringLiteral("/Tolvi"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    program.start();
    // The box waits for the user; the program ends once it is dismissed.
    QString window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QProcess search;
            search.start(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QStringLiteral("^Tolvi$")});
            search.waitForFinished(5000);
            window =
                QString::fromUtf8(search.readAllStandardOutput()).split(u'\n').value(0).trimmed();
            return !window.isEmpty();
        },
        15000));
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.standardError().contains(QStringLiteral("Failed to start: ")));
}

TEST_F(CaptureEndToEndTest, StartUpSweepsWithTheStoredLimits)
{
    // A first run makes the database; five unpinned rows are then copied 1 to 5 days ago.
    startProgram();
    ASSERT_TRUE(program.stop(SIGTERM));
    query(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
        "INSERT INTO clipboard_item (kind, textContent, previewTitle, contentHash, byteSize, "
        "isPinned, createdAt, lastCopiedAt) SELECT 'text', 'row ' || i, 'row ' || i, 'h' || i, 5, "
        "0, strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || i || ' days'), "
        "strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || i || ' days') FROM n"));
    const auto setLimits = [&](const char *count, const char *days) {
        program.defaults({QStringLiteral("write"), QStringLiteral("tolvi.settings.maxHistoryCount"),
                          QStringLiteral("-int"), QLatin1String(count)});
        program.defaults({QStringLiteral("write"),
                          QStringLiteral("tolvi.settings.maxHistoryAgeDays"),
                          QStringLiteral("-int"), QLatin1String(days)});
    };
    const auto restart = [&] {
        program.stop(SIGTERM);
        startProgram();
    };

    setLimits("0", "0"); // no limit at all
    restart();
    EXPECT_TRUE(waitForRows(5, 0));
    setLimits("0", "4"); // rows older than four days go
    restart();
    EXPECT_TRUE(waitForRows(3, 0));
    setLimits("2", "0"); // the two most recent stay
    restart();
    EXPECT_EQ(
        query(QStringLiteral("SELECT textContent FROM clipboard_item ORDER BY lastCopiedAt DESC")),
        (QStringList{QStringLiteral("row 1"), QStringLiteral("row 2")}));
}

} // namespace
} // namespace tolvi
