#include "settings/ThemeSettingsView.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviConfirmationSheet.h"
#include "DesignSystem/TolviCustomThemeImporter.h"
#include "DesignSystem/TolviModalFooter.h"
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
#include <QVBoxLayout>

#include <functional>

namespace tolvi {

namespace {

constexpr int pagePadding = 20;
constexpr int pageSpacing = 12;

struct GridMetrics
{
    int minimum;
    int maximum;
    int spacing;
};
constexpr GridMetrics previewCardColumns{150, 200, 12};
constexpr GridMetrics compactCardColumns{150, 210, 8};

// A symbol in a fixed box, in a colour worked out at paint time.
class SymbolView : public QWidget
{
public:
    SymbolView(QString symbol, qreal edge, QSize box, std::function<QColor()> tint, QWidget *parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_edge(edge), m_tint(std::move(tint))
    {
        setFixedSize(box);
    }
    void setSymbol(const QString &symbol)
    {
        m_symbol = symbol;
        update();
    }
    const QString &symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF glyph(QRectF(rect()).center() - QPointF(m_edge, m_edge) / 2, QSizeF(m_edge, m_edge));
        SymbolGlyphs::paint(painter, m_symbol, glyph, m_tint());
    }

private:
    QString m_symbol;
    qreal m_edge;
    std::function<QColor()> m_tint;
};

// A borderless button that is only its symbol.
class SymbolButton : public QAbstractButton
{
public:
    SymbolButton(QString symbol, qreal edge, QSize box, std::function<QColor()> tint, QWidget *parent)
        : QAbstractButton(parent), m_symbol(std::move(symbol)), m_edge(edge), m_tint(std::move(tint))
    {
        setFixedSize(box);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }
    void setSymbol(const QString &symbol)
    {
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (isDown())
            painter.setOpacity(0.6);
        const QRectF glyph(QRectF(rect()).center() - QPointF(m_edge, m_edge) / 2, QSizeF(m_edge, m_edge));
        SymbolGlyphs::paint(painter, m_symbol, glyph, m_tint());
    }

private:
    QString m_symbol;
    qreal m_edge;
    std::function<QColor()> m_tint;
};

// The filter field's rounded card background.
class FilterBox : public QWidget
{
public:
    FilterBox(TolviThemeManager &manager, QWidget *parent) : QWidget(parent), m_manager(manager) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), TolviTheme::CornerRadius::card, TolviTheme::CornerRadius::card);
        painter.fillPath(box, TolviTheme::Background::card.resolve(m_manager, m_manager.isDarkAppearance())
                                  .toQColor());
    }

private:
    TolviThemeManager &m_manager;
};

bool isImported(const TolviThemeDefinition &theme)
{
    return theme.id.startsWith(TolviCustomThemeImporter::idPrefix);
}

} // namespace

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

QList<TolviThemeDefinition> themesMatchingFilter(const QList<TolviThemeDefinition> &themes,
                                                 const QString &filterText)
{
    if (filterText.isEmpty())
        return themes;
    QList<TolviThemeDefinition> matching;
    for (const TolviThemeDefinition &theme : themes) {
        if (theme.name.contains(filterText, Qt::CaseInsensitive))
            matching.append(theme);
    }
    return matching;
}

ThemeSettingsView::ThemeSettingsView(ImportThemeWindowController &importWindowController,
                                     QWidget *parent)
    : ThemeSettingsView(importWindowController, TolviThemeManager::shared(),
                        DefaultsStore::standard(), parent)
{
}

