#pragma once

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tolvi {

// xdotool with `arguments` on the test display; its standard output, trimmed.
inline QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The visible windows whose title is exactly `title`.
inline QStringList visibleWindows(const QString &title)
{
    return xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"})
        .split(u'\n', Qt::SkipEmptyParts);
}

// A position and size from the output of `xdotool getwindowgeometry --shell`.
inline QRect geometryFromShellOutput(const QString &shell)
{
    auto value = [&](const char *key) {
        return QRegularExpression(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(key)))
            .match(shell)
            .captured(1)
            .toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

// The window's position and size, as xdotool reports them.
inline QRect windowGeometry(const QString &window)
{
    return geometryFromShellOutput(xdotool({"getwindowgeometry", "--shell", window}));
}

} // namespace tolvi
