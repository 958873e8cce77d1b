#include "FeatureHistoryUI/HistoryPanelView.h"

#include "DesignSystem/Divider.h"
#include "DesignSystem/EmptyStateView.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/SymbolView.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/TolviConfirmationSheet.h"
#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviThemeManager.h"
#include "DesignSystem/TolviThemedCaret.h"
#include "FeatureHistoryUI/ClipboardListViewModel.h"
#include "FeatureHistoryUI/HistoryItemRowDelegate.h"
#include "FeatureHistoryUI/HistoryKindStyle.h"
#include "FeatureHistoryUI/HistoryListModel.h"
#include "FeatureHistoryUI/PanelParts.h"
#include "FeatureHistoryUI/preview/PreviewPaneView.h"
#include "FeatureHistoryUI/preview/PreviewParts.h"
#include "clipboard/PasteBackCoordinator.h"
#include "database/DataFolder.h"
#include "platform/Clock.h"
#include "system/NumberedPasteShortcut.h"
#include "system/PanelToggleShortcut.h"
#include "toaster/ToastManager.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHoverEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

namespace tolvi {

namespace {

using namespace TolviTheme;
constexpr double toastSeconds = 2.5;

// The symbol of the chip for all kinds; a kind's chip shows the kind's own symbol.
constexpr char allKindsSymbol[] = "tray.full";

struct KeyHint
{
    const char *keycap;
    const char *label;
};
constexpr KeyHint keyHints[] = {
    {"↵", "paste"},
    {"↑↓", "navigate"},
    {"←→", "filter"},
    {"esc", "close"},
};

// The list's own scroll area, inset 4 at the top and bottom.
class HistoryListView : public QListView
{
public:
    explicit HistoryListView(QWidget *parent) : QListView(parent)
    {
        setViewportMargins(0, 4, 0, 4);
    }

    // QListView forgets where every row goes when rows are added or the model is reset, and
    // works it out again on later turns, a batch of rows per turn; until the last batch it
    // paints no row at all, so the list would go blank for as many frames (when the rest of
    // a search result arrives, when a copy arrives). This lays out every row at once
    // instead: a row's size is known without drawing it, so even 100,000 rows take only
    // milliseconds.
    void layOutChangedRows()
    {
        const LayoutMode mode = layoutMode();
        setLayoutMode(SinglePass);
        executeDelayedItemsLayout();
        setLayoutMode(mode);
    }

protected:
    bool viewportEvent(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            m_pointer = static_cast<QHoverEvent *>(event)->position();
            break;
        case QEvent::HoverLeave:
        case QEvent::Leave:
            m_pointer.reset();
            break;
        default:
            break;
        }
        return QListView::viewportEvent(event);
    }

    // When the list scrolls, the row under the pointer changes. The base class asks the
    // display where the pointer is to find it: a round trip to the X server for every row the
    // arrow keys scroll by, inside the frame that shows the new selection. The pointer has not
    // moved since the last event that told where it is, so the hover follows from that.
    void verticalScrollbarValueChanged(int) override
    {
        if (!m_pointer)
            return;
        QHoverEvent move(QEvent::HoverMove, *m_pointer, viewport()->mapToGlobal(*m_pointer),
                         *m_pointer);
        QCoreApplication::sendEvent(viewport(), &move);
    }

private:
    std::optional<QPointF> m_pointer; // in the viewport, while the pointer is over it
};

} // namespace

HistoryPanelView::Services HistoryPanelView::Services::standard()
{
    return Services{
        TolviThemeManager::shared(),
        Clock::system(),
        [] { return PanelToggleShortcut::currentDisplayString(); },
        [](bool success, const QString &text, double seconds) {
            if (success)
                ToastManager::shared().success(text, seconds);
            else
                ToastManager::shared().info(text, seconds);
        },
        DataFolder::path(),
        [] { return NumberedPasteShortcut::rangeText(); },
        &Scheduler::mainThread(),
    };
}

HistoryPanelView::HistoryPanelView(ClipboardListViewModel &viewModel,
                                   std::function<void()> onOpenSettings, QWidget *parent)
    : HistoryPanelView(viewModel, std::move(onOpenSettings), Services::standard(), parent)
{
}

