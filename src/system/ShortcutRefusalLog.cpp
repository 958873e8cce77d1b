#include "system/ShortcutRefusalLog.h"

#include "chordkit/HotkeyRegistry.h"
#include "system/TolviLog.h"

#include <cstdio>

namespace tolvi::ShortcutRefusalLog {

void install(HotkeyRegistry &registry)
{
    registry.setRefusalReporter([](const QString &shortcutText) {
        const QString message =
            QStringLiteral("Could not register the shortcut %1: another program holds it")
                .arg(shortcutText);
        TolviLog::warning([&] { return message; }, QStringLiteral("HotkeyRegistry"),
                          LogCategories::shortcuts);
        // Standard output belongs to the logbook; the user reads this on standard error
        // whether or not the log is on.
        std::fprintf(stderr, "Tolvi: %s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
    });
}

} // namespace tolvi::ShortcutRefusalLog
