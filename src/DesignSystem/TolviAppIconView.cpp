/*
 * Shows an application's icon, looked up by id through a process-wide cache. Showing the view, or
 * changing its id while it is visible, calls startLookup. That call answers from the cache at
 * once, or runs the source's lookup on the global thread pool. A found result is stored in the
 * cache and queued back to the GUI thread, where it is applied only if the view still exists and
 * still has that id. setIcon then repaints and emits iconChanged.
 */
#include "DesignSystem/TolviAppIconView.h"

#include "platform/ApplicationIconSource.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

namespace tolvi {

AppIconCache &AppIconCache::shared()
{
    static AppIconCache cache;
    return cache;
}

std::optional<QImage> AppIconCache::find(const QString &bundleID) const
{
    // Every access holds the mutex, since pool threads insert while the GUI thread reads.
    QMutexLocker locker(&m_mutex);
    const auto it = m_icons.constFind(bundleID);
    if (it == m_icons.constEnd())
        return std::nullopt;
    return it.value();
}

void AppIconCache::insert(const QString &bundleID, const QImage &icon)
{
    QMutexLocker locker(&m_mutex);
    m_icons.insert(bundleID, icon);
}

TolviAppIconView::TolviAppIconView(std::optional<QString> bundleID, qreal size, QWidget *parent)
    : TolviAppIconView(std::move(bundleID), size, ApplicationIconSource::system(),
                       AppIconCache::shared(), parent)
{
}

TolviAppIconView::TolviAppIconView(std::optional<QString> bundleID, qreal size,
                                   ApplicationIconSource &source, AppIconCache &cache,
                                   QWidget *parent)
    : QWidget(parent)
    , m_bundleID(std::move(bundleID))
    , m_size(size)
    , m_source(source)
    , m_cache(cache)
{
    // Rounded up so a fractional size such as 31.5 still gets a whole 32 px square; paintEvent
    // draws the exact size centred in it.
    const int edge = int(std::ceil(size));
    setFixedSize(edge, edge);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize TolviAppIconView::sizeHint() const
{
    const int edge = int(std::ceil(m_size));
    return {edge, edge};
}

void TolviAppIconView::setBundleID(std::optional<QString> bundleID)
{
    if (bundleID == m_bundleID)
        return;
    m_bundleID = std::move(bundleID);
    // A hidden view does not look up here; its next showEvent starts the lookup.
    if (isVisible())
        startLookup();
}

void TolviAppIconView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startLookup();
}

void TolviAppIconView::startLookup()
{
    if (!m_bundleID) {
        // No id empties the square at once, with no lookup.
        setIcon(QImage());
        return;
    }
    const QString id = *m_bundleID;
    if (const auto cached = m_cache.find(id)) {
        setIcon(*cached);
        return;
    }
    // The lookup reads desktop entries and image files, so it runs on the thread pool. Its
    // result goes to the cache in any case, but reaches this view only while the view still
    // exists and still shows the same id: a slow answer for an old id must not replace the
    // icon of the new one.
    QPointer<TolviAppIconView> self(this);
    auto deliver = [self, id](const std::optional<QImage> &icon) {
        if (self && self->m_bundleID == id)
            self->setIcon(icon ? *icon : QImage());
    };
    ApplicationIconSource *source = &m_source;
    AppIconCache *cache = &m_cache;
    QThreadPool::globalInstance()->start([source, cache, id, deliver = std::move(deliver)] {
        std::optional<QImage> icon = source->iconForApplication(id);
        // A null image counts as not found: it is neither cached nor shown.
        if (icon && !icon->isNull())
            cache->insert(id, *icon);
        else
            icon.reset();
        // Queued on the application object, so deliver and setIcon run on the GUI thread and not
        // on the pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [deliver, icon] { deliver(icon); }, Qt::QueuedConnection);
    });
}

void TolviAppIconView::setIcon(const QImage &icon)
{
    // Clearing an already empty square emits nothing; any other image, even the same one, repaints
    // and emits.
    if (icon.isNull() && m_icon.isNull())
        return;
    m_icon = icon;
    update();
    emit iconChanged();
}

void TolviAppIconView::paintEvent(QPaintEvent *)
{
    if (m_icon.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(QPointF(0, 0), QSizeF(m_size, m_size));
    // Moves the size-by-size square to the widget's centre: with a 32 px edge and a size of 31.5,
    // it starts at 0.25.
    painter.drawImage(square.translated(QRectF(rect()).center() - square.center()), m_icon);
}

} // namespace tolvi
