/*
 * Thin wrappers over the GIO module that give empty answers when it cannot be loaded: none, no
 * entries, or a count of 0.
 */
#include "platform/linux/desktop/DesktopEntryFile.h"

#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/desktopgio/DesktopGio.h"

namespace tolvi::DesktopEntryFile {

std::optional<Fields> find(const QString &desktopId)
{
    // An empty id, one with a slash or one starting with a dot is not a plain name, so it is
    // answered with none without asking GIO.
    if (desktopId.isEmpty() || desktopId.contains(u'/') || desktopId.startsWith(u'.'))
        return std::nullopt;
    const DesktopGio *gio = LoadableModule<DesktopGio>::standard().get();
    if (!gio)
        return std::nullopt;
    return gio->findEntry(desktopId + QLatin1String(".desktop"));
}

std::vector<Fields> all()
{
    const DesktopGio *gio = LoadableModule<DesktopGio>::standard().get();
    return gio ? gio->allEntries() : std::vector<Fields>{};
}

quint64 generation()
{
    const DesktopGio *gio = LoadableModule<DesktopGio>::standard().get();
    return gio ? gio->entryChanges() : 0;
}

} // namespace tolvi::DesktopEntryFile
