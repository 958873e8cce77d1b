/*
 * Shows the installed themes as cards under a header with a view-style toggle and an import
 * button, plus a filter field and an empty state. refresh() works out the shown list: themes with
 * a set for the current appearance, then those whose name matches the filter. It then keeps,
 * recycles or drops card widgets and sizes the grid with one CardSlot per shown theme. When the
 * last slot gets its geometry, placeCards() puts real cards only on slots near the viewport. Cards
 * in use are kept in m_cards by theme id; hidden ones wait in m_spareCards for reuse. Manager
 * changes, view-style changes and scrolling all lead back to refresh or placeCards.
 */
#include "settings/ThemeSettingsView.h"

#include "DesignSystem/EmptyStateView.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/ThemedText.h"
#include "DesignSystem/TolviConfirmationSheet.h"
#include "DesignSystem/TolviCustomThemeImporter.h"
#include "DesignSystem/TolviModalFooter.h"
#include "DesignSystem/TolviPresetThemes.h"
#include "DesignSystem/TolviStyleModifiers.h"
#include "DesignSystem/TolviSystemColors.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "DesignSystem/TolviThemedCaret.h"
#include "platform/DefaultsStore.h"
#include "settings/AdaptiveGridLayout.h"
#include "settings/ImportThemeWindowController.h"
#include "settings/ThemeCard.h"
#include "settings/ThemePreviewPalette.h"
#include "settings/ThemedColorRole.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace tolvi {

namespace {

// pagePadding also caps the right margin that eventFilter gives up to the vertical scroll bar.
constexpr int pagePadding = 20;
constexpr int pageSpacing = 12;

struct GridMetrics
{
    int minimum;
    int maximum;
    int spacing;
};
// The two layouts differ only in the widest column and the spacing; refresh swaps these into the
// grid when the view style changes. The spacing is used for both spacing arguments.
constexpr GridMetrics previewCardColumns{150, 200, 12};
constexpr GridMetrics compactCardColumns{150, 210, 8};

// Imported themes are recognised by the id prefix alone; only they get edit and delete actions in
// fillCard.
bool isImported(const TolviThemeDefinition &theme)
{
    return theme.id.startsWith(TolviCustomThemeImporter::idPrefix);
}

} // namespace

// One place of the grid: the size of a card of the current layout, without a card. The grid
// lays out ten thousand of these by arithmetic; the pane puts cards only on those in view.
class ThemeSettingsView::CardSlot final : public QLayoutItem
{
public:
    // The slot keeps a reference, not a copy. Resetting the pane's m_cardSize resizes every slot
    // at once, and that QSize must outlive the slots.
    explicit CardSlot(const QSize &cardSize) : m_cardSize(cardSize) {}

    // Called after the grid placed this slot; set on the last slot, it marks the end of a
    // layout pass.
    void setOnPlaced(std::function<void()> onPlaced) { m_onPlaced = std::move(onPlaced); }

    QSize sizeHint() const override { return m_cardSize; }
    QSize minimumSize() const override { return m_cardSize; }
    QSize maximumSize() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    // Returning false keeps the layout from skipping the slot as empty, even though it holds no
    // widget.
    bool isEmpty() const override { return false; }
    // Cards are as tall at any width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return m_cardSize.height(); }
    QRect geometry() const override { return m_geometry; }
    // Only the last slot carries a callback. Because the grid places slots in order, placeCards
    // runs after every earlier slot already has its geometry.
    void setGeometry(const QRect &rect) override
    {
        m_geometry = rect;
        if (m_onPlaced)
            m_onPlaced();
    }

private:
    const QSize &m_cardSize; // the pane's, shared by every slot
    QRect m_geometry;
    std::function<void()> m_onPlaced;
};

// Keeps the installed order and drops themes with no set for the appearance; for example, a
// dark-only theme disappears in light mode.
QList<TolviThemeDefinition> themesForAppearance(const QList<TolviThemeDefinition> &installed,
                                                bool isDark)
{
    QList<TolviThemeDefinition> shown;
    for (const TolviThemeDefinition &theme : installed) {
        if (isDark ? theme.dark.has_value() : theme.light.has_value())
            shown.append(theme);
    }
    return shown;
}

