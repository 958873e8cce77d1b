/*
 * Maps each log level to the symbol that starts its printed line and to its lower-case name, and
 * turns a stored integer back into a level, rejecting any value outside the four levels.
 */
#include "logbook/LogLevel.h"

namespace tolvi {

const LogCategory LogCategory::general{QStringLiteral("general")};

QString logLevelPrefix(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QStringLiteral("\U0001F50D");
    case LogLevel::info:
        return QStringLiteral("\u2139\uFE0F");
    case LogLevel::warning:
        return QStringLiteral("\u26A0\uFE0F");
    case LogLevel::error:
        return QStringLiteral("\u274C");
    }
    // Reached only for a value outside the enumeration, such as one cast from an unchecked
    // integer; the prefix is then empty.
    return {};
}

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QStringLiteral("debug");
    case LogLevel::info:
        return QStringLiteral("info");
    case LogLevel::warning:
        return QStringLiteral("warning");
    case LogLevel::error:
        return QStringLiteral("error");
    }
    return {};
}

std::optional<LogLevel> logLevelFromRawValue(qint64 rawValue)
{
    // Only 0 to 3 are levels; a stored 7 or -1 gives no level, and the caller picks its own
    // default.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<LogLevel>(rawValue);
}

} // namespace tolvi
