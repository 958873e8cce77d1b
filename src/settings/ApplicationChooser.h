#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QLineEdit;
class QListView;
class QSortFilterProxyModel;

namespace tolvi {

class AppIconCache;
class ApplicationDirectory;
class ApplicationIconSource;
class ApplicationIcons;
class EmptyStateView;
class TolviModalFooter;
class TolviThemeManager;

// The installed applications as rows of an id and a name, in the order given; each row's
// icon comes from ApplicationIcons when it is first painted.
class ApplicationListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    struct Entry
    {
        QString desktopId;
        QString name;
        bool operator==(const Entry &) const = default;
    };
    enum Role {
        DesktopIdRole = Qt::UserRole + 1,
        // The name and the id, which the filter looks in.
        SearchTextRole,
    };

    explicit ApplicationListModel(ApplicationIcons &icons, QObject *parent = nullptr);

    void setEntries(QList<Entry> entries);
    const QList<Entry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    ApplicationIcons &m_icons;
    QList<Entry> m_entries;
    QHash<QString, int> m_rows;
};

// Picks one installed application, to exclude it: the applications of the desktop entries
// meant for menus, by name with their icons, narrowed as the user types in the filter
// field. The arrow keys move through the list from the filter field, Return or a double
// click chooses, Escape closes. A window of its own, not modal; it reads the entries off the
// GUI thread when it opens, so that thousands of them open as quickly as a few.
class ApplicationChooser : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize size{440, 500};

    ApplicationChooser(const ApplicationDirectory &applications, ApplicationIconSource &iconSource,
                       AppIconCache &iconCache, TolviThemeManager &manager,
                       QWidget *parent = nullptr);

    // For tests and pictures.
    QLineEdit *filterField() const { return m_filter; }
    QListView *list() const { return m_list; }
    TolviModalFooter *footer() const { return m_footer; }
    EmptyStateView *emptyState() const { return m_emptyState; }
    bool isLoaded() const { return m_loaded; }
    // The ids the filter leaves, in list order, and the one Return would choose.
    QStringList shownIds() const;
    QString currentId() const;

signals:
    // The user chose this application; the chooser closes.
    void chosen(const QString &desktopId);
    // The applications are listed.
    void loaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(const ApplicationDirectory &applications);
    void showEntries(QList<ApplicationListModel::Entry> entries);
    void applyFilter(const QString &text);
    void keepACurrentRow();
    void choose();

    ApplicationIcons *m_icons = nullptr;
    ApplicationListModel *m_model = nullptr;
    QSortFilterProxyModel *m_filtered = nullptr;
    QLineEdit *m_filter = nullptr;
    QListView *m_list = nullptr;
    EmptyStateView *m_emptyState = nullptr;
    TolviModalFooter *m_footer = nullptr;
    bool m_loaded = false;
};

} // namespace tolvi
