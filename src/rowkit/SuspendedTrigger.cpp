/*
 * Saves the trigger's CREATE text from sqlite_master before dropping it, and restore replays that
 * exact text on the same connection.
 */
#include "rowkit/SuspendedTrigger.h"

#include "rowkit/Connection.h"
#include "rowkit/RowMapping.h"

#include <sqlite3.h>

namespace tolvi {

SuspendedTrigger::SuspendedTrigger(Connection &connection, const std::string &name)
    : m_connection(connection)
{
    const std::string lookup = "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?";
    m_definition = connection.textValue(lookup, {QString::fromStdString(name)}).toStdString();
    // An empty result means no row matched, so nothing is dropped and the error names the lookup
    // query.
    if (m_definition.empty()) {
        throw DatabaseError(SQLITE_ERROR, "no such trigger: " + name, lookup,
                            connection.path().toStdString());
    }
    connection.execute("DROP TRIGGER " + RowMapping::quoted(name));
}

void SuspendedTrigger::restore()
{
    m_connection.execute(m_definition);
}

} // namespace tolvi
