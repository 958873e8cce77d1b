#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace tolvi::test {

// The other X clients an end-to-end test starts beside the program (selection owners, paste
// targets): each keeps running until the test ends, and its output is kept as it arrives.
class HelperProcesses
{
public:
    HelperProcesses() = default;
    HelperProcesses(const HelperProcesses &) = delete;
    HelperProcesses &operator=(const HelperProcesses &) = delete;
    ~HelperProcesses() { stopAll(); }

    QProcess &
    start(const QString &binary, const QStringList &arguments,
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    // Everything the helper has written to its standard output so far.
    QByteArray outputOf(QProcess &process);
    // Kills every helper and waits for it; a test calls this before it stops the program.
    void stopAll();

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
    std::map<QProcess *, QByteArray> m_outputs;
};

// Copies as another application would: xclip takes the clipboard with `bytes` under the
// single `target`, or under its usual text targets when `target` is empty, and stays in the
// background as the owner.
void xclipCopy(const QByteArray &bytes, const QString &target = QStringLiteral("UTF8_STRING"),
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// A text copied by another application, then a wait of more than one poll of the program's
// clipboard monitor.
void copy(const QByteArray &text);

// What the sqlite3 shell prints for `sql` over the database file, one line a row.
QStringList sqliteShell(const QString &database, const QString &sql, int timeoutMs = 10000);

// Adds `count` text rows to a stopped program's history, each holding the word "entry", its
// number and random bytes, copied one second apart going back from now.
void insertTextRows(const QString &database, int count);

// Waits until the history in the database holds `count` items.
bool waitForHistoryRows(const QString &database, int count, int timeoutMs);

} // namespace tolvi::test
