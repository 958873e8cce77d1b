#pragma once

#include "DesignSystem/ThemedText.h"
#include "DesignSystem/TolviConfirmationSheet.h"
#include "DesignSystem/TolviThemeDefinition.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

class QScrollArea;
class QVBoxLayout;

namespace tolvi {

class AdaptiveGridLayout;
class DefaultsStore;
class EmptyStateView;
class ImportThemeWindowController;
class ThemeCard;
class TolviProminentButton;
class TolviThemeManager;

// Which of the installed themes can be shown in the appearance: those with their own colour
// set for it (an empty set counts), in the installed order. No fallback to the other set.
QList<TolviThemeDefinition> themesForAppearance(const QList<TolviThemeDefinition> &installed,
                                                bool isDark);
// The themes whose name contains the text, ignoring case by the locale's rules (Turkish
// dotted and dotless i, "ß" and "SS"); all of them for an empty text. Only the name is
// matched, and the text is taken as typed (spaces count).
QList<TolviThemeDefinition> themesMatchingFilter(const QList<TolviThemeDefinition> &themes,
                                                 const QString &filterText,
                                                 const QLocale &locale = QLocale());

// The Themes pane of the settings window: the installed themes that the current appearance
// can show, as a grid of preview cards or a compact list, narrowed by a name filter. A click
// on a card selects its theme for the whole program; "Import Theme…" and the edit buttons of
// imported themes open the import window of the given controller; imported themes can be
// removed after a confirmation. The pane keeps no theme data: it redraws from the theme
// manager whenever that publishes a change.
class ThemeSettingsView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString viewStyleKey = QStringLiteral("tolvi.settings.themesViewStyle");
    static inline const QString gridStyle = QStringLiteral("grid");
    static inline const QString listStyle = QStringLiteral("list");

    // Over the shared theme manager and the user's defaults. The controller belongs to the
    // settings window and outlives the pane.
    explicit ThemeSettingsView(ImportThemeWindowController &importWindowController,
                               QWidget *parent = nullptr);
    ThemeSettingsView(ImportThemeWindowController &importWindowController,
                      TolviThemeManager &manager, DefaultsStore &defaults,
                      QWidget *parent = nullptr);
    ~ThemeSettingsView() override;

    // The stored layout: "grid" (also when nothing is stored), else whatever is stored, which
    // shows the compact list.
    QString viewStyleRaw() const;
    bool showsGrid() const { return viewStyleRaw() == gridStyle; }
    // Stores "list" after "grid" and "grid" after anything else.
    void toggleViewStyle();

    QString searchText() const;
    void setSearchText(const QString &text);

    QList<TolviThemeDefinition> appearanceThemes() const;
    QList<TolviThemeDefinition> filteredThemes() const;

    // The imported theme waiting for the delete confirmation, while the dialog is shown.
    const std::optional<TolviThemeDefinition> &themeToDelete() const { return m_themeToDelete; }
    TolviConfirmationSheet *deleteConfirmation() const { return m_deleteDialog; }

    // The themes the grid lays out, in order: one place in the grid each.
    const QList<TolviThemeDefinition> &shownThemes() const { return m_shown; }
    // The cards built, in order: those of the places in view and near it. Cards are built
    // only there, so ten thousand themes open as fast as twenty.
    QList<ThemeCard *> cards() const;
    // Scrolls the theme's place into view and returns its card; null when the theme is not
    // shown.
    ThemeCard *revealCard(const QString &themeID);
    QAbstractButton *viewStyleButton() const { return m_viewStyleButton; }
    TolviProminentButton *importButton() const { return m_importButton; }
    QLineEdit *filterField() const { return m_filterField; }
    QAbstractButton *clearFilterButton() const { return m_clearButton; }
    // Shown instead of the cards while the filter matches nothing.
    QWidget *emptyState() const;
    ThemedText *emptyStateText() const;
    QScrollArea *scrollArea() const { return m_scrollArea; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class CardSlot;
    void refresh();
    // Builds the cards of the places in view (and half a screen around it), takes back the
    // others for reuse, and puts each card on its place.
    void placeCards();
    ThemeCard *makeCard(const TolviThemeDefinition &theme);
    void fillCard(ThemeCard &card, const TolviThemeDefinition &theme);
    void confirmDeletion(const TolviThemeDefinition &theme);
    void updateViewStyleButton();
    void updateColors();

    ImportThemeWindowController &m_importWindow;
    TolviThemeManager &m_manager;
    DefaultsStore &m_defaults;
    std::optional<TolviThemeDefinition> m_themeToDelete;
    QPointer<TolviConfirmationSheet> m_deleteDialog;

    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_page = nullptr;
    QAbstractButton *m_viewStyleButton = nullptr;
    TolviProminentButton *m_importButton = nullptr;
    QWidget *m_filterBox = nullptr;
    QLineEdit *m_filterField = nullptr;
    QAbstractButton *m_clearButton = nullptr;
    EmptyStateView *m_emptyState = nullptr;
    QWidget *m_gridHost = nullptr;
    AdaptiveGridLayout *m_grid = nullptr;
    bool m_gridShowsPreviewCards = true;
    QList<TolviThemeDefinition> m_shown;
    QList<CardSlot *> m_slots;           // owned by m_grid, one per shown theme
    QHash<QString, ThemeCard *> m_cards; // by theme id, for the places in view
    QList<ThemeCard *> m_spareCards;     // hidden, of the current layout, ready for reuse
    QSize m_cardSize;                    // of the current layout's cards; every place has it
    bool m_placingCards = false;
};

} // namespace tolvi
