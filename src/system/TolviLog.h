#pragma once

#include "logbook/Logbook.h"

namespace tolvi {

// The program's own log categories.
namespace LogCategories {
inline const LogCategory appLifecycle{QStringLiteral("appLifecycle")};
inline const LogCategory retention{QStringLiteral("retention")};
inline const LogCategory clipboardStorage{QStringLiteral("clipboardStorage")};
inline const LogCategory menuBar{QStringLiteral("menuBar")};
inline const LogCategory shortcuts{QStringLiteral("shortcuts")};
} // namespace LogCategories

// How the program logs: one function per level, all into the shared logbook. Pass the
// message as a lambda when building it costs anything; it runs only if the call is kept.
// The service is the calling type's name.
namespace TolviLog {

template <typename Message>
void debug(Message &&message, const QString &service, const LogCategory &category)
{
    Logbook::shared().debug(std::forward<Message>(message), service, category);
}
template <typename Message>
void info(Message &&message, const QString &service, const LogCategory &category)
{
    Logbook::shared().info(std::forward<Message>(message), service, category);
}
template <typename Message>
void warning(Message &&message, const QString &service, const LogCategory &category)
{
    Logbook::shared().warning(std::forward<Message>(message), service, category);
}
template <typename Message>
void error(Message &&message, const QString &service, const LogCategory &category)
{
    Logbook::shared().error(std::forward<Message>(message), service, category);
}

} // namespace TolviLog
} // namespace tolvi
