#pragma once

#include "rowkit/Connection.h"

#include <functional>
#include <string>
#include <vector>

namespace tolvi {

class DatabasePool;

// Brings a database's schema up to date with named migrations, applied once each, in the
// order they were registered, and recorded in the table `rowkit_migrations`.
//
// Each migration runs in its own immediate transaction with foreign keys off and checked
// before the commit, so it is applied whole or not at all. The first failure is thrown and
// ends the run: earlier migrations stay applied, later ones wait for the next run.
class Migrator
{
public:
    using Body = std::function<void(Connection &)>;

    // Identifiers must be unique.
    void registerMigration(std::string identifier, Body body);
    void migrate(DatabasePool &pool) const;
    // The same on a writer connection that is not inside a transaction.
    void migrate(Connection &db) const;

    // The identifiers registered, in order.
    std::vector<std::string> identifiers() const;

    // The identifiers recorded in `rowkit_migrations`, in their stored order.
    static std::vector<std::string> appliedIdentifiers(Connection &db);

private:
    struct Migration
    {
        std::string identifier;
        Body body;
    };
    void apply(Connection &db, const Migration &migration) const;

    std::vector<Migration> m_migrations;
};

} // namespace tolvi