// An empty filter returns the list unchanged; otherwise the filter text may match anywhere in the
// name.
QList<TolviThemeDefinition> themesMatchingFilter(const QList<TolviThemeDefinition> &themes,
                                                 const QString &filterText, const QLocale &locale)
{
    if (filterText.isEmpty())
        return themes;
    // Both sides in the locale's capitals: its full case mapping makes "straße" and
    // "STRASSE" one word, and in Turkish "i" and "İ" (but not "I").
    const QString wanted = locale.toUpper(filterText);
    QList<TolviThemeDefinition> matching;
    for (const TolviThemeDefinition &theme : themes) {
        if (locale.toUpper(theme.name).contains(wanted))
            matching.append(theme);
    }
    return matching;
}

QWidget *ThemeSettingsView::emptyState() const
{
    return m_emptyState;
}

ThemedText *ThemeSettingsView::emptyStateText() const
{
    return m_emptyState->textView();
}

// Delegates with the shared theme manager and the standard defaults store.
ThemeSettingsView::ThemeSettingsView(ImportThemeWindowController &importWindowController,
                                     QWidget *parent)
    : ThemeSettingsView(importWindowController, TolviThemeManager::shared(),
                        DefaultsStore::standard(), parent)
{
}

ThemeSettingsView::ThemeSettingsView(ImportThemeWindowController &importWindowController,
                                     TolviThemeManager &manager, DefaultsStore &defaults,
                                     QWidget *parent)
    : QWidget(parent)
    , m_importWindow(importWindowController)
    , m_manager(manager)
    , m_defaults(defaults)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    // With the horizontal bar off, the page is always laid out to the viewport's width, so the
    // grid reflows instead of scrolling sideways.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scrollArea);

    // m_page has no parent until setWidget adopts it further down.
    m_page = new QWidget;
    m_page->setAutoFillBackground(true);
    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    page->setSpacing(pageSpacing);

    // Header: title, view-style toggle, import.
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Themes"), m_page);
    tolviSectionTitleStyle(title, manager);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto *styleButton =
        new SymbolButton(QString(), 14, TolviTheme::TextColor::secondary, manager, m_page);
    styleButton->setFixedSize(28, 24);
    m_viewStyleButton = styleButton;
    connect(styleButton, &QAbstractButton::clicked, this, &ThemeSettingsView::toggleViewStyle);
    header->addWidget(styleButton, 0, Qt::AlignVCenter);
    m_importButton = new TolviProminentButton(QStringLiteral("Import Theme…"), manager, m_page);
    // No focus and no autoDefault, so the button never becomes a dialog's default button and never
    // takes focus from the filter.
    m_importButton->setFocusPolicy(Qt::NoFocus);
    m_importButton->setAutoDefault(false);
    connect(m_importButton, &QPushButton::clicked, this,
            [this] { m_importWindow.show(std::nullopt); });
    header->addWidget(m_importButton, 0, Qt::AlignVCenter);
    page->addLayout(header);

    // Filter field.
    auto *filterField = new SearchField(QStringLiteral("Filter themes…"),
                                        {QMargins(12, 4, 12, 4), 4, 13, QSize(15, 15),
                                         TolviTheme::systemFont(TolviTheme::FontSize::body), 1.0,
                                         13, QSize(16, 16), true},
                                        manager, m_page);
    m_filterBox = filterField;
    m_filterField = filterField->lineEdit();
    m_clearButton = filterField->clearButton();
    m_clearButton->setVisible(false);
    // Clearing goes through setText, so the textChanged handler below hides the button and
    // refreshes the list.
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] { setSearchText(QString()); });
    // Every edit refreshes at once, so the shown list and the empty-state text follow each
    // keystroke.
    connect(m_filterField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clearButton->setVisible(!text.isEmpty());
        refresh();
    });
    page->addWidget(m_filterBox);

    // What the filter leaves: the empty state or the cards.
    m_emptyState = new EmptyStateView(QStringLiteral("magnifyingglass"),
                                      {28, QSize(32, 32), ThemedTint::primaryLabel(0.3),
                                       TolviTheme::systemFont(TolviTheme::FontSize::body),
                                       TolviTheme::TextColor::secondary},
                                      manager, m_page);
    m_emptyState->setMargins(QMargins(0, 36, 0, 36));
    m_emptyState->setVisible(false);
    page->addWidget(m_emptyState);

    m_gridHost = new QWidget(m_page);
    m_grid =
        new AdaptiveGridLayout(previewCardColumns.minimum, previewCardColumns.maximum,
                               previewCardColumns.spacing, previewCardColumns.spacing, m_gridHost);
    page->addWidget(m_gridHost);
    page->addStretch(1);

    m_scrollArea->setWidget(m_page);
    m_scrollArea->viewport()->setAutoFillBackground(true);
    // The scroll bar comes and goes with the length of the list, narrowing the viewport; the
    // page gives up as much of its right margin while it is there, so the header and the
    // cards stay in place.
    m_scrollArea->viewport()->installEventFilter(this);
    // Scrolling changes only which slots are near the view, so it places cards without a full
    // refresh.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ThemeSettingsView::placeCards);

    // Any manager change recolours the page and refreshes, because the shown themes, the selection
    // mark and the card palettes all come from the manager.
    connect(&manager, &TolviThemeManager::changed, this, [this] {
        updateColors();
        refresh();
    });
    // The layout is shared by every pane: a toggle in one shows in all.
    connect(&defaults, &DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == viewStyleKey)
            refresh();
    });
    // A reload may have changed the stored view style.
    connect(&defaults, &DefaultsStore::reloaded, this, &ThemeSettingsView::refresh);

    // Colours first, then the content, so the first layout pass already has the window colour.
    updateColors();
    refresh();
}

