#include "rowkit/Connection.h"
#include "rowkit/Statement.h"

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

} // namespace
} // namespace tolvi
