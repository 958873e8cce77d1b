#include "rowkit/Statement.h"
#include "rowkit/Connection.h"
#include "rowkit/DatabaseError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// A cached statement outlives every run; a value bound for one run (the whole text of a
// large copy) must be let go when the run ends, not kept until the statement's next use.
TEST(StatementTest, aCachedStatementLetsGoOfItsArgumentsWhenItsRunEnds)
{
    QTemporaryDir folder;
    Connection db(folder.filePath("statement.sqlite"), Connection::Mode::readWrite,
                  std::chrono::milliseconds(1000));
    db.execute("CREATE TABLE item (body BLOB)");
    const QByteArray body(1 << 20, 'x');

    db.cachedStatement("INSERT INTO item (body) VALUES (?)").execute({Blob{body}});
    EXPECT_TRUE(body.isDetached()) << "the insert still holds the bytes";

    Statement &lookup = db.cachedStatement("SELECT length(body) FROM item WHERE body = ?");
    {
        lookup.bind({Blob{body}});
        const StatementRun run(lookup);
        ASSERT_TRUE(lookup.step());
        EXPECT_EQ(lookup.row().int64(0), body.size());
        EXPECT_FALSE(body.isDetached()) << "the bytes must stay bound while the query runs";
    }
    EXPECT_TRUE(body.isDetached()) << "the finished query still holds the bytes";

    // Let go, not lost: the next run binds afresh.
    lookup.bind({Blob{body}});
    const StatementRun run(lookup);
    EXPECT_TRUE(lookup.step());
}

// A stored text read in pieces decodes as the whole bytes decode, wherever the pieces cut it:
// through a character, before a byte order mark (dropped only at the start) or beside a NUL, and
// through bytes that are no UTF-8 at all (a text a damaged or foreign history file may hold).
TEST(StatementTest, aStoredTextReadInPiecesDecodesAsTheWholeBytes)
{
    QTemporaryDir folder;
    Connection db(folder.filePath("pieces.sqlite"), Connection::Mode::readWrite,
                  std::chrono::milliseconds(1000));
    db.execute("CREATE TABLE item (body TEXT)");
    const QByteArray cases[] = {
        "",
        "plain ascii",
        QStringLiteral("äöü 日本語 \U0001F600\U0001F44D🏽 z").toUtf8(),
        "\xEF\xBB\xBF"
        "a byte order mark, \xEF\xBB\xBF"
        "then another",
        "ab\xEF\xBB\xBF"
        "cd \xEF\xBB\xBF",
        QByteArray("nul\0inside", 10),
        "stray \x80\xBF continuation",
        "cut \xE6\x97 in the middle",
        "cut at the end \xF0\x9F\x98",
        "surrogate \xED\xA0\x80 overlong \xC0\xAF and \xF8\x88\x80\x80\x80",
        QStringLiteral("日本語の文章").repeated(50).toUtf8() + "\xE6",
    };
    Statement &insert = db.cachedStatement("INSERT INTO item (body) VALUES (CAST(? AS TEXT))");
    for (const QByteArray &bytes : cases)
        insert.execute({Blob{bytes}});
    Statement &read = db.cachedStatement("SELECT rowid, body FROM item ORDER BY rowid");
    read.bind({});
    const StatementRun run(read);
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toHex(' ').left(60).toStdString());
        ASSERT_TRUE(read.step());
        const Row row = read.row();
        const QString whole = QString::fromUtf8(bytes);
        ASSERT_EQ(row.text(1), whole);
        for (const int piece : {1, 2, 3, 4, 5, 7, 64, 256 * 1024}) {
            EXPECT_EQ(row.storedText("item", "body", row.int64(0), piece), whole)
                << "pieces of " << piece << " bytes";
        }
    }
    const Row row = read.row();
    EXPECT_THROW(row.storedText("item", "body", 9999), DatabaseError);
}

} // namespace
} // namespace tolvi
