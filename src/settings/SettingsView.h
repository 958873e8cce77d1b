#pragma once

#include "settings/SettingsServices.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QPropertyAnimation;

class QVariantAnimation;

namespace tolvi {

class NumberedShortcutsController;
class SettingsStore;
class TolviThemeManager;
class TolviVibrancyView;

// The tabs of the settings sidebar, in sidebar order.
enum class SettingsTab { general, shortcuts, appearance };

struct SettingsTabInfo
{
    SettingsTab tab;
    const char *rawValue;
    const char *symbol;
    const char *title;
};
inline constexpr std::array<SettingsTabInfo, 3> settingsTabs{{
    {SettingsTab::general, "general", "gearshape", "General"},
    {SettingsTab::shortcuts, "shortcuts", "command", "Shortcuts"},
    {SettingsTab::appearance, "appearance", "paintpalette", "Themes"},
}};
const SettingsTabInfo &settingsTabInfo(SettingsTab tab);
// The tab whose raw value is exactly the text; none for any other text.
std::optional<SettingsTab> settingsTabFromRawValue(const QString &rawValue);
// The vertical drift of a change of tab: -10 when the new tab comes before the current one in
// the sidebar, +10 otherwise.
int tabDrift(SettingsTab from, SettingsTab to);

// One tab of the sidebar: its symbol and title across the sidebar's width. The selected one
// is drawn on the accent highlight (which the sidebar slides behind it); the others show a
// faint fill while the pointer is over them.
class SidebarButton : public QAbstractButton
{
    Q_OBJECT
public:
    SidebarButton(SettingsTab tab, TolviThemeManager &manager, QWidget *parent = nullptr);
    SettingsTab tab() const { return m_tab; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const { return m_hovering; }
    // How far the hover fill and the selected colours are drawn, 0 to 1: they follow the
    // pointer and the selection with a short spring.
    qreal hoverProgress() const { return m_hoverProgress; }
    qreal selectionProgress() const { return m_selectionProgress; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SettingsTab m_tab;
    TolviThemeManager &m_manager;
    bool m_selected = false;
    bool m_hovering = false;
    qreal m_hoverProgress = 0;
    qreal m_selectionProgress = 0;
    QVariantAnimation *m_hoverAnimation;
    QVariantAnimation *m_selectionAnimation;
};

// The root of the settings window: the sidebar of three tabs and the pane of the selected
// one. A change of tab builds the new pane afresh (its state starts anew), slides it in from
// 10 px below (or above, going up the list) while it fades in, and the old pane leaves the
// opposite way.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    using PaneFactory = std::function<QWidget *()>;

    // The size the window opens at where the screen has room for it.
    static constexpr QSize usualSize{800, 550};
    // The smallest it may be made: it fits a 1366 x 768 screen at 125 % (1093 x 614) and a
    // 1080-line screen at 200 % (960 x 540), each with a panel and a title bar. The panes
    // scroll up and down; their rows (the shortcut recorder beside its title, the modifier
    // keys) need about this width.
    static constexpr QSize smallestSize{760, 440};

    SettingsView(SettingsStore &settingsStore,
                 NumberedShortcutsController &numberedShortcutsController,
                 std::function<void()> onClearHistory, const SettingsServices &services,
                 QWidget *parent = nullptr);
    ~SettingsView() override;

    // The Themes tab's pane; without one the tab shows an empty pane.
    void setThemesPaneFactory(PaneFactory factory);

    SettingsTab selectedTab() const { return m_selectedTab; }
    int currentTabDrift() const { return m_tabDrift; }
    // What a sidebar button does. Selecting the selected tab does nothing.
    void select(SettingsTab tab);
    // The pane of the selected tab.
    QWidget *currentPane() const { return m_pane; }
    SidebarButton *sidebarButton(SettingsTab tab) const;
    // The sliding accent highlight behind the selected button.
    QWidget *selectionHighlight() const { return m_highlight; }
    // Finishes running transitions at once (tests, and a window about to be captured).
    void finishTransitions();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *detailContent(SettingsTab tab);
    void placeHighlight(bool animated);

    SettingsStore &m_settingsStore;
    NumberedShortcutsController &m_numberedShortcuts;
    std::function<void()> m_onClearHistory;
    SettingsServices m_services;
    ApplicationNameCache m_names;
    PaneFactory m_themesPane;

    SettingsTab m_selectedTab = SettingsTab::general;
    int m_tabDrift = 10;
    QWidget *m_sidebar = nullptr;
    TolviVibrancyView *m_sidebarBackground = nullptr;
    QWidget *m_highlight = nullptr;
    std::array<SidebarButton *, 3> m_buttons{};
    QWidget *m_detail = nullptr;
    QPointer<QWidget> m_pane;
    QPointer<QWidget> m_leavingPane;
    QPointer<QPropertyAnimation> m_highlightAnimation;
    QList<QPointer<QObject>> m_transitions;
};

} // namespace tolvi
