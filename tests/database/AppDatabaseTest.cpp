/*
 * Tests that opening the app's SQLite database creates or migrates the history schema, and that
 * files it cannot use are refused and left unchanged. Each test works in a fresh temporary folder.
 * Fixtures are built from hand-kept scripts of older schemas, an AppDatabase is opened over them,
 * and the result is read back through separate read-only connections and the migration table. The
 * tests cover the exact fresh schema and its query plans, backfills of older rows, full-text
 * search after migration, a migration that fails midway, and paths that are not usable databases.
 */
#include "database/AppDatabase.h"
#include "database/DataFolder.h"
#include "database/RowkitClipboardRepository.h"
#include "support/OldSchemas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Lets gtest print QString values as quoted text in failure messages. It is placed in Qt's
// namespace so argument-dependent lookup finds it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tolvi {
namespace {

using Rows = std::vector<std::vector<QString>>;

// Every row of `sql` as text, NULL as "NULL".
Rows query(Connection &db, const char *sql)
{
    Rows rows;
    Statement statement(db, sql);
    StatementRun run(statement);
    while (statement.step()) {
        std::vector<QString> row;
        for (int i = 0; i < statement.columnCount(); ++i)
            row.push_back(statement.row().isNull(i) ? QStringLiteral("NULL")
                                                    : statement.row().text(i));
        rows.push_back(row);
    }
    return rows;
}

// Opens its own read-only connection with a 1000 ms timeout, so checks see what is in the file
// rather than any open database object's state.
Rows query(const QString &path, const char *sql)
{
    Connection db(path, Connection::Mode::readOnly, std::chrono::milliseconds(1000));
    return query(db, sql);
}

// Every migration identifier in the order a fresh file applies them. Tests compare the applied
// list to this one for equality, so a new migration must be added here too.
const std::vector<std::string> allMigrations = {"v1_createClipboardItem",
                                                "v2_fts",
                                                "v3_video",
                                                "v4_audio",
                                                "v5_backfillEmailKind",
                                                "v6_backfillCodeKind",
                                                "v7_recheckCodeKind",
                                                "v8_pinnedAt",
                                                "v9_indexOnlyChangedTexts"};

std::vector<std::string> appliedMigrations(const QString &path)
{
    Connection db(path, Connection::Mode::readOnly, std::chrono::milliseconds(1000));
    return Migrator::appliedIdentifiers(db);
}

// The schema as older releases left it, written by hand.
std::string schemaV1()
{
    return test::oldSchema(QStringLiteral("migration1.sql"));
}
std::string schemaV2toV4()
{
    return test::oldSchema(QStringLiteral("migrations2to4.sql"));
}
std::string schemaV5toV8()
{
    return test::oldSchema(QStringLiteral("migrations5to8.sql"));
}

// Runs the scripts in order on one read-write connection, so a fixture can stack several schema
// steps and then insert rows.
void writeFixture(const QString &path, std::initializer_list<std::string_view> scripts)
{
    Connection db(path, Connection::Mode::readWrite, std::chrono::milliseconds(1000));
    for (const std::string_view script : scripts)
        db.execute(script);
}

class AppDatabaseTest : public ::testing::Test
{
protected:
    // The file lives inside the temporary folder and is deleted with it.
    QString path() const { return folder.filePath(QStringLiteral("tolvi.sqlite")); }
    QTemporaryDir folder;
};

TEST_F(AppDatabaseTest, aFreshFileGetsExactlyTheHistorySchema)
{
    AppDatabase database(path());
    EXPECT_EQ(appliedMigrations(path()), allMigrations);

    // The full-text index's own internal tables are excluded by name, so the list holds only
    // objects the migrations declare.
    const Rows objects =
        query(path(), "SELECT type, name, tbl_name FROM sqlite_master "
                      "WHERE name NOT LIKE 'clipboard_item_fts_%' ORDER BY type, name");
    const Rows expectedObjects = {
        {"index", "clipboard_item_on_contentHash", "clipboard_item"},
        {"index", "idx_clipboard_historyOrder", "clipboard_item"},
        {"index", "idx_clipboard_lastCopiedAt", "clipboard_item"},
        {"index", "idx_clipboard_media", "clipboard_item"},
        {"index", "sqlite_autoindex_rowkit_migrations_1", "rowkit_migrations"},
        {"table", "clipboard_item", "clipboard_item"},
        {"table", "clipboard_item_fts", "clipboard_item_fts"},
        {"table", "rowkit_migrations", "rowkit_migrations"},
        {"table", "sqlite_sequence", "sqlite_sequence"},
        {"trigger", "__clipboard_item_fts_ad", "clipboard_item"},
        {"trigger", "__clipboard_item_fts_ai", "clipboard_item"},
        {"trigger", "__clipboard_item_fts_au", "clipboard_item"},
    };
    EXPECT_EQ(objects, expectedObjects);

    // name, declared type, NOT NULL, default, primary key: in file order.
    const Rows columns = query(path(), "SELECT name, type, \"notnull\", dflt_value, pk "
                                       "FROM pragma_table_info('clipboard_item')");
    const Rows expectedColumns = {
        {"id", "INTEGER", "0", "NULL", "1"},
        {"kind", "TEXT", "1", "NULL", "0"},
        {"textContent", "TEXT", "0", "NULL", "0"},
        {"url", "TEXT", "0", "NULL", "0"},
        {"imageRelativePath", "TEXT", "0", "NULL", "0"},
        {"thumbnailRelativePath", "TEXT", "0", "NULL", "0"},
        {"previewTitle", "TEXT", "1", "NULL", "0"},
        {"sourceBundleID", "TEXT", "0", "NULL", "0"},
        {"sourceAppName", "TEXT", "0", "NULL", "0"},
        {"contentHash", "TEXT", "1", "NULL", "0"},
        {"byteSize", "INTEGER", "1", "0", "0"},
        {"isPinned", "BOOLEAN", "1", "0", "0"},
        {"createdAt", "DATETIME", "1", "NULL", "0"},
        {"lastCopiedAt", "DATETIME", "1", "NULL", "0"},
        {"videoRelativePath", "TEXT", "0", "NULL", "0"},
        {"audioRelativePath", "TEXT", "0", "NULL", "0"},
        {"pinnedAt", "DATETIME", "0", "NULL", "0"},
    };
    EXPECT_EQ(columns, expectedColumns);

    // The virtual table must be external-content FTS5 over the three searched columns of
    // clipboard_item, keyed by id, with no tokenizer option given.
    const Rows fts =
        query(path(), "SELECT sql FROM sqlite_master WHERE name = 'clipboard_item_fts'");
    ASSERT_EQ(fts.size(), 1u);
    for (const char *part : {"fts5", "previewTitle, textContent, url", "content='clipboard_item'",
                             "content_rowid='id'"})
        EXPECT_TRUE(fts[0][0].contains(QLatin1String(part))) << part;
    EXPECT_FALSE(fts[0][0].contains(QLatin1String("tokenize")));

    // The history order is read through its index, never by sorting whole rows.
    const Rows plan = query(path(), "EXPLAIN QUERY PLAN SELECT * FROM clipboard_item ORDER BY "
                                    "isPinned DESC, CASE WHEN isPinned THEN pinnedAt END ASC, "
                                    "lastCopiedAt DESC");
    // A separate sort would add a second plan row, so exactly one row is required and its detail
    // must name the index.
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_TRUE(plan[0].back().contains(QLatin1String("USING INDEX idx_clipboard_historyOrder")))
        << plan[0].back().toStdString();

    // The sweep finds the rows that can name a media file without reading the others.
    const Rows mediaPlan =
        query(path(), "EXPLAIN QUERY PLAN SELECT kind, imageRelativePath FROM clipboard_item "
                      "WHERE kind IN ('image', 'video', 'audio')");
    ASSERT_EQ(mediaPlan.size(), 1u);
    EXPECT_TRUE(mediaPlan[0].back().contains(QLatin1String("USING INDEX idx_clipboard_media")))
        << mediaPlan[0].back().toStdString();

    // Opening again runs nothing and changes nothing.
    AppDatabase again(path());
    EXPECT_EQ(appliedMigrations(path()), allMigrations);
}

// DataFolder::path(false) must not exist yet. Asking for the default URL creates it with
// owner-only permissions, and opening the database there creates the file.
TEST_F(AppDatabaseTest, defaultDatabaseURLMakesThePrivateDataFolder)
{
    const QString dataFolder = DataFolder::path(false);
    ASSERT_FALSE(QDir(dataFolder).exists());
    const QString url = AppDatabase::defaultDatabaseURL();
    EXPECT_EQ(url, dataFolder + QStringLiteral("/tolvi.sqlite"));
    EXPECT_EQ(QFile::permissions(dataFolder) & 0x0077, 0); // nothing for group or others
    AppDatabase database(url);
    EXPECT_TRUE(QFile::exists(url));
}

// Rows stored under v4 are reclassified. The email address becomes email, the indented braces and
// the shebang script become code, and the code row of plain words goes back to text. The pinned
// row gets pinnedAt equal to its lastCopiedAt, and the others get none.
TEST_F(AppDatabaseTest, aDatabaseAtMigration4IsBackfilledWithTheDetectors)
{
    writeFixture(path(), {schemaV1(), schemaV2toV4(), R"sql(
INSERT INTO clipboard_item (kind, textContent, url, previewTitle, contentHash, isPinned, createdAt, lastCopiedAt) VALUES
  ('text', 'ann@example.com', NULL, 'ann', 'h1', 0, '2024-01-01 10:00:00.000', '2024-01-01 10:00:00.000'),
  ('text', '  if (a) {
    b();
  }', NULL, 'if', 'h2', 0, '2024-01-01 10:00:01.000', '2024-01-01 10:00:01.000'),
  ('code', 'just words', NULL, 'words', 'h3', 0, '2024-01-01 10:00:02.000', '2024-01-01 10:00:02.000'),
  ('text', 'plain pinned note', NULL, 'pinned', 'h4', 1, '2024-01-01 10:00:03.000', '2024-02-02 08:30:00.250'),
  ('link', 'bob@example.com', 'bob@example.com', 'link', 'h5', 0, '2024-01-01 10:00:04.000', '2024-01-01 10:00:04.000'),
  ('text', '#!/bin/sh
echo hi', NULL, 'script', 'h6', 0, '2024-01-01 10:00:05.000', '2024-01-01 10:00:05.000');
)sql"});

    AppDatabase database(path());
    EXPECT_EQ(appliedMigrations(path()), allMigrations);
    const Rows rows = query(path(), "SELECT kind, pinnedAt FROM clipboard_item ORDER BY id");
    const Rows expected = {
        {"email", "NULL"}, {"code", "NULL"}, {"text", "NULL"}, {"text", "2024-02-02 08:30:00.250"},
        {"link", "NULL"}, // only text rows are looked at
        {"code", "NULL"},
    };
    EXPECT_EQ(rows, expected);
    // The full-text entries were rewritten with the same texts by the update trigger.
    EXPECT_EQ(query(path(),
                    "SELECT rowid FROM clipboard_item_fts WHERE clipboard_item_fts MATCH 'words'"),
              Rows{{"3"}});
    EXPECT_EQ(
        query(path(),
              "SELECT count(*) FROM clipboard_item_fts WHERE clipboard_item_fts MATCH 'example'"),
        Rows{{"2"}});
}

// A row inserted before the index existed must be found afterwards, so migrating fills the index
// from existing rows; the uppercase query also shows that matching ignores case.
TEST_F(AppDatabaseTest, rowsStoredBeforeTheIndexExistedAreFoundAfterIt)
{
    writeFixture(path(), {schemaV1(), R"sql(
INSERT INTO clipboard_item (kind, textContent, previewTitle, contentHash, createdAt, lastCopiedAt)
VALUES ('text', 'remember the milk', 'remember', 'h1', '2024-01-01 10:00:00.000', '2024-01-01 10:00:00.000');
)sql"});
    AppDatabase database(path());
    RowkitClipboardRepository repository(database);
    ClipboardItemList found;
    // The first result arrives within subscribe, since found is checked straight after without
    // waiting.
    auto subscription =
        repository.search(QStringLiteral("MILK"))
            .subscribe(nullptr, [&](const ClipboardItemList &items) { found = items; });
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].previewTitle, QStringLiteral("remember"));
}

TEST_F(AppDatabaseTest, aFailedMigrationKeepsTheEarlierOnesAndTheFileReadable)
{
    // Someone else's table under the index's name: v2 must fail, not adopt it.
    writeFixture(path(), {schemaV1(), R"sql(
CREATE TABLE clipboard_item_fts (note TEXT);
INSERT INTO clipboard_item (kind, textContent, previewTitle, contentHash, createdAt, lastCopiedAt)
VALUES ('text', 'still here', 'kept', 'h1', '2024-01-01 10:00:00.000', '2024-01-01 10:00:00.000');
)sql"});
    // Opening twice shows that the failed migration is tried again on the next open and fails the
    // same way without damage.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            AppDatabase database(path());
            ADD_FAILURE() << "the migration succeeded over a foreign table";
        } catch (const DatabaseError &error) {
            // The error carries SQLite's result code and message, and what() also names the file.
            EXPECT_EQ(error.resultCode(), SQLITE_ERROR);
            EXPECT_NE(error.message().find("already exists"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(path().toStdString()), std::string::npos);
        }
        // Only v1 stays recorded and no trigger exists, so v2's partial work was undone and later
        // steps such as v3's video column never ran.
        EXPECT_EQ(appliedMigrations(path()), std::vector<std::string>{"v1_createClipboardItem"});
        EXPECT_EQ(query(path(), "SELECT count(*) FROM pragma_table_info('clipboard_item') "
                                "WHERE name = 'videoRelativePath'"),
                  Rows{{"0"}});
        EXPECT_EQ(query(path(), "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"),
                  Rows{{"0"}});
        EXPECT_EQ(query(path(), "SELECT textContent FROM clipboard_item"), Rows{{"still here"}});
    }
}

// The index's structure record changes with every write to the index, and only then.
QString fullTextStructure(Connection &db)
{
    return db.textValue("SELECT hex(block) FROM clipboard_item_fts_data WHERE id = 10");
}

// After v9, the index is rewritten only when previewTitle, textContent or url change; this is
// checked by comparing the raw structure record before and after each group of updates.
TEST_F(AppDatabaseTest, aDatabaseAtMigration8IndexesOnlyChangesOfItsTexts)
{
    writeFixture(path(), {schemaV1(), schemaV2toV4(), schemaV5toV8(), R"sql(
INSERT INTO clipboard_item (kind, textContent, url, previewTitle, contentHash, isPinned, pinnedAt, createdAt, lastCopiedAt) VALUES
  ('text', 'alpha bravo', NULL, 'alpha', 'h1', 0, NULL, '2024-01-01 10:00:00.000', '2024-01-01 10:00:00.000'),
  ('link', 'charlie', 'https://delta.example', 'kilo', 'h2', 1, '2024-01-02 10:00:00.000', '2024-01-01 10:00:01.000', '2024-01-01 10:00:01.000'),
  ('text', 'echo bravo', NULL, 'echo', 'h3', 0, NULL, '2024-01-01 10:00:02.000', '2024-01-01 10:00:02.000');
)sql"});
    AppDatabase database(path());
    EXPECT_EQ(appliedMigrations(path()), allMigrations);
    EXPECT_EQ(query(path(), "SELECT count(*) FROM clipboard_item"), Rows{{"3"}});
    RowkitClipboardRepository repository(database);
    // Runs one search and returns the titles from the first delivery; the subscription ends when
    // the lambda returns.
    const auto search = [&](const char *words) {
        QStringList titles;
        auto subscription = repository.search(QString::fromUtf8(words))
                                .subscribe(nullptr, [&](const ClipboardItemList &items) {
                                    titles.clear();
                                    for (const ClipboardItem &item : items)
                                        titles << item.previewTitle;
                                });
        return titles;
    };
    const auto structure = [&] { return database.dbWriter()->read(fullTextStructure); };
    const QString indexed = structure();

    // Pins, a repeated copy and a change of kind leave the index as it was...
    repository.setPinned(1, true);
    repository.setPinned(2, false);
    // A copy with row 3's content hash takes the duplicate path, touching the row but not its
    // indexed texts.
    repository.insertOrBumpDuplicate(
        ClipboardItem{.kind = ClipboardItemKind::text,
                      .textContent = QStringLiteral("echo bravo"),
                      .previewTitle = QStringLiteral("echo"),
                      .sourceAppName = QStringLiteral("Editor"),
                      .contentHash = QStringLiteral("h3"),
                      .createdAt = QDateTime::currentDateTimeUtc(),
                      .lastCopiedAt = QDateTime::currentDateTimeUtc()});
    database.dbWriter()->write(
        [](Connection &db) { db.execute("UPDATE clipboard_item SET kind = 'code' WHERE id = 1"); });
    EXPECT_EQ(structure(), indexed);
    // ...and every item is found as before, in the order the changes gave.
    EXPECT_EQ(search("bravo"), (QStringList{"alpha", "echo"}));
    EXPECT_EQ(search("delta charlie"), QStringList{"kilo"});
    EXPECT_EQ(search("ECHO"), QStringList{"echo"});

    // A change of an indexed text is indexed: the old words are gone, the new found.
    database.dbWriter()->write([](Connection &db) {
        db.execute("UPDATE clipboard_item SET textContent = 'foxtrot' WHERE id = 1");
        db.execute("UPDATE clipboard_item SET url = 'https://golf.example' WHERE id = 2");
        db.execute("UPDATE clipboard_item SET previewTitle = 'hotel' WHERE id = 3");
    });
    EXPECT_NE(structure(), indexed);
    // bravo now matches only row 3: its title changed to hotel while its text still reads "echo
    // bravo", and row 1 lost the word with its old text.
    EXPECT_EQ(search("bravo"), QStringList{"hotel"});
    EXPECT_EQ(search("foxtrot"), QStringList{"alpha"});
    EXPECT_EQ(search("golf"), QStringList{"kilo"});
    EXPECT_TRUE(search("delta").isEmpty());
    EXPECT_EQ(search("echo"), QStringList{"hotel"}); // still in its text
    // FTS5's integrity-check command raises an error if the index disagrees with the content
    // table, so a quiet run shows that the trigger kept them in step.
    EXPECT_NO_THROW(database.dbWriter()->write([](Connection &db) {
        db.execute("INSERT INTO clipboard_item_fts(clipboard_item_fts, rank) "
                   "VALUES ('integrity-check', 1)");
    }));
}

// The whole file as bytes, or empty if it cannot be opened; used to show that a refused file was
// not touched.
QByteArray contents(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST_F(AppDatabaseTest, aFileThatIsNoDatabaseIsRefusedAndLeftAlone)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Three non-databases: repeated text, one repeated byte, and a file that starts with the
    // SQLite header string but whose rest of header is filled with 0xFF bytes.
    const Case cases[] = {
        {"text file", QByteArray("these are my notes, not a database\n").repeated(200)},
        {"random bytes", QByteArray(8192, '\xA5')},
        {"damaged header", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xFF')},
    };
    for (const Case &c : cases) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        try {
            AppDatabase database(path());
            ADD_FAILURE() << c.name << " was opened";
        } catch (const DatabaseError &error) {
            EXPECT_EQ(error.resultCode(), SQLITE_NOTADB) << c.name << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(path().toStdString()), std::string::npos);
        }
        // The bytes must be unchanged and no WAL file may be left beside them, so a refused open
        // writes nothing.
        EXPECT_EQ(contents(path()), c.bytes) << c.name;
        EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-wal"))) << c.name;
    }
}

TEST_F(AppDatabaseTest, aFolderAPipeOrNoPathWhereTheFileShouldBeIsRefused)
{
    // A folder at the database path must be refused with SQLITE_CANTOPEN and stay empty, and an
    // empty path must also throw.
    ASSERT_TRUE(QDir().mkpath(path()));
    try {
        AppDatabase database(path());
        ADD_FAILURE() << "a folder was opened";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CANTOPEN) << error.what();
        EXPECT_NE(std::string(error.what()).find(path().toStdString()), std::string::npos);
    }
    EXPECT_TRUE(QDir(path()).isEmpty());
    EXPECT_THROW(AppDatabase{QString()}, DatabaseError);

    // A pipe would block the first read for ever.
    const QString pipe = folder.filePath(QStringLiteral("pipe.sqlite"));
    // An owner-only FIFO at the database path must be refused with SQLITE_CANTOPEN.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    try {
        AppDatabase database(pipe);
        ADD_FAILURE() << "a pipe was opened";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CANTOPEN) << error.what();
        EXPECT_NE(std::string(error.what()).find(pipe.toStdString()), std::string::npos);
    }
}

