/*
 * Both lookups go through the shared GIO module; when it cannot be loaded, no handler is found and
 * every open fails.
 */
#include "platform/linux/desktop/DefaultHandlerUrlOpener.h"

#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/desktopgio/DesktopGio.h"

namespace tolvi {

QString DefaultHandlerUrlOpener::defaultHandler(const QString &scheme)
{
    const DesktopGio *gio = LoadableModule<DesktopGio>::standard().get();
    return gio ? gio->defaultHandler(scheme) : QString();
}

bool DefaultHandlerUrlOpener::open(const QUrl &url)
{
    // A link that is invalid or has no scheme has no handler to look up, so it fails before GIO is
    // asked.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const DesktopGio *gio = LoadableModule<DesktopGio>::standard().get();
    return gio && gio->openWithDefaultHandler(url);
}

DefaultHandlerUrlOpener &DefaultHandlerUrlOpener::shared()
{
    static DefaultHandlerUrlOpener opener;
    return opener;
}

} // namespace tolvi
