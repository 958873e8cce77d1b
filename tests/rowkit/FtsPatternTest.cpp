#include "rowkit/FtsPattern.h"
#include "rowkit/Connection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

struct PatternCase
{
    const char *query;
    std::optional<std::string> pattern;
};

// Queries as users type them, including every piece of FTS5 syntax: none of it may reach
// the MATCH argument as syntax.
const PatternCase patternCases[] = {
    {"Hello", "hello"},
    {"foo bar", "foo bar"},
    {"  foo   BAR  ", "foo bar"},
    {"e-mail", "e mail"},
    {"www.example.com", "www example com"},
    {"", std::nullopt},
    {"  ", std::nullopt},
    {"?!", std::nullopt},
    {"\"\" * - : ( ) ^ + {}", std::nullopt},
    {"\"quoted phrase\"", "quoted phrase"},
    {"NEAR(a b, 3)", "near a b 3"},
    {"a AND b OR c NOT d", "a and b or c not d"},
    {"col:term* -minus", "col term minus"},
    {"Café Ünïcode", "café Ünïcode"}, // non-ASCII bytes stay inside tokens, unfolded
    {"a — b 😀", "a — b 😀"},           // tokens the index tokenizer drops entirely
    {"snake_case", "snake case"},     // '_' is a separator for the ascii tokenizer
    {"tab\there\nline", "tab here line"},
    {"x\x01y", "x y"},
};

TEST(FtsPatternTest, keepsOnlyPlainTokensOfTheQuery)
{
    for (const PatternCase &c : patternCases) {
        EXPECT_EQ(FtsPattern::matchingAllTokens(QString::fromUtf8(c.query)), c.pattern)
            << "query: " << c.query;
    }
}

TEST(FtsPatternTest, everyPatternIsAcceptedByFts5)
{
    QTemporaryDir folder;
    Connection db(folder.filePath("fts.sqlite"), Connection::Mode::readWrite,
                  std::chrono::milliseconds(1000));
    db.execute("CREATE VIRTUAL TABLE doc USING fts5(body);"
               "INSERT INTO doc (body) VALUES ('near a b and or not quoted phrase e-mail');");
    for (const PatternCase &c : patternCases) {
        if (!c.pattern)
            continue;
        Statement statement(db, "SELECT count(*) FROM doc WHERE doc MATCH ?");
        statement.bind({*c.pattern});
        EXPECT_NO_THROW(statement.step()) << "query: " << c.query;
    }
    // Lower-case keywords are ordinary words: "a and b" finds the row, it is no operator.
    EXPECT_EQ(db.textValue("SELECT count(*) FROM doc WHERE doc MATCH ?", {"near and or not"}), "1");
}

} // namespace
} // namespace tolvi
