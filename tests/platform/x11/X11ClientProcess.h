#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>

namespace tolvi::test {

// Lets the event loop run until the condition holds or the time is up. X11 tests need it:
// selection transfers and owner-change notices are X events.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// Another X client, run beside the test and ended when the object goes.
class X11ClientProcess
{
public:
    X11ClientProcess(const QString &program, const QStringList &arguments,
                     const QByteArray &input = {});
    ~X11ClientProcess();
    X11ClientProcess(const X11ClientProcess &) = delete;
    X11ClientProcess &operator=(const X11ClientProcess &) = delete;

    // Waits, without running the test's event loop, for a line the program prints.
    bool waitForLine(const QByteArray &line, int timeoutMs = 5000);
    // Waits, running the event loop (the program may be reading from us), for the end.
    bool waitForExit(int timeoutMs = 5000);
    QByteArray output() const { return m_output; }
    QProcess &process() { return *m_process; }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

// What another client pastes: `xclip -o` for the given target, run while the test's event
// loop serves the selection.
QByteArray pasteFromClipboard(const QString &target = QStringLiteral("UTF8_STRING"));

} // namespace tolvi::test
