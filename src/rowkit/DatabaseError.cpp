/*
 * Builds the text that what() returns once, at construction, from the primary code and message,
 * adding the statement and the path only when they are not empty.
 */
#include "rowkit/DatabaseError.h"

namespace tolvi {

DatabaseError::DatabaseError(int extendedResultCode, std::string message, std::string sql,
                             std::string path)
    : m_extendedResultCode(extendedResultCode)
    , m_message(std::move(message))
    , m_sql(std::move(sql))
    , m_path(std::move(path))
{
    // The primary code keeps only the low byte, so 787 becomes 19.
    m_description = "SQLite error " + std::to_string(resultCode()) + ": " + m_message;
    if (!m_sql.empty())
        m_description += " - while executing `" + m_sql + "`";
    if (!m_path.empty())
        m_description += " - path: " + m_path;
}

} // namespace tolvi
