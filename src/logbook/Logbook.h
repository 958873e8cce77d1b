#pragma once

#include "logbook/LogLevel.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>

namespace tolvi {

class DefaultsStore;
class NotificationBus;

// Filters, prints and keeps the program's log calls. Off until "<prefix>.isEnabled" is set
// in the defaults; the three settings are read on every call, so an outside change takes
// effect at the next call. May be called from any thread.
class Logbook
{
public:
    struct Entry
    {
        QDateTime timestamp;
        LogLevel level;
        QString service;
        LogCategory category;
        QString message;
    };

    // Receives each printed line, without the line break.
    using LineSink = std::function<void(const QString &line)>;

    Logbook(DefaultsStore &defaults, QString subsystem, int maxRecentEntries,
            NotificationBus &notifications, LineSink sink = {});

    static Logbook &shared();
    static const QString settingsChangedNotification;

    // The preferences a log reads are its key prefix (the shared log's is "Logbook") followed
    // by one of these.
    static inline const QString sharedKeyPrefix = QStringLiteral("Logbook");
    static inline const QString enabledKeySuffix = QStringLiteral(".isEnabled");
    static inline const QString minimumLevelKeySuffix = QStringLiteral(".minimumLevel");
    static inline const QString disabledCategoriesKeySuffix = QStringLiteral(".disabledCategories");

    const QString &keyPrefix() const { return m_keyPrefix; }
    int maxRecentEntries() const { return m_maxRecentEntries; }

    bool isEnabled() const;
    void setEnabled(bool enabled);
    LogLevel minimumLevel() const;
    void setMinimumLevel(LogLevel level);
    bool isCategoryEnabled(const LogCategory &category) const;
    void disable(const LogCategory &category);
    void enable(const LogCategory &category);
    void enableAllCategories();

    bool willLog(LogLevel level, const LogCategory &category) const;

    // The message is a QString or a callable returning one; a callable runs only when the
    // call passes the filter.
    template <typename Message>
    void log(Message &&message, LogLevel level, const QString &service, const LogCategory &category)
    {
        if (!willLog(level, category))
            return;
        if constexpr (std::is_invocable_v<Message>)
            record(level, service, category, QString(message()));
        else
            record(level, service, category, QString(std::forward<Message>(message)));
    }
    template <typename Message>
    void debug(Message &&message, const QString &service, const LogCategory &category)
    {
        log(std::forward<Message>(message), LogLevel::debug, service, category);
    }
    template <typename Message>
    void info(Message &&message, const QString &service, const LogCategory &category)
    {
        log(std::forward<Message>(message), LogLevel::info, service, category);
    }
    template <typename Message>
    void warning(Message &&message, const QString &service, const LogCategory &category)
    {
        log(std::forward<Message>(message), LogLevel::warning, service, category);
    }
    template <typename Message>
    void error(Message &&message, const QString &service, const LogCategory &category)
    {
        log(std::forward<Message>(message), LogLevel::error, service, category);
    }

    // Kept entries as text, oldest first: at or above minimumLevel, in the given categories
    // (none given: all), from the given service, containing the search text in any case;
    // the last `limit` of those.
    QStringList recentLogs(LogLevel minimumLevel,
                           const std::optional<QSet<LogCategory>> &categories,
                           const std::optional<QString> &service,
                           const std::optional<QString> &search, int limit) const;

    // Longer messages are cut here and end in "…", so a report built from the logbook
    // can always be handed on.
    static constexpr int maxMessageLength = 16 * 1024;

private:
    void record(LogLevel level, const QString &service, const LogCategory &category,
                QString message);
    QSet<QString> disabledCategories() const;
    void writeDisabledCategories(const QSet<QString> &categories);
    void postSettingsChanged();

    DefaultsStore &m_defaults;
    const QString m_keyPrefix;
    const int m_maxRecentEntries;
    NotificationBus &m_notifications;
    LineSink m_sink;
    mutable std::mutex m_stateMutex;
    std::deque<Entry> m_recentEntries;
};

QString formatLogLine(LogLevel level, const QString &timeText, const QString &service,
                      const LogCategory &category, const QString &message);

} // namespace tolvi
