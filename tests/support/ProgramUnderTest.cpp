/*
 * Runs the tolvi binary as a child process whose environment points HOME and the XDG folders at
 * the private home, and runs the defaults tool in that same environment, so preferences written
 * before start() are the ones the program reads. Output moves from the process into m_stdout and
 * m_stderr only when standardOutput() or standardError() is called, so both buffers keep growing
 * across waits and restarts, and the waiting helpers poll through those calls. stop(),
 * waitForExit() and the destructor each first check whether the process already ended.
 */
#include "support/ProgramUnderTest.h"

#include <QDeadlineTimer>
#include <QTest>

#include <csignal>

namespace tolvi::test {

// The environment is copied once from the runner and kept in m_environment; a test may change it
// through environment() before start(), which applies it again.
ProgramUnderTest::ProgramUnderTest() : m_environment(QProcessEnvironment::systemEnvironment())
{
    m_environment.insert(QStringLiteral("HOME"), m_home.path());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.configHome());
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.dataHome());
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.runtimeDir());
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                         m_home.path() + QStringLiteral("/cache"));
    m_process.setProcessEnvironment(m_environment);
}

ProgramUnderTest::~ProgramUnderTest()
{
    // A program a test left running is killed outright, so teardown waits at most five seconds and
    // never on the program's own shutdown.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ProgramUnderTest::defaults(const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(m_environment);
    tool.start(QStringLiteral(TOLVI_DEFAULTS_TOOL), arguments);
    // Output is read after the wait of up to ten seconds; a tool still running by then gives only
    // what it had written.
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

void ProgramUnderTest::start(const QStringList &arguments)
{
    // Set again on each start, so edits made through environment() after construction take effect.
    m_process.setProcessEnvironment(m_environment);
    // Started as a desktop starts it, whatever the test runner ignores (a runner under
    // nohup ignores hang-ups, and its children inherit that), unless a test asks otherwise.
    m_process.setChildProcessModifier([ignoreHangUp = m_ignoreHangUp] {
        for (const int signal : {SIGHUP, SIGINT, SIGTERM})
            std::signal(signal, SIG_DFL);
        // Applied after the reset, so SIGHUP ends up ignored while SIGINT and SIGTERM keep their
        // default action.
        if (ignoreHangUp)
            std::signal(SIGHUP, SIG_IGN);
    });
    m_process.start(QStringLiteral(TOLVI_BINARY), arguments);
    m_process.waitForStarted(10000);
}

bool ProgramUnderTest::startAndWaitForSweep(int timeoutMs)
{
    // A restart must see its own sweep line, not the one of the run before.
    const QString ready = QStringLiteral("retention sweep: remaining=");
    // Counted before starting because m_stdout keeps earlier runs: with one sweep line already
    // there, seen is 1 and the wait needs a count of 2.
    const qsizetype seen = standardOutput().count(ready);
    start();
    return QTest::qWaitFor([&] { return standardOutput().count(ready) > seen; }, timeoutMs);
}

void ProgramUnderTest::logEverything()
{
    defaults({QStringLiteral("write"), QStringLiteral("Logbook.isEnabled"), QStringLiteral("-bool"),
              QStringLiteral("true")});
    defaults({QStringLiteral("write"), QStringLiteral("Logbook.minimumLevel"),
              QStringLiteral("-int"), QStringLiteral("0")});
}

bool ProgramUnderTest::stop(int signal, int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(m_process.processId()), signal);
    return waitForExit(timeoutMs);
}

bool ProgramUnderTest::waitForExit(int timeoutMs)
{
    const bool ended =
        m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
    // Drains what the process wrote before it ended into the buffers, so output stays readable
    // after exit.
    standardOutput();
    standardError();
    return ended;
}

bool ProgramUnderTest::waitForOutput(const QString &text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return standardOutput().contains(text); }, timeoutMs);
}

QString ProgramUnderTest::standardOutput()
{
    // Appends only what arrived since the last read, then decodes the whole history each time.
    m_stdout += m_process.readAllStandardOutput();
    return QString::fromUtf8(m_stdout);
}

QString ProgramUnderTest::standardError()
{
    m_stderr += m_process.readAllStandardError();
    return QString::fromUtf8(m_stderr);
}

} // namespace tolvi::test
