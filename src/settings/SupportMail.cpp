/*
 * Builds the support message's mailto link. reportTemplate gives the blank form, and
 * diagnosticsReport turns a Diagnostics value into labelled lines. mailtoUrl percent-encodes the
 * address, subject and body into one link. composeUrl joins these and shortens the log section
 * until the encoded link fits under maxUrlLength. operatingSystemName supplies the system name
 * that a caller puts into Diagnostics.
 */
#include "settings/SupportMail.h"

#include <QSysInfo>

namespace tolvi::SupportMail {

QString reportTemplate()
{
    return QStringLiteral("Please describe the issue:\n"
                          "\n"
                          "\n"
                          "Steps to reproduce:\n"
                          "\n"
                          "1. \n"
                          "\n"
                          "2. \n"
                          "\n"
                          "3. \n"
                          "\n"
                          "\n"
                          "Expected result:\n"
                          "\n"
                          "\n"
                          "Actual result:\n"
                          "\n"
                          "\n"
                          "Additional context (optional):\n"
                          "\n"
                          "\n"
                          "---\n"
                          "\n");
}

QString diagnosticsReport(const Diagnostics &d)
{
    // Only the version and build pass through this, so an empty operating system name is printed
    // empty after "Linux: ".
    const auto orUnknown = [](const QString &text) {
        return text.isEmpty() ? QStringLiteral("Unknown") : text;
    };
    QStringList lines{
        QStringLiteral("Tolvi Diagnostics"),
        QStringLiteral("Timestamp: ") + d.timestamp.toUTC().toString(Qt::ISODate),
        QStringLiteral("App Version: ") + orUnknown(d.version) + QStringLiteral(" (") +
            orUnknown(d.build) + QLatin1Char(')'),
        QStringLiteral("Linux: ") + d.operatingSystem,
        QString(),
        QStringLiteral("Settings"),
        QStringLiteral("- History limit: ") + QString::number(d.maxHistoryCount),
        QStringLiteral("- Retention (days): ") + QString::number(d.maxHistoryAgeDays),
        QString(),
        QStringLiteral("Recent Warnings/Errors"),
    };
    // With no captured lines the section still gets one line saying so, so the report never ends
    // on a bare heading.
    if (d.recentLogLines.isEmpty())
        lines << noRecentLogsLine;
    else
        lines << d.recentLogLines;
    return lines.join(QLatin1Char('\n'));
}

QUrl mailtoUrl(const QString &address, const QString &subject, const QString &body)
{
    // "@" is left readable in the address only; in the subject and body it is encoded like every
    // other reserved character.
    QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@");
    encoded += "?subject=" + QUrl::toPercentEncoding(subject);
    encoded += "&body=" + QUrl::toPercentEncoding(body);
    // The bytes are already fully encoded, so strict parsing takes them as they stand.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QUrl composeUrl(const QString &address, const Diagnostics &diagnostics)
{
    Diagnostics shown = diagnostics;
    const qsizetype total = diagnostics.recentLogLines.size();
    for (qsizetype dropped = 0;; ++dropped) {
        const QUrl url = mailtoUrl(address, subject, reportTemplate() + diagnosticsReport(shown));
        if (url.toEncoded().size() <= maxUrlLength || dropped >= total)
            return url;
        // The slice is taken from the untouched original each time, so the previous round's notice
        // is never carried along as a log line.
        shown.recentLogLines = diagnostics.recentLogLines.mid(dropped + 1);
        shown.recentLogLines.prepend(QStringLiteral("- %1 older lines left out").arg(dropped + 1));
    }
}

QString operatingSystemName()
{
    // Qt reads PRETTY_NAME from os-release for this.
    const QString pretty = QSysInfo::prettyProductName();
    return pretty.isEmpty() ? QStringLiteral("Linux") : pretty;
}

} // namespace tolvi::SupportMail
