/*
 * Applies each registered migration that `rowkit_migrations` does not yet record, in registration
 * order. `migrate(pool)` hands the pool's writer to `migrate(db)` outside any transaction. That
 * creates the record table, reads the applied identifiers once and calls `apply` for each missing
 * one. `apply` runs the migration body and the insert of its identifier together in one immediate
 * transaction, with foreign keys off until the end. On any failure it rolls back, restores foreign
 * keys and rethrows.
 */
#include "rowkit/Migrator.h"

#include "rowkit/DatabasePool.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace tolvi {

void Migrator::registerMigration(std::string identifier, Body body)
{
    const bool taken = std::any_of(m_migrations.begin(), m_migrations.end(),
                                   [&](const Migration &m) { return m.identifier == identifier; });
    if (taken)
        throw std::invalid_argument("migration registered twice: " + identifier);
    m_migrations.push_back({std::move(identifier), std::move(body)});
}

void Migrator::migrate(DatabasePool &pool) const
{
    pool.writeWithoutTransaction([this](Connection &db) { migrate(db); });
}

void Migrator::migrate(Connection &db) const
{
    // IF NOT EXISTS lets the same call work on a fresh database and on one migrated before.
    db.execute(
        "CREATE TABLE IF NOT EXISTS rowkit_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
    const std::vector<std::string> applied = appliedIdentifiers(db);
    for (const Migration &migration : m_migrations) {
        // The applied list is read once before the loop, so migrations applied in this run are not
        // looked up again.
        if (std::find(applied.begin(), applied.end(), migration.identifier) == applied.end())
            apply(db, migration);
    }
}

std::vector<std::string> Migrator::appliedIdentifiers(Connection &db)
{
    std::vector<std::string> identifiers;
    Statement statement(db, "SELECT identifier FROM rowkit_migrations");
    StatementRun run(statement);
    while (statement.step())
        identifiers.emplace_back(statement.row().utf8(0));
    return identifiers;
}

void Migrator::apply(Connection &db, const Migration &migration) const
{
    // Foreign keys are checked once, before the commit, so a migration may rebuild tables
    // that other tables refer to.
    db.execute("PRAGMA foreign_keys = OFF");
    try {
        db.execute("BEGIN IMMEDIATE TRANSACTION");
        migration.body(db);
        // The identifier is recorded in the same transaction as the body, so a migration that
        // rolls back stays unrecorded and runs again next time.
        db.execute("INSERT INTO rowkit_migrations (identifier) VALUES (?)", {migration.identifier});
        {
            const std::string check = "PRAGMA foreign_key_check";
            Statement statement(db, check);
            StatementRun run(statement);
            // Any row returned means some reference is broken; throwing here sends the migration
            // to the rollback below.
            if (statement.step())
                throw DatabaseError(SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed",
                                    check, db.path().toStdString());
        }
        db.execute("COMMIT TRANSACTION");
    } catch (...) {
        // When BEGIN itself failed there is no transaction to roll back.
        if (db.isInsideTransaction()) {
            try {
                db.execute("ROLLBACK TRANSACTION");
            } catch (...) {
                // The migration's own failure is the one to report.
            }
        }
        try {
            db.execute("PRAGMA foreign_keys = ON");
        } catch (...) {
        }
        throw;
    }
    db.execute("PRAGMA foreign_keys = ON");
}

std::vector<std::string> Migrator::identifiers() const
{
    std::vector<std::string> result;
    for (const Migration &migration : m_migrations)
        result.push_back(migration.identifier);
    return result;
}

} // namespace tolvi
