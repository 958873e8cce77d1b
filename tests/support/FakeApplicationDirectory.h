/*
 * An in-memory ApplicationDirectory whose answers come from public fields a test fills: installed
 * ids, their display names, ids kept out of menus, and one fixed WM_CLASS answer. It also counts
 * entry() calls, so a test can see how often entries were looked up.
 */
#pragma once

#include "platform/ApplicationDirectory.h"

#include <QHash>
#include <QSet>

namespace tolvi::test {

class FakeApplicationDirectory final : public ApplicationDirectory
{
public:
    QSet<QString> installed;
    // Display names of installed applications; an installed id without one has an empty name.
    QHash<QString, QString> names;
    std::optional<Entry> wmClassMatch;
    // Mutable so the const entry() can count every call, including calls for ids that are not
    // installed.
    mutable int entryLookups = 0;

    bool isInstalled(const QString &desktopId) const override
    {
        return installed.contains(desktopId);
    }
    std::optional<Entry> entry(const QString &desktopId) const override
    {
        ++entryLookups;
        if (!installed.contains(desktopId))
            return std::nullopt;
        return Entry{desktopId, names.value(desktopId)};
    }
    // Installed, but not for menus.
    QSet<QString> notListed;
    std::vector<Entry> listedApplications() const override
    {
        std::vector<Entry> entries;
        // QSet iteration order is unspecified, so the order of the list is too.
        for (const QString &id : installed)
            if (!notListed.contains(id))
                entries.push_back(Entry{id, names.value(id)});
        return entries;
    }
    std::optional<Entry> lookupByWmClass(const QString &, const QString &) const override
    {
        // Both arguments are ignored; every query gets the same preset answer.
        return wmClassMatch;
    }
};

} // namespace tolvi::test
