// The read-only comparison of a full-text index with its rows: sound after ordinary writes,
// and each way the index can stop saying what the rows say is found.

#include "rowkit/FullTextCheck.h"
#include "rowkit/Connection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tolvi {
namespace {

const FullTextTable notes{"note_fts", "note", "id", {"title", "body"}};

class FullTextCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The index is external-content: it keeps no copy of the text and reads it from note, so
        // writes to note reach the index only through the triggers below.
        db.execute("CREATE TABLE note (id INTEGER PRIMARY KEY, title TEXT, body TEXT);"
                   "CREATE VIRTUAL TABLE note_fts USING fts5(title, body, content='note', "
                   "content_rowid='id');");
        addTriggers();
        // Ids run from 1 to 200 with i one less; i = 0, 7, …, 196 leave body null, and every other
        // body carries two 40,000-character runs of x.
        for (int i = 0; i < 200; ++i)
            db.execute("INSERT INTO note (title, body) VALUES (?, ?)",
                       {QStringLiteral("Note %1").arg(i),
                        i % 7 == 0 ? QString() // no body at all
                                   : QStringLiteral("Crème brûlée, word%1 and ünïcode %2 %2")
                                         .arg(i)
                                         .arg(QString(40000, QChar(u'x')))});
    }
    // Every check shares the fixture's stop flag, which stays false unless a test sets it.
    FullTextCheck::Result check() { return FullTextCheck::compare(db, notes, stop); }
    void addTriggers()
    {
        // There are triggers only for insert and delete, so an UPDATE of note changes the rows
        // without telling the index; the 'delete' command must be given the old values as they
        // were indexed.
        db.execute(R"sql(
CREATE TRIGGER note_ai AFTER INSERT ON note BEGIN
  INSERT INTO note_fts(rowid, title, body) VALUES (new.id, new.title, new.body);
END;
CREATE TRIGGER note_ad AFTER DELETE ON note BEGIN
  INSERT INTO note_fts(note_fts, rowid, title, body) VALUES ('delete', old.id, old.title, old.body);
END;
)sql");
    }

    QTemporaryDir dir;
    Connection db{dir.filePath(QStringLiteral("notes.sqlite")), Connection::Mode::readWrite,
                  std::chrono::milliseconds(1000)};
    std::atomic<bool> stop{false};
};

TEST_F(FullTextCheckTest, AnIndexKeptByItsTriggersIsSound)
{
    db.execute("DELETE FROM note WHERE id % 5 = 0");
    // The optimize merges the index's segments, so the comparison reads it after a merge and not
    // only freshly written.
    db.execute("INSERT INTO note_fts(note_fts) VALUES ('optimize')");
    const FullTextCheck::Result result = check();
    EXPECT_TRUE(result.sound) << result.finding;
    EXPECT_GT(result.indexed, 1000);
    // Words longer than the index keeps (the 40,000 x above) are compared as it keeps them.
}

TEST_F(FullTextCheckTest, AnIndexThatNoLongerSaysWhatTheRowsSayIsFound)
{
    struct Case
    {
        const char *name;
        const char *change; // made behind the index's back
    };
    const Case cases[] = {
        {"a text changed", "UPDATE note SET body = 'other words' WHERE id = 3"},
        {"a row removed", "DELETE FROM note WHERE id = 4"},
        {"a row added", "INSERT INTO note (id, title) VALUES (1000, 'unindexed')"},
        {"two words swapped", "UPDATE note SET title = '12 Note' WHERE id = 13"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rebuild re-reads every row, so each case starts from a sound index whatever the
        // previous case changed.
        db.execute("INSERT INTO note_fts(note_fts) VALUES ('rebuild')");
        ASSERT_TRUE(check().sound);
        db.execute("DROP TRIGGER note_ai; DROP TRIGGER note_ad");
        db.execute(c.change);
        const FullTextCheck::Result result = check();
        EXPECT_FALSE(result.sound);
        EXPECT_FALSE(result.finding.empty());
        // The triggers are put back so that the next case's DROP TRIGGER finds them.
        addTriggers();
    }
}

TEST_F(FullTextCheckTest, AReadOnlyConnectionCanCheckAndAStopEndsIt)
{
    Connection reader(dir.filePath(QStringLiteral("notes.sqlite")), Connection::Mode::readOnly,
                      std::chrono::milliseconds(1000));
    EXPECT_TRUE(FullTextCheck::compare(reader, notes, stop).sound);
    // With the flag set before the call, compare ends with a DatabaseError carrying
    // SQLITE_INTERRUPT instead of returning a result.
    stop = true;
    try {
        FullTextCheck::compare(reader, notes, stop);
        ADD_FAILURE() << "a stopped check must not give a verdict";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.resultCode(), 9); // SQLITE_INTERRUPT
    }
}

} // namespace
} // namespace tolvi
