/*
 * Shows the excluded applications as rows of one height, each with a switch. ExcludedAppsModel
 * holds the rows and passes a switch flip to its Toggle callback without changing itself.
 * setEntries brings the new state back, updating rows in place when the ids and names are
 * unchanged and resetting otherwise. ExcludedAppDelegate paints a row and turns a click on the
 * switch, or Space, into setData. ExcludedAppsList sizes itself to all its rows and refits
 * whenever the row count can change.
 */
#include "settings/ExcludedAppsList.h"

#include "DesignSystem/TolviAppIconView.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/ApplicationIconSource.h"
#include "settings/ApplicationIcons.h"
#include "settings/SettingsRows.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tolvi {

namespace {

// The theme's horizontal padding as whole pixels, used on both sides of a row.
constexpr int horizontalPadding = int(TolviTheme::Padding::horizontal);
constexpr int dividerInset = 12;
constexpr int iconSize = 16;
// The icon, then the name: the spacing of the row's stack.
constexpr int iconToName = 4;

} // namespace

// --- ExcludedAppsModel --------------------------------------------------------------------

ExcludedAppsModel::ExcludedAppsModel(ApplicationIconSource &icons, AppIconCache &iconCache,
                                     Toggle toggle, QObject *parent)
    : QAbstractListModel(parent)
    , m_icons(new ApplicationIcons(icons, iconCache, this))
    , m_toggle(std::move(toggle))
{
    connect(m_icons, &ApplicationIcons::iconFound, this, &ExcludedAppsModel::iconFound);
}

void ExcludedAppsModel::setEntries(QList<Entry> entries)
{
    // When the old and new lists have the same ids and names in the same order, the view keeps its
    // layout. Only rows whose other fields differ are replaced, each announced as a CheckStateRole
    // change. Example: going from [a on, b on] to [a on, b off] emits dataChanged for row 1 only.
    bool sameIds = entries.size() == m_entries.size();
    for (qsizetype i = 0; sameIds && i < entries.size(); ++i)
        sameIds = entries.at(i).bundleID == m_entries.at(i).bundleID &&
                  entries.at(i).name == m_entries.at(i).name;
    if (sameIds) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i) == m_entries.at(i))
                continue;
            m_entries[i] = entries.at(i);
            const QModelIndex changed = index(int(i));
            emit dataChanged(changed, changed, {Qt::CheckStateRole});
        }
        return;
    }
    // Any other change resets the model. m_rows is cleared so rowOf rebuilds it from the new rows
    // the next time it is used.
    beginResetModel();
    m_entries = std::move(entries);
    m_rows.clear();
    endResetModel();
}

int ExcludedAppsModel::rowOf(const QString &bundleID) const
{
    // Built only the first time it is needed. It stays valid until the next reset, because the
    // in-place path of setEntries never changes ids. For an empty list it is never built, and
    // every id gives -1.
    if (m_rows.isEmpty() && !m_entries.isEmpty()) {
        m_rows.reserve(m_entries.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            m_rows.insert(m_entries.at(i).bundleID, int(i));
    }
    return m_rows.value(bundleID, -1);
}

int ExcludedAppsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ExcludedAppsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return entry.name;
    case Qt::CheckStateRole:
        return entry.isOn ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
        const QImage icon = m_icons->icon(entry.bundleID);
        if (!icon.isNull())
            return icon;
        // The asking row is recorded so that iconFound can usually repaint it without building
        // m_rows.
        m_askedAt.insert(entry.bundleID, index.row());
        return {};
    }
    case BundleIDRole:
        return entry.bundleID;
    case IsDefaultRole:
        return entry.isDefault;
    default:
        return {};
    }
}

bool ExcludedAppsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_entries.size() || role != Qt::CheckStateRole)
        return false;
    // Any value other than Qt::Checked counts as off.
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    // The store answers with the new set, which comes back through setEntries.
    if (m_toggle)
        m_toggle(m_entries.at(index.row()).bundleID, on);
    return true;
}

Qt::ItemFlags ExcludedAppsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid row is enabled, selectable and checkable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void ExcludedAppsModel::iconFound(const QString &bundleID)
{
    // Usually still where it was asked for; after a change of the list, looked up.
    const int row = m_askedAt.take(bundleID);
    // take gives 0 for an id with no record. The id check then sends that case, like a row that
    // moved, to rowOf. Example: an icon asked for at row 5 whose row is row 3 after a reset is
    // found by rowOf at 3.
    const int now =
        row < m_entries.size() && m_entries.at(row).bundleID == bundleID ? row : rowOf(bundleID);
    if (now < 0)
        return;
    const QModelIndex changed = index(now);
    emit dataChanged(changed, changed, {Qt::DecorationRole});
}

// --- ExcludedAppDelegate ------------------------------------------------------------------

ExcludedAppDelegate::ExcludedAppDelegate(TolviThemeManager &manager, QObject *parent)
    : QStyledItemDelegate(parent), m_manager(manager)
{
}

