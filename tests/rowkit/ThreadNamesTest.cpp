#include "support/ThreadNames.h"
#include "rowkit/DatabasePool.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

using test::threadNames;

// Every thread the pool starts (background readers, the log's checkpointer, the full-text
// merger) carries a name of its own, so that top -H and a debugger tell them apart; an
// unnamed thread would show the program's name.
TEST(ThreadNames, EveryThreadOfThePoolIsNamed)
{
    const std::map<QString, QString> before = threadNames();
    QTemporaryDir folder;
    DatabasePoolConfiguration configuration;
    configuration.fullTextMerging.quiet = std::chrono::milliseconds(1);
    DatabasePool pool(folder.filePath(QStringLiteral("named.sqlite")), configuration);
    pool.write([](Connection &db) { db.execute("CREATE VIRTUAL TABLE doc USING fts5(body)"); });
    pool.mergeFullTextInBackground("doc");
    // Two observations read at once in the background: both reader threads start.
    std::vector<DatabaseObservation> observations;
    for (int i = 0; i < 2; ++i)
        observations.push_back(pool.observe<int>(
            {"doc"},
            [](Connection &db) { return int(db.integerValue("SELECT count(*) FROM doc")); }, qApp,
            [](const int &) {}, {}, FirstValue::later));
    for (int i = 0; i < 3; ++i)
        pool.write([](Connection &db) { db.execute("INSERT INTO doc (body) VALUES ('a b c')"); });
    pool.waitForFullTextMerges();
    pool.waitForObservations();

    const QString program = before.begin()->second;
    QStringList started;
    for (const auto &[id, name] : threadNames()) {
        if (before.count(id))
            continue;
        started << name;
        EXPECT_TRUE(name.startsWith(QStringLiteral("tolvi-")) && name.size() <= 15)
            << "thread " << id.toStdString() << " is called " << name.toStdString();
        EXPECT_NE(name, program);
    }
    started.sort();
    EXPECT_TRUE(started.contains(QStringLiteral("tolvi-ckpt"))) << started.join(' ').toStdString();
    EXPECT_TRUE(started.contains(QStringLiteral("tolvi-ftsmerge")));
    EXPECT_TRUE(started.contains(QStringLiteral("tolvi-db-read1")));
}

} // namespace
} // namespace tolvi
