#pragma once

#include "platform/ApplicationDirectory.h"

#include <QSet>

namespace tolvi::test {

class FakeApplicationDirectory final : public ApplicationDirectory
{
public:
    QSet<QString> installed;
    std::optional<Entry> wmClassMatch;

    bool isInstalled(const QString &desktopId) const override
    {
        return installed.contains(desktopId);
    }
    std::optional<Entry> lookupByWmClass(const QString &, const QString &) const override
    {
        return wmClassMatch;
    }
};

} // namespace tolvi::test