// Example: for a rowRect at y 0 that is 37 px high, the row below the divider starts at y 1 and is
// 36 px high. The 20 px switch then sits at y 1 + (36 - 20) / 2 = 9, with its right edge
// horizontalPadding px inside the row's right edge.
QRect ExcludedAppDelegate::switchRect(const QRect &rowRect)
{
    const QRect row = rowRect.adjusted(0, 1, 0, 0); // below the divider
    return QRect(QPoint(row.right() + 1 - horizontalPadding - switchSize.width(),
                        row.top() + (row.height() - switchSize.height()) / 2),
                 switchSize);
}

void ExcludedAppDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const bool dark = m_manager.isDarkAppearance();
    const QRect rect = option.rect;
    painter->save();
    // The divider is a 1 px line along the row's top, inset 12 px at each end, in the card border
    // colour.
    painter->fillRect(
        QRect(rect.left() + dividerInset, rect.top(), rect.width() - 2 * dividerInset, 1),
        TolviTheme::Border::card.resolve(m_manager, dark).toQColor());

    // Content sits inside the horizontal padding and below the divider.
    const QRect row = rect.adjusted(horizontalPadding, 1, -horizontalPadding, 0);
    const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
    const QRectF iconBox(row.left(), row.top() + (row.height() - iconSize) / 2.0, iconSize,
                         iconSize);
    if (!icon.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(iconBox, icon);
    }

    const QRect toggle = switchRect(rect);
    const int nameLeft = row.left() + iconSize + iconToName;
    // The name stops 4 px before the switch and is elided to fit.
    const QRect nameBox(nameLeft, row.top(), toggle.left() - 4 - nameLeft, row.height());
    const QFont font = TolviTheme::systemFont(TolviTheme::FontSize::body);
    painter->setFont(font);
    painter->setPen(TolviTheme::TextColor::primary.resolve(m_manager, dark).toQColor());
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(name, Qt::ElideRight, nameBox.width()));

    // The switch draws its focus look when the row has focus.
    const bool focused = (option.state & QStyle::State_HasFocus) != 0;
    paintTolviSwitch(*painter, QRectF(toggle),
                     index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked, true,
                     focused, m_manager);
    painter->restore();
}

QSize ExcludedAppDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // A list of one column gives every row the viewport's width.
    return {1, rowHeight};
}

bool ExcludedAppDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // flip writes the opposite of the current state through the model's setData, which hands it to
    // the Toggle.
    const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    const auto flip = [&] {
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Taken on the switch, so the press neither selects nor starts a double-click.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only left presses inside the switch are consumed. The flip waits for the release, so
        // pressing on the switch and releasing outside it changes nothing.
        return mouse->button() == Qt::LeftButton &&
               switchRect(option.rect).contains(mouse->position().toPoint());
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton ||
            !switchRect(option.rect).contains(mouse->position().toPoint()))
            return false;
        return flip();
    }
    // Space or Select flips the row the event is sent for, with no pointer involved.
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        return flip();
    }
    default:
        return false;
    }
}

// --- ExcludedAppsList ---------------------------------------------------------------------

ExcludedAppsList::ExcludedAppsList(ExcludedAppsModel &model, TolviThemeManager &manager,
                                   QWidget *parent)
    : QListView(parent), m_model(model)
{
    setModel(&model);
    setItemDelegate(new ExcludedAppDelegate(manager, this));
    // Every row is as tall as the others: the view places a row by arithmetic instead of
    // measuring all of them, and paints only those the pane shows.
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    // Rows are never highlighted; the switch is the only interaction.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab reaches the list so the keyboard can flip switches; a click does not give it focus.
    setFocusPolicy(Qt::TabFocus);
    // Mouse tracking delivers moves without a button held, so mouseMoveEvent can change the cursor
    // while hovering.
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // A fixed vertical policy makes layouts keep the height that fitHeight sets.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&manager, &TolviThemeManager::changed, viewport(), qOverload<>(&QWidget::update));
    // Refits on resets, insertions and removals. Updates in place keep the count, so they need no
    // refit.
    connect(&model, &QAbstractItemModel::modelReset, this, &ExcludedAppsList::fitHeight);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &ExcludedAppsList::fitHeight);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &ExcludedAppsList::fitHeight);
    fitHeight();
}

QRect ExcludedAppsList::switchRect(const QString &bundleID) const
{
    const int row = m_model.rowOf(bundleID);
    if (row < 0)
        return {};
    // visualRect is in viewport coordinates, so the switch's rectangle is too.
    return ExcludedAppDelegate::switchRect(visualRect(m_model.index(row)));
}

void ExcludedAppsList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const QModelIndex under = indexAt(at);
    const bool onSwitch =
        under.isValid() && ExcludedAppDelegate::switchRect(visualRect(under)).contains(at);
    // The pointing hand shows only over a switch; everywhere else the cursor is the arrow.
    viewport()->setCursor(onSwitch ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void ExcludedAppsList::fitHeight()
{
    // The pane scrolls, not the list; a widget cannot be taller than Qt's limit.
    const qint64 height = qint64(m_model.rowCount()) * ExcludedAppDelegate::rowHeight;
    setFixedHeight(int(std::min<qint64>(height, QWIDGETSIZE_MAX)));
}

} // namespace tolvi
