/*
 * Runs other X clients as child processes beside the X11 tests and collects what they print on
 * standard output. waitUntil polls a condition while the Qt event loop keeps running. waitForLine
 * blocks on the child's pipe and runs no events. waitForExit runs events until the child ends, so
 * the test can answer selection requests the child sends it. pasteFromClipboard uses the object
 * this way: it starts xclip reading the clipboard and returns its output once it exits.
 */
#include "X11ClientProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace tolvi::test {

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Events are handled for at most 20 ms, then the loop sleeps 5 ms, so X events such as
        // selection transfers are served without a busy spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

X11ClientProcess::X11ClientProcess(const QString &program, const QStringList &arguments,
                                   const QByteArray &input)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(program, arguments);
    // The result is not checked; a program that never starts is NotRunning, which the wait methods
    // see.
    m_process->waitForStarted(5000);
    if (!input.isNull())
        m_process->write(input);
    // Closing our end gives the child end-of-file on standard input, so a program that reads until
    // EOF can go on.
    m_process->closeWriteChannel();
}

X11ClientProcess::~X11ClientProcess()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

bool X11ClientProcess::waitForLine(const QByteArray &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_output.split('\n').contains(line)) {
        if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning)
            return false;
        // qMax keeps the wait at 1 ms or more even when the deadline's remaining time is zero or
        // -1.
        m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        m_output += m_process->readAllStandardOutput();
    }
    return true;
}

bool X11ClientProcess::waitForExit(int timeoutMs)
{
    const bool ended = waitUntil(
        [this] {
            m_output += m_process->readAllStandardOutput();
            return m_process->state() == QProcess::NotRunning;
        },
        timeoutMs);
    m_output += m_process->readAllStandardOutput();
    return ended;
}

QByteArray pasteFromClipboard(const QString &target)
{
    X11ClientProcess xclip(QStringLiteral("xclip"),
                           {QStringLiteral("-o"), QStringLiteral("-selection"),
                            QStringLiteral("clipboard"), QStringLiteral("-t"), target});
    xclip.waitForExit();
    return xclip.output();
}

} // namespace tolvi::test
