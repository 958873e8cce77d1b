/*
 * Writes, checks and removes the program's XDG autostart entry: a minimal desktop file under the
 * user's config folder whose Exec line starts this executable. execArgument() applies the Exec
 * quoting rules first and the string-value escapes last, since readers undo the escapes before
 * parsing Exec. execLine() uses it for the path alone, or for a /bin/sh wrapper when the path has
 * '%'. status() looks only at the file's presence and its Hidden key.
 */
#include "platform/linux/desktop/XdgAutostartEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tolvi {

namespace {

// Characters that make the desktop read an Exec argument differently unless it is quoted.
constexpr QStringView execReservedCharacters = u" \t\n\r\"'\\><~|&;$*?#()`";
// Characters that must carry a backslash inside a quoted Exec argument.
constexpr QStringView execQuotedEscapes = u"\"`$\\";

// The escapes of desktop-entry string values, which readers undo before they parse Exec.
QString escapeStringValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size() + 8);
    // Only backslash, newline, tab and carriage return are escaped. A backslash that execArgument
    // added for quoting is doubled again here, so a reader's two passes restore it.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            escaped += QLatin1String("\\\\");
            break;
        case u'\n':
            escaped += QLatin1String("\\n");
            break;
        case u'\t':
            escaped += QLatin1String("\\t");
            break;
        case u'\r':
            escaped += QLatin1String("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool isHidden(const QString &entryPath)
{
    QFile file(entryPath);
    // An unreadable file counts as not hidden, so status() then reports the entry enabled.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header ends the main group, so a Hidden key under a [Desktop Action
            // ...] group is ignored.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        // The first Hidden key decides. "Hidden = true" matches after trimming, while
        // "Hidden=True" does not and still ends the scan.
        if (line.left(equals).trimmed() == QLatin1String("Hidden"))
            return line.mid(equals + 1).trimmed() == QLatin1String("true");
    }
    return false;
}

} // namespace

XdgAutostartEntry::XdgAutostartEntry(QString entryPath, QString executablePath)
    : m_entryPath(std::move(entryPath)), m_executablePath(std::move(executablePath))
{
}

XdgAutostartEntry XdgAutostartEntry::forApplication()
{
    const QString configHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The file name is fixed, so registering twice overwrites the one entry rather than adding
    // another.
    return XdgAutostartEntry(configHome + QStringLiteral("/autostart/tolvi.desktop"),
                             QCoreApplication::applicationFilePath());
}

QString XdgAutostartEntry::execArgument(const QString &argument)
{
    // An empty argument is quoted so it is written as "" and stays an argument instead of
    // vanishing.
    const bool needsQuotes =
        argument.isEmpty() || std::any_of(argument.begin(), argument.end(), [](QChar c) {
            return execReservedCharacters.contains(c);
        });
    QString quoted;
    if (needsQuotes) {
        quoted += u'"';
        for (const QChar c : argument) {
            // For example, /opt/my app/run is written as "/opt/my app/run", and a '$' inside
            // quotes gains a backslash.
            if (execQuotedEscapes.contains(c))
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    } else {
        quoted = argument;
    }
    // '%' starts a field code in Exec, so it is doubled whether quoted or not; for example, 50%off
    // becomes 50%%off.
    quoted.replace(u'%', QLatin1String("%%"));
    return escapeStringValue(quoted);
}

QString XdgAutostartEntry::execLine() const
{
    if (!m_executablePath.contains(u'%'))
        return execArgument(m_executablePath);
    // Launchers built on GLib test the Exec line's program as a file before they turn "%%"
    // back into "%", and drop the entry when that file does not exist. A path with '%' is
    // therefore handed to the shell as an argument, which runs it unchanged.
    const QStringList arguments{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                QStringLiteral("exec \"$0\""), m_executablePath};
    // The script contains quotes and '$', so it is written quoted with those characters
    // backslashed. The path is passed as the script's $0.
    QStringList written;
    for (const QString &argument : arguments)
        written.append(execArgument(argument));
    return written.join(u' ');
}

QByteArray XdgAutostartEntry::entryContents() const
{
    // No Hidden key is written, so status() reads a freshly written entry as enabled.
    const QString contents = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Tolvi\n"
                                            "Exec=%1\n")
                                 .arg(execLine());
    return contents.toUtf8();
}

LoginItemService::Status XdgAutostartEntry::status() const
{
    // By the XDG rules a Hidden entry counts as deleted, so it reads as not registered.
    if (!QFileInfo::exists(m_entryPath) || isHidden(m_entryPath))
        return Status::notRegistered;
    return Status::enabled;
}

void XdgAutostartEntry::registerSelf()
{
    const QString folder = QFileInfo(m_entryPath).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a real failure throws.
    if (!QDir().mkpath(folder))
        throw LoginItemError(
            QStringLiteral("Could not create the autostart folder %1").arg(folder).toStdString());
    QSaveFile file(m_entryPath);
    // QSaveFile writes a temporary file and replaces the entry only on commit, so a failed write
    // leaves any earlier entry in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(entryContents()) < 0 || !file.commit()) {
        throw LoginItemError(QStringLiteral("Could not write the autostart entry %1: %2")
                                 .arg(m_entryPath, file.errorString())
                                 .toStdString());
    }
}

void XdgAutostartEntry::unregisterSelf()
{
    QFile file(m_entryPath);
    // A failed remove is an error only while the file still exists, so unregistering an absent
    // entry does nothing.
    if (!file.remove() && QFileInfo::exists(m_entryPath)) {
        throw LoginItemError(QStringLiteral("Could not remove the autostart entry %1: %2")
                                 .arg(m_entryPath, file.errorString())
                                 .toStdString());
    }
}

} // namespace tolvi
