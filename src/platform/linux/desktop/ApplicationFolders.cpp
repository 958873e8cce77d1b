/*
 * Builds one text stamp from the modification times of the application folders, in the order
 * QStandardPaths lists them, so callers can compare two stamps as whole strings.
 */
#include "platform/linux/desktop/ApplicationFolders.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>

namespace tolvi::ApplicationFolders {

QString modificationStamp()
{
    QString stamp;
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QFileInfo info(folder);
        stamp += folder + QLatin1Char('=') +
                 QString::number(info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1) +
                 QLatin1Char('\n');
    }
    return stamp;
}

} // namespace tolvi::ApplicationFolders
