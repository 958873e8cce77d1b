/*
 * Runs the helper programs that end-to-end tests use: long-lived X clients owned by a
 * HelperProcesses object, one-shot xclip copies, and sqlite3 shell calls that read or fill the
 * program's database file from outside the program. The sqlite3 helpers return the shell's output
 * lines, so their results are compared as text.
 */
#include "support/HelperProcesses.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tolvi::test {

QProcess &HelperProcesses::start(const QString &binary, const QStringList &arguments,
                                 const QProcessEnvironment &environment)
{
    // unique_ptr keeps each QProcess at a fixed address as the vector grows, which outputOf relies
    // on as a map key.
    m_processes.push_back(std::make_unique<QProcess>());
    QProcess &process = *m_processes.back();
    process.setProcessEnvironment(environment);
    process.start(binary, arguments);
    // The result of waitForStarted is not checked, so the caller gets the process whether or not
    // it started.
    process.waitForStarted(10000);
    return process;
}

QByteArray HelperProcesses::outputOf(QProcess &process)
{
    // Output is accumulated because readAllStandardOutput drains the buffer; operator[] creates an
    // empty entry on the first call.
    m_outputs[&process] += process.readAllStandardOutput();
    return m_outputs[&process];
}

void HelperProcesses::stopAll()
{
    for (auto &process : m_processes) {
        // Each helper is killed, then waited on for up to 3 s, one after another.
        process->kill();
        process->waitForFinished(3000);
    }
}

void xclipCopy(const QByteArray &bytes, const QString &target,
               const QProcessEnvironment &environment)
{
    QStringList arguments{QStringLiteral("-selection"), QStringLiteral("clipboard")};
    // An empty target leaves out -t, so xclip offers its own text targets.
    if (!target.isEmpty())
        arguments << QStringLiteral("-t") << target;
    arguments << QStringLiteral("-i");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xclip"), arguments);
    process.write(bytes);
    process.closeWriteChannel();
    // Waiting for exit works because xclip's foreground process ends once the selection is taken,
    // while its background copy keeps serving. On failure ASSERT_TRUE returns from this function.
    ASSERT_TRUE(process.waitForFinished(10000));
}

void copy(const QByteArray &text)
{
    xclipCopy(text);
    QTest::qWait(700); // more than one poll
}

QStringList sqliteShell(const QString &database, const QString &sql, int timeoutMs)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-batch"), QStringLiteral("-noheader"), database, sql});
    // The timeout result is ignored; whatever output was read is returned.
    sqlite.waitForFinished(timeoutMs);
    // SkipEmptyParts drops the empty piece after the final newline, so one row gives one line.
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

void insertTextRows(const QString &database, int count)
{
    // The recursive CTE yields 1 to count, and row i is stamped i seconds before now; for a count
    // of 3 that is now minus 1, 2 and 3 s. The text is "entry i " plus 120 hex characters, and %1
    // is the only numbered marker, so the strftime formats pass through arg unchanged.
    sqliteShell(
        database,
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO clipboard_item (kind, textContent, previewTitle, contentHash, "
            "byteSize, isPinned, createdAt, lastCopiedAt) SELECT 'text', 'entry ' || i || ' ' "
            "|| hex(randomblob(60)), 'entry ' || i, hex(randomblob(32)), 130, 0, "
            "strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || i || ' seconds'), "
            "strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || i || ' seconds') FROM n")
            .arg(count),
        20000);
}

bool waitForHistoryRows(const QString &database, int count, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            // The whole output must be exactly one line holding the count.
            return sqliteShell(database, QStringLiteral("SELECT count(*) FROM clipboard_item")) ==
                   QStringList{QString::number(count)};
        },
        timeoutMs);
}

} // namespace tolvi::test
