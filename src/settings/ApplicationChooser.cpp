/*
 * Lets the user pick one installed application from a list that narrows as they type. The
 * constructor builds a search field over a QListView, whose model is a QSortFilterProxyModel
 * wrapping an ApplicationListModel that gets its icons from ApplicationIcons. load reads and sorts
 * the directory on the thread pool, then hands the rows back to showEntries on the GUI thread.
 * Each filter change, and the arrival of the rows, goes through applyFilter: it narrows the proxy,
 * swaps the list for the empty-state view when nothing is left, and keeps a current row so the Add
 * button matches. Return, a double click and Add all end in choose, which emits chosen with the
 * current row's id.
 */
#include "settings/ApplicationChooser.h"

#include "DesignSystem/EmptyStateView.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/TolviModalFooter.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/ApplicationDirectory.h"
#include "settings/ApplicationIcons.h"
#include "settings/ThemedColorRole.h"

#include <QCollator>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tolvi {

namespace {

// Row geometry in pixels. A 32 px row holds a 20 px icon that is 8 px from the left edge and 6 px
// below the top ((32 - 20) / 2). The name starts 8 px after the icon, 36 px from the row's left.
constexpr int rowHeight = 32;
constexpr int iconSize = 20;
constexpr int rowInset = 8;
constexpr int iconToName = 8;
// Corner radius of the rounded fill drawn behind the current row.
constexpr qreal selectionRadius = 6;

// The entries as people look them up: by name (an entry without one by its id), letters
// of either case together, numbers by their value, in the user's language. Safe on any
// thread: the collator is the caller's own.
QList<ApplicationListModel::Entry> sortedByName(std::vector<ApplicationDirectory::Entry> entries)
{
    // Each directory entry becomes a model entry holding its id and display name, moved out of the
    // by-value vector.
    QList<ApplicationListModel::Entry> sorted;
    sorted.reserve(qsizetype(entries.size()));
    for (ApplicationDirectory::Entry &entry : entries) {
        // The name is taken here, before the next line moves the id out, so an entry without a
        // localized name still gets its id as its name.
        QString name = entry.localizedName.isEmpty() ? entry.desktopId : entry.localizedName;
        sorted.append({std::move(entry.desktopId), std::move(name)});
    }
    // Compared one pair at a time: sort keys ignore the case setting in the C locale.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // The stable sort keeps entries whose names compare equal in the directory's order. With
    // numeric mode, "App 9" sorts before "App 10". Case-insensitivity puts "beta" between "Alpha"
    // and "Gamma".
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [&](const ApplicationListModel::Entry &a, const ApplicationListModel::Entry &b) {
            return collator.compare(a.name, b.name) < 0;
        });
    return sorted;
}

// One application: its icon and its name, on the accent when it is the current row.
class ApplicationRowDelegate : public QStyledItemDelegate
{
public:
    ApplicationRowDelegate(TolviThemeManager &manager, QObject *parent)
        : QStyledItemDelegate(parent), m_manager(manager)
    {
    }

    // Paints the rounded current-row fill (inset 1 px top and bottom), then the icon if it has
    // arrived, then the name elided on the right. The dark or light state is read on every paint,
    // so a theme change needs only a repaint. Example: in a row 400 px wide at x 0, the name box
    // starts at x 36 and is 399 - 8 - 36 = 355 px wide.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool dark = m_manager.isDarkAppearance();
        const bool current = (option.state & QStyle::State_Selected) != 0;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        if (current) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(row).adjusted(0, 1, 0, -1), selectionRadius,
                                 selectionRadius);
            painter->fillPath(
                shape, TolviTheme::Background::selectedRow.resolve(m_manager, dark).toQColor());
        }
        // A null image means the lookup has not finished or found nothing. Asking here is what
        // starts the lookup, so the row is drawn without an icon until iconFound repaints it.
        const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
        const QRectF iconBox(row.left() + rowInset, row.top() + (row.height() - iconSize) / 2.0,
                             iconSize, iconSize);
        if (!icon.isNull()) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(iconBox, icon);
        }
        const int nameLeft = int(iconBox.right()) + iconToName;
        const QRect nameBox(nameLeft, row.top(), row.right() - rowInset - nameLeft, row.height());
        const QFont font = TolviTheme::systemFont(TolviTheme::FontSize::body);
        painter->setFont(font);
        painter->setPen(current
                            ? TolviTheme::TextColor::onSelectedRow(m_manager, dark).toQColor()
                            : TolviTheme::TextColor::primary.resolve(m_manager, dark).toQColor());
        painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                                        Qt::ElideRight, nameBox.width()));
        painter->restore();
    }

    // Only the height is used: with uniform item sizes the view places row n at n × 32 px.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {1, rowHeight};
    }

