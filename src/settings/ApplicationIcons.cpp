/*
 * Supplies application icons to views on the GUI thread. icon answers from its in-memory map
 * first, then from AppIconCache, and otherwise starts a lookup on the global thread pool.
 * m_requested means each id is looked up in the background at most once in the object's life. A
 * found icon is written to AppIconCache by the worker, then posted to found on the GUI thread,
 * which stores it and emits iconFound so views can repaint.
 */
#include "settings/ApplicationIcons.h"

#include "DesignSystem/TolviAppIconView.h"
#include "platform/ApplicationIconSource.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace tolvi {

ApplicationIcons::ApplicationIcons(ApplicationIconSource &source, AppIconCache &cache,
                                   QObject *parent)
    : QObject(parent), m_source(source), m_cache(cache)
{
}

QImage ApplicationIcons::icon(const QString &desktopId)
{
    if (const auto known = m_icons.constFind(desktopId); known != m_icons.constEnd())
        return *known;
    if (m_requested.contains(desktopId))
        return {};
    // Marked before the cache is checked, so a cache hit is not looked up again either.
    m_requested.insert(desktopId);
    if (const std::optional<QImage> cached = m_cache.find(desktopId)) {
        m_icons.insert(desktopId, *cached);
        return *cached;
    }
    // The lookup reads desktop entries and image files: on the thread pool, as the icon
    // views do. Its answer arrives only while this object exists.
    const QPointer<ApplicationIcons> self(this);
    ApplicationIconSource *source = &m_source;
    AppIconCache *cache = &m_cache;
    QThreadPool::globalInstance()->start([self, source, cache, desktopId] {
        const std::optional<QImage> icon = source->iconForApplication(desktopId);
        // A missing or null icon is never announced, and the id stays in m_requested.
        if (!icon || icon->isNull())
            return;
        cache->insert(desktopId, *icon);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, desktopId, image = *icon] {
                if (self)
                    self->found(desktopId, image);
            },
            Qt::QueuedConnection);
    });
    return {};
}

void ApplicationIcons::found(const QString &desktopId, const QImage &icon)
{
    m_icons.insert(desktopId, icon);
    emit iconFound(desktopId);
}

} // namespace tolvi