ThemeSettingsView::~ThemeSettingsView()
{
    // m_deleteDialog is reset to null when its sheet finishes, so only a sheet still open is
    // deleted here; deleting null does nothing.
    delete m_deleteDialog;
    // The grid outlives this object's members while the widget tree is taken down.
    if (!m_slots.isEmpty())
        m_slots.last()->setOnPlaced({});
}

bool ThemeSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize) {
        // taken is the width the vertical scroll bar takes from the viewport. With a 12 px bar the
        // right margin becomes 20 − 12 = 8; with no bar it stays 20, and a bar wider than 20 gives
        // 0.
        const int taken =
            m_scrollArea->maximumViewportSize().width() - m_scrollArea->viewport()->width();
        const int right = std::clamp(pagePadding - taken, 0, pagePadding);
        // Setting the margins only when they differ avoids a relayout, and another resize, on
        // every resize event.
        if (m_page->layout()->contentsMargins().right() != right)
            m_page->layout()->setContentsMargins(pagePadding, pagePadding, right, pagePadding);
    }
    return QWidget::eventFilter(watched, event);
}

QString ThemeSettingsView::viewStyleRaw() const
{
    // A missing or non-string stored value counts as the grid style.
    return m_defaults.stringIfString(viewStyleKey).value_or(gridStyle);
}

void ThemeSettingsView::toggleViewStyle()
{
    // Calls refresh directly, so this pane does not depend on the valueChanged signal to update
    // after its own write.
    m_defaults.setString(viewStyleKey, showsGrid() ? listStyle : gridStyle);
    refresh();
}

QString ThemeSettingsView::searchText() const
{
    return m_filterField->text();
}

void ThemeSettingsView::setSearchText(const QString &text)
{
    m_filterField->setText(text);
}

QList<TolviThemeDefinition> ThemeSettingsView::appearanceThemes() const
{
    return themesForAppearance(m_manager.installedThemes(), m_manager.isDarkAppearance());
}