private:
    TolviThemeManager &m_manager;
};

} // namespace

// --- ApplicationListModel -----------------------------------------------------------------

ApplicationListModel::ApplicationListModel(ApplicationIcons &icons, QObject *parent)
    : QAbstractListModel(parent), m_icons(icons)
{
    // When an icon arrives, only the row holding that id is repainted; an id no longer listed has
    // no row and is ignored. If an id appears twice, m_rows holds the later of the two rows.
    connect(&m_icons, &ApplicationIcons::iconFound, this, [this](const QString &desktopId) {
        const int row = m_rows.value(desktopId, -1);
        if (row >= 0)
            emit dataChanged(index(row), index(row), {Qt::DecorationRole});
    });
}

// Replaces every row under a model reset and rebuilds the id-to-row map that the iconFound handler
// relies on.
void ApplicationListModel::setEntries(QList<Entry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    m_rows.clear();
    m_rows.reserve(m_entries.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_rows.insert(m_entries.at(i).desktopId, int(i));
    endResetModel();
}

int ApplicationListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

// A row out of range gives an empty QVariant. DecorationRole asks ApplicationIcons on every call,
// and that call starts a lookup the first time an id is seen.
QVariant ApplicationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.name;
    case Qt::DecorationRole:
        return m_icons.icon(entry.desktopId);
    case DesktopIdRole:
        return entry.desktopId;
    case SearchTextRole:
        // Joining name and id lets a typed fragment match either one. For example, "term" matches
        // a row named Terminal, or a row whose id contains "term".
        return entry.name + u'\n' + entry.desktopId;
    default:
        return {};
    }
}

// --- ApplicationChooser -------------------------------------------------------------------

ApplicationChooser::ApplicationChooser(const ApplicationDirectory &applications,
                                       ApplicationIconSource &iconSource, AppIconCache &iconCache,
                                       TolviThemeManager &manager, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Choose Application"));
    setModal(false);
    // Fixed at the class constant, 440 × 500 px.
    setFixedSize(size);
    setAutoFillBackground(true);
    followThemedColor(this, QPalette::Window, TolviTheme::Background::windowNSColor, manager);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 8);
    body->setSpacing(10);
    root->addLayout(body, 1);

    auto *filterBox = new SearchField(QStringLiteral("Search applications"),
                                      {QMargins(12, 4, 12, 4), 4, 13, QSize(15, 15),
                                       TolviTheme::systemFont(TolviTheme::FontSize::body), 1.0, 13,
                                       QSize(16, 16), true},
                                      manager, this);
    // eventFilter watches this line edit: it passes the list its navigation keys and turns Return
    // into a choice.
    m_filter = filterBox->lineEdit();
    m_filter->installEventFilter(this);
    SymbolButton *clear = filterBox->clearButton();
    // Hidden until there is text. Clearing emits textChanged, which hides the button again and
    // widens the filter.
    clear->setVisible(false);
    connect(clear, &QAbstractButton::clicked, m_filter, &QLineEdit::clear);
    connect(m_filter, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.isEmpty());
        applyFilter(text);
    });
    body->addWidget(filterBox);

    m_icons = new ApplicationIcons(iconSource, iconCache, this);
    m_model = new ApplicationListModel(*m_icons, this);
    m_filtered = new QSortFilterProxyModel(this);
    m_filtered->setSourceModel(m_model);
    // The proxy filters on SearchTextRole, ignoring case. No sort column is set, so rows keep the
    // source's sorted order.
    m_filtered->setFilterRole(ApplicationListModel::SearchTextRole);
    m_filtered->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_list = new QListView(this);
    m_list->setModel(m_filtered);
    // The delegate is parented to the list, so it is deleted with it.
    m_list->setItemDelegate(new ApplicationRowDelegate(manager, m_list));
    // Rows of one height are placed by arithmetic, and only those in view are painted.
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::SinglePass);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    // The filter field keeps the keyboard: it hands the list its moving keys.
    m_list->setFocusPolicy(Qt::NoFocus);
    // Repaints the rows on a theme change, since the delegate resolves its colours at paint time.
    connect(&manager, &TolviThemeManager::changed, m_list->viewport(),
            qOverload<>(&QWidget::update));
    // choose reads the list's current index and ignores an empty id.
    connect(m_list, &QListView::doubleClicked, this, [this] { choose(); });
    body->addWidget(m_list, 1);

    // Hidden until applyFilter finds that nothing is shown.
    m_emptyState = new EmptyStateView(QStringLiteral("magnifyingglass"),
                                      {28, QSize(32, 32), ThemedTint::primaryLabel(0.3),
                                       TolviTheme::systemFont(TolviTheme::FontSize::body),
                                       TolviTheme::TextColor::secondary},
                                      manager, this);
    m_emptyState->centreVertically();
    m_emptyState->setVisible(false);
    body->addWidget(m_emptyState, 1);

    // The footer's cancel action rejects the dialog and its Add action runs choose.
    m_footer = new TolviModalFooter(
        QStringLiteral("Add"), true, [this] { reject(); }, [this] { choose(); }, manager, this);
    root->addWidget(m_footer);
    // Add stays disabled whenever no row is current, for example after the filter removes the
    // current row.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_footer->setSaveDisabled(!current.isValid()); });

    // The rows arrive through a queued call, so showEntries runs only after the constructor has
    // returned and every widget exists.
    m_filter->setFocus();
    load(applications);
}

