#include "rowkit/ScopedCacheSize.h"

#include "rowkit/Connection.h"

#include <sqlite3.h>

#include <string>

namespace tolvi {

ScopedCacheSize::ScopedCacheSize(Connection &connection, int kibibytes)
    : m_connection(connection), m_previous(connection.integerValue("PRAGMA cache_size"))
{
    // A negative size counts KiB rather than pages.
    connection.execute("PRAGMA cache_size = " + std::to_string(-kibibytes));
}

ScopedCacheSize::~ScopedCacheSize()
{
    // Restoring a size cannot fail in a way worth reporting from a destructor.
    const std::string restore = "PRAGMA cache_size = " + std::to_string(m_previous);
    sqlite3_exec(m_connection.handle(), restore.c_str(), nullptr, nullptr, nullptr);
    sqlite3_db_release_memory(m_connection.handle());
}

} // namespace tolvi