ThemeSettingsView::ThemeSettingsView(ImportThemeWindowController &importWindowController,
                                     TolviThemeManager &manager, DefaultsStore &defaults,
                                     QWidget *parent)
    : QWidget(parent), m_importWindow(importWindowController), m_manager(manager), m_defaults(defaults)
{
    auto secondary = [&manager] {
        return TolviTheme::TextColor::secondary.resolve(manager, manager.isDarkAppearance()).toQColor();
    };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scrollArea);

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
    auto *styleButton = new SymbolButton(QString(), 14, QSize(28, 24), secondary, m_page);
    m_viewStyleButton = styleButton;
    connect(styleButton, &QAbstractButton::clicked, this, &ThemeSettingsView::toggleViewStyle);
    header->addWidget(styleButton, 0, Qt::AlignVCenter);
    m_importButton = new TolviProminentButton(QStringLiteral("Import Theme…"), manager, m_page);
    m_importButton->setFocusPolicy(Qt::NoFocus);
    m_importButton->setAutoDefault(false);
    connect(m_importButton, &QPushButton::clicked, this, [this] { m_importWindow.show(std::nullopt); });
    header->addWidget(m_importButton, 0, Qt::AlignVCenter);
    page->addLayout(header);

    // Filter field.
    m_filterBox = new FilterBox(manager, m_page);
    auto *filter = new QHBoxLayout(m_filterBox);
    filter->setContentsMargins(12, 4, 12, 4);
    filter->setSpacing(4);
    filter->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 13, QSize(15, 15), secondary,
                                     m_filterBox));
    m_filterField = new QLineEdit(m_filterBox);
    m_filterField->setFrame(false);
    m_filterField->setPlaceholderText(QStringLiteral("Filter themes…"));
    m_filterField->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body));
    {
        QPalette palette = m_filterField->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        m_filterField->setPalette(palette);
    }
    followThemedColor(m_filterField, QPalette::Text, TolviTheme::TextColor::primary, manager);
    followThemedColor(m_filterField, QPalette::PlaceholderText, TolviTheme::TextColor::secondary,
                      manager);
    tolviThemedCaret(m_filterField, manager);
    filter->addWidget(m_filterField, 1);
    m_clearButton = new SymbolButton(QStringLiteral("xmark.circle.fill"), 13, QSize(16, 16), secondary,
                                     m_filterBox);
    m_clearButton->setVisible(false);
    connect(m_clearButton, &QAbstractButton::clicked, this, [this] { setSearchText(QString()); });
    filter->addWidget(m_clearButton);
    connect(m_filterField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clearButton->setVisible(!text.isEmpty());
        refresh();
    });
    page->addWidget(m_filterBox);

    // What the filter leaves: the empty state or the cards.
    m_emptyState = new QWidget(m_page);
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 36, 0, 36);
    empty->setSpacing(4);
    empty->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 28, QSize(32, 32),
                                    [&manager] {
                                        return TolviSystemColors::primaryLabel(manager.isDarkAppearance())
                                            .withOpacity(0.3)
                                            .toQColor();
                                    },
                                    m_emptyState),
                     0, Qt::AlignHCenter);
    m_emptyText = new QLabel(m_emptyState);
    m_emptyText->setFont(TolviTheme::systemFont(TolviTheme::FontSize::body));
    m_emptyText->setAlignment(Qt::AlignHCenter);
    followThemedColor(m_emptyText, QPalette::WindowText, TolviTheme::TextColor::secondary, manager);
    empty->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    m_emptyState->setVisible(false);
    page->addWidget(m_emptyState);

    m_gridHost = new QWidget(m_page);
    m_grid = new AdaptiveGridLayout(previewCardColumns.minimum, previewCardColumns.maximum,
                                    previewCardColumns.spacing, previewCardColumns.spacing, m_gridHost);
    page->addWidget(m_gridHost);
    page->addStretch(1);

    m_scrollArea->setWidget(m_page);
    m_scrollArea->viewport()->setAutoFillBackground(true);

    connect(&manager, &TolviThemeManager::changed, this, [this] {
        updateColors();
        refresh();
    });
    // The layout is shared by every pane: a toggle in one shows in all.
    connect(&defaults, &DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == viewStyleKey)
            refresh();
    });
    connect(&defaults, &DefaultsStore::reloaded, this, &ThemeSettingsView::refresh);

    updateColors();
    refresh();
}

ThemeSettingsView::~ThemeSettingsView()
{
    delete m_deleteDialog;
}