HistoryPanelView::HistoryPanelView(ClipboardListViewModel &viewModel,
                                   std::function<void()> onOpenSettings, Services services,
                                   QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_onOpenSettings(std::move(onOpenSettings))
    , m_services(std::move(services))
{
    setFixedSize(panelWidth, panelHeight);
    TolviThemeManager &manager = m_services.themeManager;

    // Left column: search, chips, divider, then the list or the empty state.
    auto *left = new QWidget(this);
    m_leftColumn = left;
    left->setFixedWidth(360);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(buildSearchRow());
    leftLayout->addWidget(buildChipRow());
    leftLayout->addWidget(new Divider(Qt::Horizontal, Divider::hairline, manager, left));

    m_listStack = new QStackedWidget(left);
    m_list = new HistoryListView(m_listStack);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus); // the search field keeps the keyboard
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(20);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // Long histories are laid out in batches, so the first rows paint without waiting for
    // the last ones.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    // A thin scroll indicator in the theme's secondary colour, without arrows or track.
    auto styleScrollBar = [this, &manager] {
        const QColor handle = TextColor::secondary.resolve(manager, manager.isDarkAppearance())
                                  .withOpacity(0.35)
                                  .toQColor();
        m_list->verticalScrollBar()->setStyleSheet(thinScrollBarStyle(handle));
    };
    styleScrollBar();
    connect(&manager, &TolviThemeManager::changed, m_list, styleScrollBar);
    m_model = new HistoryListModel(m_viewModel, m_services.clock, this);
    m_list->setModel(m_model);
    m_delegate = new HistoryItemRowDelegate(this);
    m_delegate->attachTo(*m_list);
    connect(m_delegate, &HistoryItemRowDelegate::rowActivated, this,
            [this](const QModelIndex &index) {
                if (const std::optional<ClipboardItem> item = itemAtRow(index.row()))
                    activateItem(*item);
            });
    connect(m_delegate, &HistoryItemRowDelegate::pinToggleRequested, this,
            [this](const QModelIndex &index) {
                if (const std::optional<ClipboardItem> item = itemAtRow(index.row()))
                    togglePin(*item);
            });
    connect(m_delegate, &HistoryItemRowDelegate::deleteRequested, this,
            [this](const QModelIndex &index) {
                if (const std::optional<ClipboardItem> item = itemAtRow(index.row()))
                    requestDelete(*item);
            });
    m_listStack->addWidget(m_list);

    m_emptyState = new EmptyStateView(
        QStringLiteral("doc.on.clipboard"),
        {28, QSize(28, 28), ThemedTint::tertiaryLabel(), systemFont(13), TextColor::secondary},
        manager, m_listStack);
    m_emptyState->centreVertically();
    m_listStack->addWidget(m_emptyState);
    leftLayout->addWidget(m_listStack, 1);

    // Preview of the selected item.
    m_preview = new PreviewPaneView(manager, m_services.dataFolder, this);

    auto *main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(left);
    main->addWidget(new Divider(Qt::Vertical, Divider::hairline, manager, this));
    main->addWidget(m_preview, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(main, 1);
    root->addWidget(new Divider(Qt::Horizontal, Divider::hairline, manager, this));
    root->addWidget(buildFooter());

    connect(&m_viewModel, &ClipboardListViewModel::searchQueryChanged, this,
            &HistoryPanelView::searchQueryDidChange);
    connect(&m_viewModel, &ClipboardListViewModel::selectedKindFilterChanged, this,
            &HistoryPanelView::filterDidChange);
    // After the list model, which is connected first and has the new rows by now.
    connect(&m_viewModel, &ClipboardListViewModel::itemsChanged, this,
            &HistoryPanelView::itemsDidChange);
    connect(&m_viewModel, &ClipboardListViewModel::selectedIndexChanged, this,
            [this] { selectionDidChange(true); });

    m_searchField->setText(m_viewModel.searchQuery());
    updateSearchTrailing();
    filterDidChange();
    itemsDidChange();
}

QWidget *HistoryPanelView::emptyState() const
{
    return m_emptyState;
}

ThemedText *HistoryPanelView::emptyStateText() const
{
    return m_emptyState->textView();
}

HistoryPanelView::~HistoryPanelView()
{
    // The dialog is the panel window's child; it goes with it, but must not answer after us.
    if (m_deleteConfirmation)
        m_deleteConfirmation->disconnect(this);
}

QWidget *HistoryPanelView::buildSearchRow()
{
    TolviThemeManager &manager = m_services.themeManager;
    auto *row = new SearchField(
        QStringLiteral("Search clipboard history"),
        {QMargins(20, 16, 20, 16), 12, 15, QSize(15, 15), systemFont(16), 0.8, 14, QSize(), false},
        manager, this);
    m_searchField = row->lineEdit();
    connect(m_searchField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_viewModel.setSearchQuery(text); });
    m_clearButton = row->clearButton();
    connect(m_clearButton, &QAbstractButton::clicked, this,
            [this] { m_viewModel.setSearchQuery(QString()); });
    m_shortcutBadge = new PanelKeycap(QString(), QMargins(6, 3, 6, 3), 0.15, manager, row);
    row->addTrailing(m_shortcutBadge);
    return row;
}