void ApplicationChooser::load(const ApplicationDirectory &applications)
{
    // Every entry is read and parsed: away from the GUI thread, and shown once sorted. The
    // directory lives as long as the program.
    const QPointer<ApplicationChooser> self(this);
    const ApplicationDirectory *directory = &applications;
    // The worker captures only a guarded pointer to the chooser and the directory's address. The
    // sorted list is posted to the application object with a queued connection, so showEntries
    // runs on the GUI thread. If the chooser was destroyed in the meantime, the list is dropped.
    QThreadPool::globalInstance()->start([self, directory] {
        QList<ApplicationListModel::Entry> entries = sortedByName(directory->listedApplications());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, entries = std::move(entries)]() mutable {
                if (self)
                    self->showEntries(std::move(entries));
            },
            Qt::QueuedConnection);
    });
}

// Shows the loaded rows and re-applies whatever the user typed while they were loading.
void ApplicationChooser::showEntries(QList<ApplicationListModel::Entry> entries)
{
    m_model->setEntries(std::move(entries));
    // Set before applyFilter so that an empty result now shows the empty state instead of a blank
    // list.
    m_loaded = true;
    applyFilter(m_filter->text());
    // Emitted after the rows are filtered and a current row is set, so listeners see the final
    // list.
    emit loaded();
}

void ApplicationChooser::applyFilter(const QString &text)
{
    // Leading and trailing spaces are ignored, so "  term " filters like "term".
    m_filtered->setFilterFixedString(text.trimmed());
    // Before loading finishes, an empty proxy does not count as "nothing", so the empty-state
    // message does not show while the rows are on their way.
    const bool nothing = m_loaded && m_filtered->rowCount() == 0;
    m_list->setVisible(!nothing);
    m_emptyState->setVisible(nothing);
    if (nothing) {
        // Tells an empty directory apart from a filter that matched nothing, and quotes the
        // trimmed text in the second case.
        m_emptyState->setText(m_model->rowCount() == 0 ? QStringLiteral("No applications found")
                                                       : QStringLiteral("No applications match “") +
                                                             text.trimmed() + QStringLiteral("”"));
    }
    // Runs after every filter change, because narrowing can remove the current row.
    keepACurrentRow();
}

void ApplicationChooser::keepACurrentRow()
{
    // What Return chooses: the row the user moved to while it is still shown, else the first.
    QModelIndex current = m_list->currentIndex();
    // The index is invalid when none was set or its row was filtered out; the first shown row then
    // takes its place. With nothing shown, it stays invalid and Add is disabled.
    if (!current.isValid() && m_filtered->rowCount() > 0)
        current = m_filtered->index(0, 0);
    m_list->setCurrentIndex(current);
    if (current.isValid())
        m_list->scrollTo(current);
    m_footer->setSaveDisabled(!current.isValid());
}

QStringList ApplicationChooser::shownIds() const
{
    QStringList ids;
    ids.reserve(m_filtered->rowCount());
    for (int row = 0; row < m_filtered->rowCount(); ++row)
        ids.append(m_filtered->index(row, 0).data(ApplicationListModel::DesktopIdRole).toString());
    return ids;
}

QString ApplicationChooser::currentId() const
{
    // An invalid current index gives an empty string, which choose treats as no choice.
    return m_list->currentIndex().data(ApplicationListModel::DesktopIdRole).toString();
}

void ApplicationChooser::choose()
{
    // With no current row, nothing is emitted and the dialog stays open.
    const QString id = currentId();
    if (id.isEmpty())
        return;
    // Emitted before accept, while the dialog is still open.
    emit chosen(id);
    accept();
}

bool ApplicationChooser::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the filter field are intercepted; every other event and key takes the
    // dialog's normal path.
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The list takes no focus of its own, so the event is sent to it directly and it moves
            // its current row. Returning true keeps the line edit from handling the same key.
            QCoreApplication::sendEvent(m_list, event);
            return true;
        // Return and Enter are consumed even when there is no current row and choose does nothing.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose();
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tolvi
