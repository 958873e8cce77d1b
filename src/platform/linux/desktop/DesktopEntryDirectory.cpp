#include "platform/linux/desktop/DesktopEntryDirectory.h"

#include "platform/linux/desktop/DesktopEntryFile.h"

namespace tolvi {

namespace {

ApplicationDirectory::Entry entryOf(const DesktopEntryFile::Fields &fields)
{
    return {fields.desktopId, fields.localizedName,
            fields.categories.contains(QLatin1String("TerminalEmulator"))};
}

bool sameText(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

quint64 DesktopEntryDirectory::generation() const
{
    return DesktopEntryFile::generation();
}

bool DesktopEntryDirectory::isInstalled(const QString &desktopId) const
{
    return DesktopEntryFile::find(desktopId).has_value();
}

std::optional<ApplicationDirectory::Entry>
DesktopEntryDirectory::entry(const QString &desktopId) const
{
    const std::optional<DesktopEntryFile::Fields> fields = DesktopEntryFile::find(desktopId);
    if (!fields)
        return std::nullopt;
    return entryOf(*fields);
}

std::vector<ApplicationDirectory::Entry> DesktopEntryDirectory::listedApplications() const
{
    std::vector<Entry> entries;
    for (const DesktopEntryFile::Fields &fields : DesktopEntryFile::all()) {
        // Hidden entries never reach here (the index drops them); NoDisplay ones are
        // installed but not for menus: the handlers and helpers a user does not start.
        if (!fields.noDisplay)
            entries.push_back(entryOf(fields));
    }
    return entries;
}

std::optional<ApplicationDirectory::Entry>
DesktopEntryDirectory::lookupByWmClass(const QString &instanceName, const QString &className) const
{
    // By StartupWMClass first, then by the id or its last dotted part; among entries that
    // match alike, one meant for menus wins over a NoDisplay helper entry.
    enum Rank { none, fileNameHidden, fileName, wmClassHidden, wmClass };
    Rank best = none;
    std::optional<Entry> found;
    for (const DesktopEntryFile::Fields &fields : DesktopEntryFile::all()) {
        const QString basename = fields.desktopId.section(u'.', -1);
        Rank rank = none;
        if (sameText(fields.startupWmClass, className) ||
            sameText(fields.startupWmClass, instanceName))
            rank = fields.noDisplay ? wmClassHidden : wmClass;
        else if (sameText(className, fields.desktopId) || sameText(className, basename) ||
                 sameText(instanceName, fields.desktopId) || sameText(instanceName, basename))
            rank = fields.noDisplay ? fileNameHidden : fileName;
        // Ties go to the smaller id, so the answer does not depend on the index's order.
        if (rank > best || (rank == best && rank != none && fields.desktopId < found->desktopId)) {
            best = rank;
            found = entryOf(fields);
        }
    }
    return found;
}

} // namespace tolvi