QWidget *HistoryPanelView::buildChipRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 0, 20, 12);
    layout->setSpacing(4);
    // One chip a step of the filter cycle, in its order.
    for (const std::optional<ClipboardItemKind> filter : ClipboardListViewModel::filterCycle) {
        const QString symbol = filter ? symbolName(*filter) : QString::fromLatin1(allKindsSymbol);
        const TolviThemedColor tint = filter ? kindTint(*filter) : TextColor::secondary;
        auto *chip = new KindChip(filter, symbol, tint, m_services.themeManager, row);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            // The active chip, and the first chip always, return to all kinds.
            m_viewModel.setSelectedKindFilter(chip->isActive() ? std::nullopt : chip->filter());
        });
        m_chips.push_back(chip);
        layout->addWidget(chip);
    }
    layout->addStretch();
    return row;
}

QWidget *HistoryPanelView::buildFooter()
{
    TolviThemeManager &manager = m_services.themeManager;
    auto *footer = new QWidget(this);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->setSpacing(4);
    layout->addWidget(new SymbolView(QStringLiteral("MenuIcon"), 12,
                                     TolviThemedColor{Token::textSecondary, 0.4}, manager, footer));
    layout->addWidget(new ThemedText(QStringLiteral("Tolvi"), systemFont(10, QFont::DemiBold),
                                     TolviThemedColor{Token::textSecondary, 0.4}, manager, footer));
    auto *divider = new Divider(Qt::Vertical, Divider::hairline, manager, footer);
    divider->setFixedHeight(12);
    layout->addWidget(divider);
    auto *hints = new QHBoxLayout;
    hints->setSpacing(12);
    for (const KeyHint &hint : keyHints) {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(4);
        pair->addWidget(new PanelKeycap(QString::fromUtf8(hint.keycap), QMargins(5, 2, 5, 2), 0.12,
                                        manager, footer));
        pair->addWidget(new ThemedText(QString::fromUtf8(hint.label), systemFont(11),
                                       TolviThemedColor{Token::textSecondary, 0.7}, manager,
                                       footer));
        hints->addLayout(pair);
    }
    m_quickPasteHint = new QWidget(footer);
    auto *quickPaste = new QHBoxLayout(m_quickPasteHint);
    quickPaste->setContentsMargins(0, 0, 0, 0);
    quickPaste->setSpacing(4);
    m_quickPasteKeycap = new PanelKeycap(QString(), QMargins(5, 2, 5, 2), 0.12, manager, footer);
    quickPaste->addWidget(m_quickPasteKeycap);
    quickPaste->addWidget(new ThemedText(QStringLiteral("quick paste"), systemFont(11),
                                         TolviThemedColor{Token::textSecondary, 0.7}, manager,
                                         footer));
    hints->addWidget(m_quickPasteHint);
    layout->addLayout(hints);
    layout->addStretch();
    m_settingsButton =
        new SymbolButton(QStringLiteral("gearshape"), 12,
                         TolviThemedColor{Token::textSecondary, 0.5}, manager, footer);
    m_settingsButton->setToolTip(QStringLiteral("Open Settings"));
    connect(m_settingsButton, &QAbstractButton::clicked, this, [this] {
        if (m_onOpenSettings)
            m_onOpenSettings();
    });
    layout->addWidget(m_settingsButton);
    return footer;
}

void HistoryPanelView::perform(Command command)
{
    switch (command) {
    case Command::navigateDown:
        m_viewModel.moveSelectionDown();
        break;
    case Command::navigateUp:
        m_viewModel.moveSelectionUp();
        break;
    case Command::filterNext:
        m_viewModel.selectNextFilter();
        break;
    case Command::filterPrevious:
        m_viewModel.selectPreviousFilter();
        break;
    case Command::confirm:
        emit didPasteBack();
        m_viewModel.pasteBackSelected();
        break;
    }
}

