#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace tolvi {

// Finds the icon of an installed application by its desktop-entry id. Lookups read files
// and may be slow, so callers run them off the GUI thread; implementations must be safe to
// call from any thread.
class ApplicationIconSource
{
public:
    virtual ~ApplicationIconSource() = default;
    // None when no application has that id or it has no readable icon.
    virtual std::optional<QImage> iconForApplication(const QString &desktopId) const = 0;

    // Desktop entries in the XDG application folders and icons from the icon themes.
    static ApplicationIconSource &system();
};

} // namespace tolvi
