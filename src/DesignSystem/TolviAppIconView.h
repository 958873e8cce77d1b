#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QWidget>

#include <optional>

namespace tolvi {

class ApplicationIconSource;

// Icons found so far, by desktop-entry id, for the life of the process. Only found icons
// are kept; an id with no application leaves no entry, so it is looked up again next time.
// Safe to use from any thread.
class AppIconCache
{
public:
    static AppIconCache &shared();

    std::optional<QImage> find(const QString &bundleID) const;
    void insert(const QString &bundleID, const QImage &icon);

private:
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_icons;
};

// A square that shows the icon of an installed application, given its desktop-entry id
// (what the rest of the program calls the bundle identifier). The icon is looked up off the
// GUI thread when the view is shown or its id changes; until then the square stays empty but
// keeps its place. A later id keeps the previous icon on screen until its own lookup ends.
class TolviAppIconView : public QWidget
{
    Q_OBJECT
public:
    TolviAppIconView(std::optional<QString> bundleID, qreal size, QWidget *parent = nullptr);
    TolviAppIconView(std::optional<QString> bundleID, qreal size, ApplicationIconSource &source,
                     AppIconCache &cache, QWidget *parent = nullptr);

    const std::optional<QString> &bundleID() const { return m_bundleID; }
    void setBundleID(std::optional<QString> bundleID);
    qreal iconSize() const { return m_size; }
    // The icon on screen; null while the square is empty.
    const QImage &icon() const { return m_icon; }

    QSize sizeHint() const override;

signals:
    void iconChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startLookup();
    void setIcon(const QImage &icon);

    std::optional<QString> m_bundleID;
    qreal m_size;
    ApplicationIconSource &m_source;
    AppIconCache &m_cache;
    QImage m_icon;
};

} // namespace tolvi