void HistoryPanelView::panelDidShow()
{
    refreshAges();
    focusSearchFieldSoon();
}

void HistoryPanelView::panelDidHide(bool resetState)
{
    if (resetState)
        m_viewModel.resetFilters();
}

void HistoryPanelView::focusSearchFieldSoon()
{
    QPointer<QLineEdit> field(m_searchField);
    QTimer::singleShot(focusDelayMs, this, [field] {
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    });
}

void HistoryPanelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The shortcuts may have been changed in Settings while the panel was hidden.
    updateSearchTrailing();
    if (!m_firstDisplayDone) {
        m_firstDisplayDone = true;
        panelDidShow();
    } else {
        refreshAges();
    }
}

void HistoryPanelView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ageRefresh.reset();
}

void HistoryPanelView::activateItem(const ClipboardItem &item)
{
    m_viewModel.select(item);
    emit didPasteBack();
    // Through the view model, which pastes the stored item whole (the list holds only the
    // start of long texts).
    m_viewModel.pasteBack(item, m_viewModel.frontmostAppBeforeShow());
}

void HistoryPanelView::togglePin(const ClipboardItem &item)
{
    // A toast only for what really happened: an item that is not stored, or a store that
    // refused the change (which the view model logs), is not reported as pinned.
    if (!m_viewModel.togglePin(item))
        return;
    if (m_services.toast)
        m_services.toast(true,
                         item.isPinned ? QStringLiteral("Unpinned") : QStringLiteral("Pinned"),
                         toastSeconds);
}

void HistoryPanelView::requestDelete(const ClipboardItem &item)
{
    m_pendingDelete = item;
    if (m_deleteConfirmation)
        m_deleteConfirmation->cancel();
    // Inside the panel: the panel stays the active window behind it, and its keys go to the
    // question until it is answered.
    auto *sheet = new TolviConfirmationSheet(
        this,
        {QStringLiteral("Delete “%1”?").arg(item.previewTitle),
         QStringLiteral("This can't be undone."), QStringLiteral("Delete")},
        m_services.themeManager, TolviPanelFrame::cornerRadius);
    connect(sheet, &TolviConfirmationSheet::finished, this, [this, sheet](bool confirmed) {
        if (confirmed)
            confirmDelete();
        m_pendingDelete.reset();
        // As the question closes, its title no longer names an item.
        sheet->setTitle(QStringLiteral("Delete “this item”?"));
    });
    m_deleteConfirmation = sheet;
}

QList<QWidget *> HistoryPanelView::readingSurfaces() const
{
    return {m_leftColumn, m_preview};
}

bool HistoryPanelView::hasOpenDialog() const
{
    return m_deleteConfirmation && !m_deleteConfirmation->isAnswered();
}

void HistoryPanelView::confirmDelete()
{
    if (!m_pendingDelete)
        return;
    if (m_viewModel.deleteItem(*m_pendingDelete) && m_services.toast)
        m_services.toast(false, QStringLiteral("Deleted"), toastSeconds);
}

std::optional<ClipboardItem> HistoryPanelView::itemAtRow(int row) const
{
    const int item = m_model->itemForRow(row);
    if (item < 0 || item >= m_viewModel.items().size())
        return std::nullopt;
    return m_viewModel.items().at(item);
}

void HistoryPanelView::searchQueryDidChange()
{
    refreshAges();
    if (m_searchField->text() != m_viewModel.searchQuery())
        m_searchField->setText(m_viewModel.searchQuery());
    updateSearchTrailing();
    updateEmptyState();
}

void HistoryPanelView::filterDidChange()
{
    refreshAges();
    for (KindChip *chip : m_chips)
        chip->setActive(chip->filter() == m_viewModel.selectedKindFilter());
    updateEmptyState();
}

void HistoryPanelView::itemsDidChange()
{
    static_cast<HistoryListView *>(m_list)->layOutChangedRows();
    updateEmptyState();
    selectionDidChange(false);
}

