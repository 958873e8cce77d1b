#pragma once

#include <QString>
#include <QStringList>

namespace tolvi::DesktopEntryFile {

// The fields of a desktop entry's [Desktop Entry] group that the program reads.
struct Fields
{
    QString name;
    QString localizedName; // Name[<locale>], else Name
    QString startupWmClass;
    QString icon;
    QStringList categories;
};

// The entry file of a desktop-entry id in the XDG application folders; empty when none.
QString locate(const QString &desktopId);
Fields read(const QString &path);

} // namespace tolvi::DesktopEntryFile
