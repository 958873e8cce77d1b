#pragma once

#include "rowkit/DatabasePool.h"
#include "rowkit/Migrator.h"

#include <QString>

#include <memory>

namespace tolvi {

// The history database: the file `tolvi.sqlite` in the data folder, opened as a WAL pool
// and brought up to date by the eight migrations below. After that it only hands its
// pool to the repository, which does all reading and writing.
class AppDatabase
{
public:
    // The database file in the data folder, creating the folder (owner-only) when it is
    // missing. A folder that cannot be made is not reported here: opening then fails.
    static QString defaultDatabaseURL();

    // Opens the pool on the file at `path` (creating it when missing) and runs the
    // migrations, before returning. Throws DatabaseError, naming the problem and the path,
    // when the file cannot be opened or written, is not a database, or a migration fails;
    // a failed migration leaves the earlier ones applied and the file readable.
    explicit AppDatabase(const QString &path);
    // Migrates the given pool.
    explicit AppDatabase(std::shared_ptr<DatabasePool> dbWriter);

    const std::shared_ptr<DatabasePool> &dbWriter() const { return m_dbWriter; }

    // `v1_createClipboardItem` ... `v8_pinnedAt`, in that order.
    static Migrator migrator();

private:
    std::shared_ptr<DatabasePool> m_dbWriter;
};

} // namespace tolvi