void HistoryPanelView::refreshAges()
{
    const QDateTime now = m_services.clock.now();
    // Ages are told to the second at the finest: within a second of the last reference none
    // reads differently, and the rows stay as they are painted (a new reference repaints
    // every row in view, where a move of the selection repaints two).
    const QDateTime reference = m_model->referenceDate();
    if (!reference.isValid() || now < reference || reference.msecsTo(now) >= 1000) {
        m_model->setReferenceDate(now);
        m_preview->setReferenceDate(now);
    }
    if (!m_services.scheduler || !isVisible()) {
        m_ageRefresh.reset();
        return;
    }
    // Ages under a minute count seconds: while the newest item reads so, every second.
    // Pinned items come first, so the newest may be any of them (the first screenful is
    // enough) or the first recent one.
    constexpr qsizetype newestCandidates = 16;
    const ClipboardItemList &items = m_viewModel.items();
    bool countsSeconds = false;
    for (qsizetype i = 0; i < std::min(items.size(), newestCandidates) && !countsSeconds; ++i) {
        const bool pinned = items.isPinnedAt(i);
        countsSeconds = items.lastCopiedAtAt(i).secsTo(now) < 60;
        if (!pinned)
            break;
    }
    m_ageRefresh = m_services.scheduler->after(
        std::chrono::milliseconds(countsSeconds ? ageRefreshSecondsMs : ageRefreshMinutesMs),
        [this] { refreshAges(); });
}

void HistoryPanelView::updatePreview(const std::optional<ClipboardItem> &selected)
{
    // A list refresh that leaves the same item selected leaves the preview alone (a playing
    // video, a decoded picture). The preview tells its age against the rows' reference.
    if (selected != m_preview->item())
        m_preview->setItem(selected, m_model->referenceDate());
    readWholeText(selected);
}

void HistoryPanelView::readWholeText(const std::optional<ClipboardItem> &selected)
{
    // A text longer than the view model reads for the selection is shown by its start at
    // once, and whole once a worker has read it. Only the selected item's text is held, so
    // moving on (or closing the panel) lets go of the last one.
    if (!selected || !selected->textIsCut || !selected->id) {
        m_wholeTextRead.cancel();
        m_wholeTextOf.reset();
        return;
    }
    const WholeTextKey key{*selected->id, selected->contentHash};
    if (m_wholeTextOf == key)
        return;
    m_wholeTextOf = key;
    m_wholeTextRead = m_viewModel.repository().fetchItemLater(
        key.id, this, [this, key](const std::optional<ClipboardItem> &whole) {
            const std::optional<ClipboardItem> &shown = m_preview->item();
            if (!whole || !shown || shown->id != key.id || shown->contentHash != key.contentHash ||
                whole->contentHash != key.contentHash)
                return; // gone, or changed since: the start stays
            ClipboardItem update = *shown;
            update.textContent = whole->textContent;
            update.textIsCut = false;
            m_preview->setItem(update, m_services.clock.now());
        });
}

void HistoryPanelView::selectionDidChange(bool scroll)
{
    refreshAges();
    const std::optional<ClipboardItem> selected = m_viewModel.selectedItem();
    updatePreview(selected);
    const int row = m_model->rowForItem(m_viewModel.selectedIndex());
    QItemSelectionModel *selection = m_list->selectionModel();
    if (row < 0) {
        selection->clearSelection();
    } else {
        const QModelIndex index = m_model->index(row);
        selection->select(index, QItemSelectionModel::ClearAndSelect);
        if (scroll && selected && selected->id)
            m_list->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
}

void HistoryPanelView::updateSearchTrailing()
{
    const bool hasText = !m_viewModel.searchQuery().isEmpty(); // spaces count
    const std::optional<QString> shortcut =
        hasText || !m_services.panelShortcutText ? std::nullopt : m_services.panelShortcutText();
    m_clearButton->setVisible(hasText);
    if (shortcut)
        m_shortcutBadge->setText(*shortcut);
    m_shortcutBadge->setVisible(!hasText && shortcut.has_value());
    const std::optional<QString> quickPaste =
        m_services.quickPasteText ? m_services.quickPasteText() : std::nullopt;
    if (quickPaste)
        m_quickPasteKeycap->setText(*quickPaste);
    m_quickPasteHint->setVisible(quickPaste.has_value());
}

void HistoryPanelView::updateEmptyState()
{
    const bool empty = m_viewModel.items().isEmpty();
    const bool filtering = !m_viewModel.searchQuery().isEmpty() || m_viewModel.selectedKindFilter();
    m_emptyState->setSymbol(filtering ? QStringLiteral("magnifyingglass")
                                      : QStringLiteral("doc.on.clipboard"));
    m_emptyState->setText(filtering ? QStringLiteral("No matches")
                                    : QStringLiteral("No clipboard history yet"));
    m_listStack->setCurrentWidget(empty ? m_emptyState : static_cast<QWidget *>(m_list));
}

} // namespace tolvi