QString ThemeSettingsView::viewStyleRaw() const
{
    return m_defaults.stringIfString(viewStyleKey).value_or(gridStyle);
}

void ThemeSettingsView::toggleViewStyle()
{
    m_defaults.setString(viewStyleKey, showsGrid() ? listStyle : gridStyle);
    refresh();
}

QString ThemeSettingsView::searchText() const { return m_filterField->text(); }

void ThemeSettingsView::setSearchText(const QString &text) { m_filterField->setText(text); }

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
    auto *button = static_cast<SymbolButton *>(m_viewStyleButton);
    const bool grid = showsGrid();
    button->setSymbol(grid ? QStringLiteral("list.bullet") : QStringLiteral("square.grid.2x2"));
    button->setToolTip(grid ? QStringLiteral("Switch to compact view")
                            : QStringLiteral("Switch to grid view"));
}

void ThemeSettingsView::updateColors()
{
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
    const QList<TolviThemeDefinition> themes = filteredThemes();
    m_emptyState->setVisible(themes.isEmpty());
    m_emptyText->setText(QStringLiteral("No themes match “") + searchText() + QStringLiteral("”"));
    m_gridHost->setVisible(!themes.isEmpty());

    // Cards of the other layout all go; cards of themes still listed are kept and updated,
    // so the pointer state of the one under the mouse survives a selection.
    const bool grid = showsGrid();
    QHash<QString, ThemeCard *> reusable;
    if (grid == m_gridShowsPreviewCards) {
        for (ThemeCard *card : std::as_const(m_cards))
            reusable.insert(card->theme().id, card);
    } else {
        for (ThemeCard *card : std::as_const(m_cards)) {
            card->hide();
            card->deleteLater();
        }
        m_gridShowsPreviewCards = grid;
        const GridMetrics metrics = grid ? previewCardColumns : compactCardColumns;
        m_grid->setMetrics(metrics.minimum, metrics.maximum, metrics.spacing, metrics.spacing);
    }
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;

    QList<ThemeCard *> cards;
    const QString currentID = m_manager.current().id;
    for (const TolviThemeDefinition &theme : themes) {
        ThemeCardActions actions;
        actions.onSelect = [this, theme] { m_manager.select(theme); };
        if (isImported(theme)) {
            actions.onEdit = [this, theme] { m_importWindow.show(theme); };
            actions.onDelete = [this, theme] { confirmDeletion(theme); };
        }
        const bool isActive = theme.id == currentID;
        ThemePreviewPalette palette(theme, m_manager);
        ThemeCard *card = reusable.take(theme.id);
        if (card) {
            card->setContent(theme, isActive, std::move(actions), std::move(palette));
        } else if (grid) {
            card = new ThemePreviewCard(theme, isActive, std::move(actions), std::move(palette),
                                        m_manager, m_gridHost);
        } else {
            card = new CompactThemeCard(theme, isActive, std::move(actions), std::move(palette),
                                        m_manager, m_gridHost);
        }
        card->show();
        m_grid->addWidget(card);
        cards.append(card);
    }
    for (ThemeCard *gone : std::as_const(reusable)) {
        gone->hide();
        gone->deleteLater();
    }
    m_cards = cards;
    m_grid->invalidate();
}

void ThemeSettingsView::confirmDeletion(const TolviThemeDefinition &theme)
{
    if (m_deleteDialog)
        return;
    m_themeToDelete = theme;
    auto *sheet = new TolviConfirmationSheet(
        this,
        {QStringLiteral("Delete “") + theme.name + QStringLiteral("”?"),
         QStringLiteral("This removes it from your theme list. You can always import it again "
                        "from the same JSON."),
         QStringLiteral("Delete")},
        m_manager);
    connect(sheet, &TolviConfirmationSheet::finished, this, [this](bool confirmed) {
        m_deleteDialog = nullptr;
        const auto theme = m_themeToDelete;
        m_themeToDelete.reset();
        if (theme && confirmed)
            m_manager.removeCustomTheme(*theme);
    });
    m_deleteDialog = sheet;
}

} // namespace tolvi
