#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>

namespace tolvi {

class AppIconCache;
class ApplicationIconSource;
class ApplicationIcons;
class TolviThemeManager;

// The excluded applications as rows: each one's id, display name, whether it is a default
// exclusion, and whether its switch is on. Icons are looked up off the GUI thread the first
// time a row asks for one, that is when the row is painted, so a list of a hundred thousand
// ids costs only the rows on screen.
class ExcludedAppsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Entry
    {
        QString bundleID;
        QString name;
        bool isDefault = false;
        bool isOn = true;
        bool operator==(const Entry &) const = default;
    };
    enum Role {
        BundleIDRole = Qt::UserRole + 1,
        IsDefaultRole,
    };
    // Called when the user flips a row's switch, with the row's id and the new position.
    using Toggle = std::function<void(const QString &bundleID, bool on)>;

    ExcludedAppsModel(ApplicationIconSource &icons, AppIconCache &iconCache, Toggle toggle,
                      QObject *parent = nullptr);

    // The rows, in order. Unchanged ids keep the view as it is; only switch positions that
    // moved are announced.
    void setEntries(QList<Entry> entries);
    const QList<Entry> &entries() const { return m_entries; }
    // The row of the id, or -1.
    int rowOf(const QString &bundleID) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void iconFound(const QString &bundleID);

    ApplicationIcons *m_icons;
    Toggle m_toggle;
    QList<Entry> m_entries;
    mutable QHash<QString, int> m_rows; // made when first asked: most lists never need it
    // Where each icon still on its way was asked for: usually its row when it arrives, so a
    // long list need not build m_rows for it.
    mutable QHash<QString, int> m_askedAt;
};

// Draws one excluded application as the settings draw a row: a divider inset 12 px, then the
// icon (16 px), the name in the body font, and a switch at the trailing end. A click on the
// switch, or Space on the current row, flips it through the model.
class ExcludedAppDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 37; // the divider and a 36 px row
    static constexpr QSize switchSize{36, 20};

    explicit ExcludedAppDelegate(TolviThemeManager &manager, QObject *parent = nullptr);

    // Where a row's switch is drawn, for a row in `rowRect`.
    static QRect switchRect(const QRect &rowRect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    TolviThemeManager &m_manager;
};

// The excluded applications inside the Privacy box: as tall as all its rows, without a
// scroll bar of its own (the General pane scrolls), and painting only the rows in view.
class ExcludedAppsList : public QListView
{
    Q_OBJECT
public:
    ExcludedAppsList(ExcludedAppsModel &model, TolviThemeManager &manager,
                     QWidget *parent = nullptr);

    // Where the switch of the id's row is, in the viewport's coordinates; null when the id
    // is not listed.
    QRect switchRect(const QString &bundleID) const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void fitHeight();

    ExcludedAppsModel &m_model;
};

} // namespace tolvi
