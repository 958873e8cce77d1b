#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

namespace tolvi {

class AppIconCache;
class ApplicationIconSource;

// The icons of the applications a list or menu names, for views that may name thousands:
// each icon is looked up once, off the GUI thread, the first time it is asked for (that is
// when its row is painted), and announced when it arrives. Lives on the GUI thread.
class ApplicationIcons : public QObject
{
    Q_OBJECT
public:
    ApplicationIcons(ApplicationIconSource &source, AppIconCache &cache, QObject *parent = nullptr);

    // The icon of the application, when known; otherwise null, and its lookup is started
    // unless it ran already (an application without an icon stays null).
    QImage icon(const QString &desktopId);

signals:
    void iconFound(const QString &desktopId);

private:
    void found(const QString &desktopId, const QImage &icon);

    ApplicationIconSource &m_source;
    AppIconCache &m_cache;
    QHash<QString, QImage> m_icons;
    QSet<QString> m_requested;
};

} // namespace tolvi