QList<TolviThemeDefinition> ThemeSettingsView::filteredThemes() const
{
    return themesMatchingFilter(appearanceThemes(), searchText());
}

void ThemeSettingsView::updateViewStyleButton()
{
    // m_viewStyleButton is always the SymbolButton created in the constructor.
    auto *button = static_cast<SymbolButton *>(m_viewStyleButton);
    const bool grid = showsGrid();
    // The symbol and tooltip show the style a click switches to, not the current one.
    button->setSymbol(grid ? QStringLiteral("list.bullet") : QStringLiteral("square.grid.2x2"));
    button->setToolTip(grid ? QStringLiteral("Switch to compact view")
                            : QStringLiteral("Switch to grid view"));
}

void ThemeSettingsView::updateColors()
{
    // The colour is applied to both the page and the viewport, so the space below a short page
    // matches the page.
    const QColor window =
        TolviTheme::Background::window.resolve(m_manager, m_manager.isDarkAppearance()).toQColor();
    for (QWidget *surface : {static_cast<QWidget *>(m_page), m_scrollArea->viewport()}) {
        QPalette palette = surface->palette();
        palette.setColor(QPalette::Window, window);
        surface->setPalette(palette);
    }
    update();
}

void ThemeSettingsView::refresh()
{
    updateViewStyleButton();
    m_shown = filteredThemes();
    m_emptyState->setVisible(m_shown.isEmpty());
    // The text is set even while hidden, so it is already current when the empty state next
    // appears.
    m_emptyState->setText(QStringLiteral("No themes match “") + searchText() + QStringLiteral("”"));
    m_gridHost->setVisible(!m_shown.isEmpty());

    // Cards of the other layout all go; cards of themes still listed are kept and updated,
    // so the pointer state of the one under the mouse survives a selection.
    const bool grid = showsGrid();
    // Also taken on the first call, because a default QSize is invalid until a sample card has set
    // it.
    if (grid != m_gridShowsPreviewCards || !m_cardSize.isValid()) {
        for (ThemeCard *card : std::as_const(m_cards)) {
            card->hide();
            // deleteLater defers the deletion, so a card whose own action led here is not
            // destroyed while its handler is still running.
            card->deleteLater();
        }
        for (ThemeCard *card : std::as_const(m_spareCards))
            card->deleteLater();
        m_cards.clear();
        m_spareCards.clear();
        // Must be set before makeCard, which picks the card class from it.
        m_gridShowsPreviewCards = grid;
        const GridMetrics metrics = grid ? previewCardColumns : compactCardColumns;
        m_grid->setMetrics(metrics.minimum, metrics.maximum, metrics.spacing, metrics.spacing);
        // Every card of a layout is as large as the others: one card tells the places' size
        // and then waits for a place of its own.
        ThemeCard *sample = makeCard(TolviPresetThemes::defaultTheme());
        sample->hide();
        // The width comes from sizeHint. The height comes from heightForWidth at that width when
        // the card supports it; otherwise it is the hinted height.
        m_cardSize =
            QSize(sample->sizeHint().width(),
                  sample->hasHeightForWidth() ? sample->heightForWidth(sample->sizeHint().width())
                                              : sample->sizeHint().height());
        // The sample becomes a spare, so placeCards refills it for the first theme in view instead
        // of building another card.
        m_spareCards.append(sample);
    }
    QSet<QString> shownIDs;
    shownIDs.reserve(m_shown.size());
    for (const TolviThemeDefinition &theme : std::as_const(m_shown))
        shownIDs.insert(theme.id);
    // Cards whose theme is no longer shown become hidden spares, with their hover state cleared.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (shownIDs.contains(it.key())) {
            ++it;
            continue;
        }
        ThemeCard *gone = it.value();
        gone->setHovering(false);
        gone->hide();
        m_spareCards.append(gone);
        it = m_cards.erase(it);
    }
    for (const TolviThemeDefinition &theme : std::as_const(m_shown)) {
        // Cards of themes still shown get fresh content, such as a new selection mark or a new
        // palette.
        if (ThemeCard *card = m_cards.value(theme.id))
            fillCard(*card, theme);
    }

    // One place per shown theme, added or taken at the end.
    if (!m_slots.isEmpty())
        m_slots.last()->setOnPlaced({});
    while (m_slots.size() > m_shown.size()) {
        // Assumes the grid holds only these slots, in order; taking the last item keeps m_slots
        // parallel to the grid's items.
        delete m_grid->takeAt(m_grid->count() - 1);
        m_slots.removeLast();
    }
    while (m_slots.size() < m_shown.size()) {
        auto *place = new CardSlot(m_cardSize);
        m_grid->addItem(place);
        m_slots.append(place);
    }
    if (!m_slots.isEmpty())
        m_slots.last()->setOnPlaced([this] { placeCards(); });
    // activate returns false when the layout was not redone. In that case no slot's setGeometry
    // fires, so placeCards is called directly.
    m_grid->invalidate();
    // Placed now, not on a later turn, so no frame shows a place without its card; the last
    // place, once placed, puts the cards on the places in view.
    if (!m_grid->activate())
        placeCards();
}