// Opens a read-only file; returns the error's code, or 0 when it opened.
int openReadOnlyFile(const QString &path)
{
    try {
        AppDatabase database(path);
    } catch (const DatabaseError &error) {
        // Returns -1 when the message lacks the path, so the right code with a pathless message
        // still fails the comparison.
        return std::string(error.what()).find(path.toStdString()) == std::string::npos
                   ? -1
                   : error.resultCode();
    }
    return 0;
}

TEST_F(AppDatabaseTest, aReadOnlyFileIsRefusedAndLeftAlone)
{
    writeFixture(path(), {schemaV1()}); // an older database that would need migrating
    const QByteArray before = contents(path());
    // A read-only file in a read-only folder: nothing can be written to the file or created beside
    // it.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (geteuid() == 0) {
        // File modes do not bind root: try as an ordinary user in a child process.
        const QString file = path();
        // Drops group before user in a child process, because after setuid the group can no longer
        // change. The exit code is the open result, and 100 marks a failed drop, which differs
        // from SQLITE_READONLY and so fails the test.
        EXPECT_EXIT(
            {
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(100);
                _exit(openReadOnlyFile(file));
            },
            ::testing::ExitedWithCode(SQLITE_READONLY), "");
    } else {
        EXPECT_EQ(openReadOnlyFile(path()), SQLITE_READONLY);
    }
    // The file is byte for byte the same and still records only v1, so the needed migrations were
    // not attempted.
    EXPECT_EQ(contents(path()), before);
    EXPECT_EQ(appliedMigrations(path()), std::vector<std::string>{"v1_createClipboardItem"});
    // Restores owner write access so QTemporaryDir can delete the folder afterwards.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
} // namespace tolvi
