#include "rowkit/SuspendedTrigger.h"

#include "rowkit/Connection.h"

#include <sqlite3.h>

namespace tolvi {
namespace {

std::string quotedIdentifier(const std::string &name)
{
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

} // namespace

SuspendedTrigger::SuspendedTrigger(Connection &connection, const std::string &name)
    : m_connection(connection)
{
    const std::string lookup = "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?";
    m_definition = connection.textValue(lookup, {QString::fromStdString(name)}).toStdString();
    if (m_definition.empty()) {
        throw DatabaseError(SQLITE_ERROR, "no such trigger: " + name, lookup,
                            connection.path().toStdString());
    }
    connection.execute("DROP TRIGGER " + quotedIdentifier(name));
}

void SuspendedTrigger::restore()
{
    m_connection.execute(m_definition);
}

} // namespace tolvi