ThemeCard *ThemeSettingsView::makeCard(const TolviThemeDefinition &theme)
{
    ThemeCard *card = nullptr;
    // The card class follows m_gridShowsPreviewCards, which refresh sets before building any card.
    if (m_gridShowsPreviewCards)
        card = new ThemePreviewCard(theme, false, {}, ThemePreviewPalette(theme, m_manager),
                                    m_manager, m_gridHost);
    else
        card = new CompactThemeCard(theme, false, {}, ThemePreviewPalette(theme, m_manager),
                                    m_manager, m_gridHost);
    fillCard(*card, theme);
    return card;
}

void ThemeSettingsView::fillCard(ThemeCard &card, const TolviThemeDefinition &theme)
{
    ThemeCardActions actions;
    // Each action captures the theme by value, so it stays valid after m_shown is replaced.
    actions.onSelect = [this, theme] { m_manager.select(theme); };
    if (isImported(theme)) {
        actions.onEdit = [this, theme] { m_importWindow.show(theme); };
        actions.onDelete = [this, theme] { confirmDeletion(theme); };
    }
    // A card is marked selected when its theme's id equals the manager's current theme id.
    card.setContent(theme, theme.id == m_manager.current().id, std::move(actions),
                    ThemePreviewPalette(theme, m_manager));
}

