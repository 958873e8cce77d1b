/*
 * Passes each link to QDesktopServices unchanged; success is whatever Qt reports, and one shared
 * instance serves the process.
 */
#include "platform/linux/desktop/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace tolvi {

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

DesktopUrlOpener &DesktopUrlOpener::shared()
{
    static DesktopUrlOpener opener;
    return opener;
}

} // namespace tolvi
