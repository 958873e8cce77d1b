#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <map>

namespace tolvi::test {

// The name of each of the process's threads, by thread id, as top -H and a debugger show it.
inline std::map<QString, QString> threadNames()
{
    std::map<QString, QString> names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names[id] = QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

} // namespace tolvi::test