void ThemeSettingsView::placeCards()
{
    // Moving, showing or refilling cards can lead back here through layout or scroll signals; the
    // flag makes such nested calls return at once.
    if (m_placingCards)
        return;
    m_placingCards = true;
    // The view rectangle is in gridHost coordinates: the viewport's top-left corner mapped into
    // the host, with the viewport's size.
    const QRect view(m_gridHost->mapFrom(m_scrollArea->viewport(), QPoint(0, 0)),
                     m_scrollArea->viewport()->size());
    // Half a screen more on each side, so a scroll step finds its cards built.
    const QRect near = view.adjusted(0, -view.height() / 2, 0, view.height() / 2);
    // The places in view come one after the other: rows are placed top to bottom.
    qsizetype first = -1;
    qsizetype end = 0;
    // Stops at the first place below the band; unplaced (invalid) places and places above the band
    // are skipped. first and end bracket the places in the band.
    for (qsizetype i = 0; i < m_slots.size() && i < m_shown.size(); ++i) {
        const QRect place = m_slots.at(i)->geometry();
        if (place.top() > near.bottom())
            break;
        if (!place.isValid() || !place.intersects(near))
            continue;
        if (first < 0)
            first = i;
        end = i + 1;
    }
    QHash<QString, ThemeCard *> built;
    // After the swap, m_cards is empty and gets back only the cards placed below; built holds the
    // cards from before.
    built.swap(m_cards);
    // Cards whose theme has left the view are taken back first, so the themes that came
    // into it reuse them.
    QSet<QString> inView;
    // When nothing is near, first is −1 and end is 0, so the range is empty and every built card
    // becomes a spare.
    for (qsizetype i = std::max<qsizetype>(first, 0); i < end; ++i)
        inView.insert(m_shown.at(i).id);
    for (auto it = built.begin(); it != built.end();) {
        if (inView.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->setHovering(false);
        it.value()->hide();
        m_spareCards.append(it.value());
        it = built.erase(it);
    }
    for (qsizetype i = std::max<qsizetype>(first, 0); i < end; ++i) {
        const QRect place = m_slots.at(i)->geometry();
        // The same test again, because places skipped between first and end may lie within the
        // range.
        if (!place.isValid() || !place.intersects(near))
            continue;
        const TolviThemeDefinition &theme = m_shown.at(i);
        ThemeCard *card = built.take(theme.id);
        // A theme keeps its own card if it had one, else it takes a spare refilled by fillCard,
        // else a new card is made.
        if (!card && !m_spareCards.isEmpty()) {
            card = m_spareCards.takeLast();
            fillCard(*card, theme);
        } else if (!card) {
            card = makeCard(theme);
        }
        // Geometry is set only when it differs, sparing cards needless move and resize events.
        if (card->geometry() != place)
            card->setGeometry(place);
        card->show();
        m_cards.insert(theme.id, card);
    }
    m_placingCards = false;
}

// Returns only the cards built near the view, in the order of the shown themes.
QList<ThemeCard *> ThemeSettingsView::cards() const
{
    QList<ThemeCard *> inOrder;
    for (const TolviThemeDefinition &theme : m_shown) {
        if (ThemeCard *card = m_cards.value(theme.id))
            inOrder.append(card);
    }
    return inOrder;
}

ThemeCard *ThemeSettingsView::revealCard(const QString &themeID)
{
    qsizetype index = -1;
    // The index is that of the first shown theme with the id.
    for (qsizetype i = 0; i < m_shown.size() && index < 0; ++i) {
        if (m_shown.at(i).id == themeID)
            index = i;
    }
    // Also returns null when the shown list is ahead of the slots.
    if (index < 0 || index >= m_slots.size())
        return nullptr;
    // The page layout and then the grid are activated, so the slot's geometry is current before
    // scrolling to it.
    m_page->layout()->activate();
    m_grid->activate();
    const QRect place = m_slots.at(index)->geometry();
    const QPoint centre = m_gridHost->mapTo(m_page, place.center());
    // The vertical margin of half the card height plus one brings the whole card into view; for
    // example, a 120 px card gets a margin of 61.
    m_scrollArea->ensureVisible(centre.x(), centre.y(), 0, place.height() / 2 + 1);
    // Called directly in case the scroll position did not change and so no valueChanged placed the
    // cards.
    placeCards();
    return m_cards.value(themeID);
}

void ThemeSettingsView::confirmDeletion(const TolviThemeDefinition &theme)
{
    // Only one confirmation sheet at a time; a second request while one is open is ignored.
    if (m_deleteDialog)
        return;
    // The theme is held in a member because the finished handler reads it and then clears it.
    m_themeToDelete = theme;
    auto *sheet = new TolviConfirmationSheet(
        this,
        {QStringLiteral("Delete “") + theme.name + QStringLiteral("”?"),
         QStringLiteral("This removes it from your theme list. You can always import it again "
                        "from the same JSON."),
         QStringLiteral("Delete")},
        m_manager);
    connect(sheet, &TolviConfirmationSheet::finished, this, [this](bool confirmed) {
        // The pointer is cleared before any removal, so a refresh caused by removing the theme can
        // already open a new confirmation sheet.
        m_deleteDialog = nullptr;
        const auto theme = m_themeToDelete;
        m_themeToDelete.reset();
        // The theme is removed only if one was held and the user confirmed.
        if (theme && confirmed)
            m_manager.removeCustomTheme(*theme);
    });
    m_deleteDialog = sheet;
}

} // namespace tolvi
