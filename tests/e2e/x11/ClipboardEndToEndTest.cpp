// The program's clipboard against real desktop programs on the test display: the
// application that copied is the one in front at the copy, quick paste types the chord
// each window expects, and the program ends cleanly when the display goes away.

#include "support/HelperProcesses.h"
#include "support/ProgramUnderTest.h"
#include "support/Xdotool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace tolvi {
namespace {

class ClipboardEndToEndTest : public ::testing::Test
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
    QString database() const
    {
        return program.home().dataHome() + QStringLiteral("/Tolvi/tolvi.sqlite");
    }
    QStringList query(const QString &sql) const { return test::sqliteShell(database(), sql); }
    bool waitForRows(int count, int timeoutMs = 5000) const
    {
        return test::waitForHistoryRows(database(), count, timeoutMs);
    }
    // Copies as a program in the background would; xclip stays as the owner.
    void xclip(const QByteArray &bytes,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        test::xclipCopy(bytes, {}, environment);
    }
    // The window with this title, once it is mapped; brought to the front.
    static QString frontWindowTitled(const QString &title)
    {
        QString window;
        (void)QTest::qWaitFor(
            [&] {
                window = xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"})
                             .section(u'\n', 0, 0);
                return !window.isEmpty();
            },
            15000);
        if (!window.isEmpty()) {
            xdotool({"windowactivate", "--sync", window});
            QTest::qWait(300); // let the window manager finish focusing it
        }
        return window;
    }
    // Quick paste of the newest item, with Super (the default modifier) held meanwhile.
    static void quickPasteFirstItem()
    {
        xdotool({"keydown", "super"});
        xdotool({"key", "1"});
        xdotool({"keyup", "super"});
    }

    test::ProgramUnderTest program;
    test::HelperProcesses helpers;
};

// A password copied in an excluded application must stay out of the history even when the
// user switches to another window right after copying, before the next tick of the poll.
TEST_F(ClipboardEndToEndTest, ACopyInAnExcludedApplicationFollowedByASwitchIsNotRecorded)
{
    program.defaults(
        {"write", "tolvi.settings.excludedAppBundleIDs", "-array", "org.example.Vault"});
    program.defaults({"write", "tolvi.settings.hasAppliedDefaultExcludedApps", "-bool", "true"});
    startProgram();

    QProcess &other =
        helpers.start(QStringLiteral(PASTETARGET_BINARY),
                      {"--title", "other window", "--gtk-application-id", "org.example.Other"});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return helpers.outputOf(other).contains("window "); }, 10000));
    const QByteArray otherLine = helpers.outputOf(other);
    const QString otherWindow =
        QString::fromLatin1(otherLine.mid(otherLine.indexOf("window ") + 7).split('\n').value(0));
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        QProcess &vault = helpers.start(
            QStringLiteral(PASTETARGET_BINARY),
            {"--title", "vault", "--gtk-application-id", "org.example.Vault", "--copy",
             "secret number " + QString::number(attempt), "--then-activate", otherWindow});
        ASSERT_FALSE(frontWindowTitled(QStringLiteral("vault")).isEmpty());
        ::kill(pid_t(vault.processId()), SIGUSR2);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return helpers.outputOf(vault).contains("copied"); }, 5000));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return xdotool({"getactivewindow"}) == otherWindow; }, 5000))
            << "the switch did not happen";
        QTest::qWait(600); // past the next tick of the poll
        EXPECT_TRUE(waitForRows(0, 0));
        vault.kill();
        vault.waitForFinished(3000);
    }

    // The other window's copies are recorded, under its name.
    frontWindowTitled(QStringLiteral("other window"));
    xclip("ordinary");
    ASSERT_TRUE(waitForRows(1));
    EXPECT_EQ(query(QStringLiteral("SELECT textContent, sourceBundleID FROM clipboard_item")),
              QStringList{QStringLiteral("ordinary|org.example.Other")});
}

// Terminals paste with Ctrl+Shift+V (Ctrl+V would reach the shell as ^V), xterm with
// Shift+Insert from the mouse selection, everything else with Ctrl+V: terminal emulators
// and a Tk entry all receive the text.
TEST_F(ClipboardEndToEndTest, QuickPastePastesIntoTerminalsAndATkEntry)
{
    startProgram();
    xclip("zebra");
    ASSERT_TRUE(waitForRows(1));
    QTemporaryDir dir;

    struct Terminal
    {
        const char *binary;
        QStringList arguments; // before the command it runs
    };
    const Terminal terminals[] = {
        {"lxterminal", {"--no-remote", "-t", "tolvi terminal", "-e"}},
        {"xterm", {"-T", "tolvi terminal", "-e"}},
    };
    for (const Terminal &terminal : terminals) {
        SCOPED_TRACE(terminal.binary);
        // The terminal runs a raw reader of five bytes: ^V would be the first byte.
        const QString received = dir.filePath(QLatin1String(terminal.binary) + ".txt");
        QProcess &process = helpers.start(
            QLatin1String(terminal.binary),
            terminal.arguments +
                QStringList{"sh", "-c", "stty raw -echo; head -c 5 > '" + received + "'"});
        ASSERT_FALSE(frontWindowTitled(QStringLiteral("tolvi terminal")).isEmpty());
        quickPasteFirstItem();
        QByteArray terminalText;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QFile file(received);
                terminalText = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                return terminalText.size() >= 5;
            },
            5000));
        EXPECT_EQ(terminalText, "zebra");
        process.kill();
        process.waitForFinished(3000);
    }

    const QString script = dir.filePath(QStringLiteral("entry.tcl"));
    QFile tcl(script);
    ASSERT_TRUE(tcl.open(QIODevice::WriteOnly));
    tcl.write("wm title . \"tolvi tk entry\"\n"
              "entry .e -width 30\npack .e\nfocus -force .e\nset last \"\"\n"
              "proc check {} {\n  set v [.e get]\n"
              "  if {$v ne $::last} { puts \"text: $v\"; flush stdout; set ::last $v }\n"
              "  after 50 check\n}\ncheck\n");
    tcl.close();
    QProcess &tk = helpers.start(QStringLiteral("wish"), {script});
    ASSERT_FALSE(frontWindowTitled(QStringLiteral("tolvi tk entry")).isEmpty());
    quickPasteFirstItem();
    EXPECT_TRUE(QTest::qWaitFor([&] { return helpers.outputOf(tk).contains("text: zebra"); }, 5000))
        << helpers.outputOf(tk).toStdString();
}

// The X server goes away under the running program: it ends on its own, without crashing,
// and the history it recorded is intact.
TEST_F(ClipboardEndToEndTest, TheProgramEndsCleanlyWhenTheDisplayGoesAway)
{
    QProcess &xvfb = helpers.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0",
                                                            "800x600x24", "-nolisten", "tcp"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return helpers.outputOf(xvfb).contains('\n'); }, 20000));
    const QString display =
        QStringLiteral(":") + QString::fromLatin1(helpers.outputOf(xvfb).trimmed());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    program.environment().insert(QStringLiteral("DISPLAY"), display);
    startProgram();

    xclip("kept through the end", environment);
    ASSERT_TRUE(waitForRows(1));

    xvfb.kill();
    ASSERT_TRUE(program.waitForExit(15000)) << "the program outlived its display";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.standardError().toStdString();
    EXPECT_EQ(query(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    EXPECT_EQ(query(QStringLiteral("SELECT textContent FROM clipboard_item")),
              QStringList{"kept through the end"});
}

} // namespace
} // namespace tolvi
