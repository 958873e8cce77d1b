#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace tolvi {

// The support message that the General pane's "Contact" button hands to the user's mail
// application: a report template for the user to fill in, followed by a diagnostics text.
namespace SupportMail {

inline const QString subject = QStringLiteral("Tolvi Bug Report");
inline const QString noRecentLogsLine =
    QStringLiteral("- No recent warnings/errors captured in this app session");
// How many of the logbook's newest warnings and errors the report carries.
inline constexpr int recentLogLimit = 30;
// Mail applications receive the mailto: link as one command-line argument, which Linux
// limits to 128 KiB; the link is kept below this many bytes.
inline constexpr int maxUrlLength = 120 * 1024;

// The fixed template: 23 lines, each ended by a line feed.
QString reportTemplate();

// What the diagnostics describe. Empty version or build texts read "Unknown".
struct Diagnostics
{
    QDateTime timestamp;
    QString version;
    QString build;
    QString operatingSystem; // the distribution's name, e.g. "Debian GNU/Linux 12 (bookworm)"
    qint64 maxHistoryCount = 0;
    qint64 maxHistoryAgeDays = 0;
    QStringList recentLogLines; // oldest first
};

// The diagnostics text: lines joined by line feeds, none after the last.
QString diagnosticsReport(const Diagnostics &diagnostics);

// The link that opens a new message to `address` with the subject and the body. Everything
// but the URL's unreserved characters is percent-encoded, so the mail application receives
// the texts exactly. When the link would be too long, the oldest log lines are left out
// (and a line says how many), so the newest ones still reach the mail application.
QUrl composeUrl(const QString &address, const Diagnostics &diagnostics);
QUrl mailtoUrl(const QString &address, const QString &subject, const QString &body);

// The name of the running system for the diagnostics: os-release's PRETTY_NAME, else
// "Linux".
QString operatingSystemName();

} // namespace SupportMail
} // namespace tolvi
