#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace tolvi {

class PasteboardReading;

// Whether a copy asks not to be recorded, and whether an application is excluded.
class PrivacyPolicy
{
public:
    // The published markers of concealed and auto-generated copies. The X11 adapter
    // presents a password manager's x-kde-passwordManagerHint target as the concealed type.
    static const QSet<QString> &markerTypes();

    bool isConcealed(const PasteboardReading &pasteboard) const;
    // Exact, case-sensitive; an unknown application is never excluded.
    bool isExcluded(const std::optional<QString> &bundleID, const QSet<QString> &excluded) const;
};

} // namespace tolvi
