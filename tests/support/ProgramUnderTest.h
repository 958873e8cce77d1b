#pragma once

#include "support/TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace tolvi::test {

// The real tolvi program, started as its own process over a private home, with the
// tolvi-defaults tool at hand to prepare its preferences.
class ProgramUnderTest
{
public:
    ProgramUnderTest();
    ~ProgramUnderTest();

    // Runs tolvi-defaults with the given arguments in the same private home.
    QString defaults(const QStringList &arguments) const;

    void start(const QStringList &arguments = {});
    // Starts later programs with hang-ups ignored, as nohup does.
    void ignoreHangUp(bool ignore) { m_ignoreHangUp = ignore; }
    // Starts the program and waits for the first retention sweep of this start, which runs
    // right after the clipboard monitor began to poll; false when it did not come in time.
    bool startAndWaitForSweep(int timeoutMs = 15000);
    // Turns the log on down to debug level, where the retention sweep reports.
    void logEverything();
    // Sends the signal and waits for the program to end; false on timeout.
    bool stop(int signal, int timeoutMs = 10000);
    bool waitForExit(int timeoutMs = 10000);
    // Waits until standard output holds the text.
    bool waitForOutput(const QString &text, int timeoutMs = 10000);

    QString standardOutput();
    QString standardError();
    int exitCode() const { return m_process.exitCode(); }
    qint64 processId() const { return m_process.processId(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    const PrivateHome &home() const { return m_home; }
    QProcessEnvironment &environment() { return m_environment; }

private:
    PrivateHome m_home;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QByteArray m_stdout;
    QByteArray m_stderr;
    bool m_ignoreHangUp = false;
};

} // namespace tolvi::test
