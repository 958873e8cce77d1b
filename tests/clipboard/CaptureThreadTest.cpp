#include "clipboard/CaptureThread.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

namespace tolvi {
namespace {

// The name of each of the process's threads, by thread id.
std::map<QString, QString> threadNames()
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

// The thread is named by the code that starts it, so the name is there as soon as the
// thread is, before it has run anything.
TEST(CaptureThreadTest, IsNamedAsSoonAsItIsMade)
{
    const std::map<QString, QString> before = threadNames();
    const CaptureThread capture;
    QStringList started;
    for (const auto &[id, name] : threadNames())
        if (!before.count(id))
            started << name;
    EXPECT_EQ(started, QStringList{QStringLiteral("tolvi-capture")});
}

} // namespace
} // namespace tolvi
