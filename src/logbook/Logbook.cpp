/*
 * Filters each log call by three settings read fresh from the defaults store under the logbook's
 * key prefix. A call that passes is formatted and handed to the line sink, then kept in a bounded
 * in-memory list that recentLogs filters and formats again. Every setter writes its setting and
 * then posts settingsChangedNotification. Only the list of kept entries is guarded by the
 * logbook's mutex; the settings live in the defaults store.
 */
#include "logbook/Logbook.h"

#include "logbook/MediumTimeFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationBus.h"

#include <QJsonArray>

#include <cstdio>

namespace tolvi {

const QString Logbook::settingsChangedNotification = QStringLiteral("Logbook.settingsChanged");

namespace {

void printToStandardOutput(const QString &line)
{
    // The line break is added here because the sink receives lines without one.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Standard output is often a pipe; a line should reach the reader when it is logged.
    std::fflush(stdout);
}

} // namespace

QString formatLogLine(LogLevel level, const QString &timeText, const QString &service,
                      const LogCategory &category, const QString &message)
{
    // For example, a warning from service "db" in the general category with message "disk full"
    // gives the warning symbol, then " [3:04:05 PM] [db] [general] disk full".
    return logLevelPrefix(level) + QStringLiteral(" [") + timeText + QStringLiteral("] [") +
           service + QStringLiteral("] [") + category.rawValue + QStringLiteral("] ") + message;
}

// An empty sink falls back to printing each line on standard output.
Logbook::Logbook(DefaultsStore &defaults, QString subsystem, int maxRecentEntries,
                 NotificationBus &notifications, LineSink sink)
    : m_defaults(defaults)
    , m_keyPrefix(std::move(subsystem))
    , m_maxRecentEntries(maxRecentEntries)
    , m_notifications(notifications)
    , m_sink(sink ? std::move(sink) : LineSink(printToStandardOutput))
{
}

Logbook &Logbook::shared()
{
    // Built on first use, reading the standard defaults under the "Logbook" prefix and keeping the
    // last 500 entries.
    static Logbook logbook(DefaultsStore::standard(), sharedKeyPrefix, 500,
                           NotificationBus::defaultCenter());
    return logbook;
}

bool Logbook::isEnabled() const
{
    const QString key = m_keyPrefix + enabledKeySuffix;
    return m_defaults.boolValue(key);
}

void Logbook::setEnabled(bool enabled)
{
    m_defaults.setBool(m_keyPrefix + enabledKeySuffix, enabled);
    postSettingsChanged();
}

LogLevel Logbook::minimumLevel() const
{
    const auto raw = m_defaults.integerIfInteger(m_keyPrefix + minimumLevelKeySuffix);
    // Without a stored integer, or with one outside 0 to 3, the minimum is warning, so debug and
    // info calls are dropped until a level is set.
    if (!raw)
        return LogLevel::warning;
    return logLevelFromRawValue(*raw).value_or(LogLevel::warning);
}

void Logbook::setMinimumLevel(LogLevel level)
{
    m_defaults.setInteger(m_keyPrefix + minimumLevelKeySuffix, int(level));
    postSettingsChanged();
}

QSet<QString> Logbook::disabledCategories() const
{
    const auto list = m_defaults.stringArray(m_keyPrefix + disabledCategoriesKeySuffix);
    if (!list)
        return {};
    // A missing array means that no category is disabled.
    return QSet<QString>(list->cbegin(), list->cend());
}

void Logbook::writeDisabledCategories(const QSet<QString> &categories)
{
    m_defaults.setStringArray(m_keyPrefix + disabledCategoriesKeySuffix,
                              QStringList(categories.cbegin(), categories.cend()));
    postSettingsChanged();
}

bool Logbook::isCategoryEnabled(const LogCategory &category) const
{
    return !disabledCategories().contains(category.rawValue);
}

void Logbook::disable(const LogCategory &category)
{
    // Disabling a category that is already disabled rewrites the same set and still posts the
    // notification.
    QSet<QString> categories = disabledCategories();
    categories.insert(category.rawValue);
    writeDisabledCategories(categories);
}

void Logbook::enable(const LogCategory &category)
{
    QSet<QString> categories = disabledCategories();
    categories.remove(category.rawValue);
    writeDisabledCategories(categories);
}

void Logbook::enableAllCategories()
{
    // Writes an empty array instead of removing the key; disabledCategories then returns an empty
    // set.
    writeDisabledCategories({});
}

void Logbook::postSettingsChanged()
{
    m_notifications.post(settingsChangedNotification);
}

bool Logbook::willLog(LogLevel level, const LogCategory &category) const
{
    // The category check comes last because it reads the stored array and builds a set from it.
    if (!isEnabled())
        return false;
    if (level < minimumLevel())
        return false;
    return isCategoryEnabled(category);
}

void Logbook::record(LogLevel level, const QString &service, const LogCategory &category,
                     QString message)
{
    // Cut to 16384 UTF-16 code units plus an ellipsis; both the sink and the kept entry receive
    // the cut message.
    if (message.size() > maxMessageLength)
        message = message.left(maxMessageLength) + QStringLiteral("\u2026");
    // One UTC time serves both uses: the printed line shows it as local medium time, and the kept
    // entry stores it for the ISO form in recentLogs.
    const QDateTime timestamp = QDateTime::currentDateTimeUtc();
    m_sink(formatLogLine(level, MediumTimeFormatter::shared().format(timestamp), service, category,
                         message));

    // The sink has already run outside the lock, so only the deque is guarded here.
    std::lock_guard lock(m_stateMutex);
    m_recentEntries.push_back(Entry{timestamp, level, service, category, std::move(message)});
    // A negative maximum counts as zero, so nothing is kept. With 500, the 501st entry pushes out
    // the oldest one.
    while (m_recentEntries.size() > size_t(std::max(m_maxRecentEntries, 0)))
        m_recentEntries.pop_front();
}

QStringList Logbook::recentLogs(LogLevel minimumLevel,
                                const std::optional<QSet<LogCategory>> &categories,
                                const std::optional<QString> &service,
                                const std::optional<QString> &search, int limit) const
{
    std::lock_guard lock(m_stateMutex);
    // A zero or negative limit returns nothing without scanning the entries.
    if (limit <= 0)
        return {};
    std::vector<const Entry *> matching;
    for (const Entry &entry : m_recentEntries) {
        if (entry.level < minimumLevel)
            continue;
        // A categories set that is given but empty matches nothing, unlike categories not given at
        // all.
        if (categories && !categories->contains(entry.category))
            continue;
        if (service && entry.service != *service)
            continue;
        if (search && !entry.message.contains(*search, Qt::CaseInsensitive))
            continue;
        matching.push_back(&entry);
    }
    // Keeps the newest `limit` matches: with 8 matches and a limit of 3, the lines come from
    // indices 5, 6 and 7, still oldest first.
    const size_t first = matching.size() > size_t(limit) ? matching.size() - size_t(limit) : 0;
    QStringList lines;
    for (size_t i = first; i < matching.size(); ++i) {
        const Entry &entry = *matching[i];
        // Kept lines carry an ISO UTC time with milliseconds, not the locale's medium time that
        // the printed line shows.
        lines.append(formatLogLine(entry.level, entry.timestamp.toUTC().toString(Qt::ISODateWithMs),
                                   entry.service, entry.category, entry.message));
    }
    return lines;
}

} // namespace tolvi
