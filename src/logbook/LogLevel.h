/*
 * Declares the four log levels, ordered by severity, and the string-valued categories that tag
 * each log call. Categories compare and hash by their raw text only, so they can key a QSet or a
 * QHash.
 */
#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace tolvi {

// These numbers are what the defaults store holds for a minimum level and what
// logLevelFromRawValue accepts back, so reordering them changes what a stored setting means.
enum class LogLevel : int { debug = 0, info = 1, warning = 2, error = 3 };

inline constexpr std::array<LogLevel, 4> allLogLevels{LogLevel::debug, LogLevel::info,
                                                      LogLevel::warning, LogLevel::error};

QString logLevelPrefix(LogLevel level);
QString logLevelName(LogLevel level);
std::optional<LogLevel> logLevelFromRawValue(qint64 rawValue);

// Ordering by the underlying number makes debug the lowest and error the highest, which every
// minimum-level filter relies on.
inline bool operator<(LogLevel a, LogLevel b)
{
    return static_cast<int>(a) < static_cast<int>(b);
}

// A string-valued log category; users of the logbook declare their own.
struct LogCategory
{
    QString rawValue;

    LogCategory() = default;
    explicit LogCategory(QString raw) : rawValue(std::move(raw)) {}
    bool operator==(const LogCategory &other) const = default;

    static const LogCategory general;
};

// Hashes only the raw text, as operator== compares, so two categories made from the same string
// are one key.
inline size_t qHash(const LogCategory &category, size_t seed = 0)
{
    return qHash(category.rawValue, seed);
}

} // namespace tolvi
