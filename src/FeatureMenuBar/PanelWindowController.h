#pragma once

#include "DesignSystem/WindowAnimations.h"
#include "FeatureHistoryUI/HistoryPanelView.h"
#include "FeatureMenuBar/TolviPanel.h"
#include "platform/WindowSystem.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace tolvi {

class ClipboardListViewModel;
class CompositorStatus;
class TolviPanel;

// Shows the history panel centred on the screen under the mouse, makes it the active window,
// turns its keys into panel commands, and hides it again on Escape, the toggle, the settings
// button, after a paste from it, and when it stops being the active window. A new panel is
// built for every show and released after every hide.
class PanelWindowController : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        CompositorStatus &compositor;
        WindowMotionContext motion;
        // Activates the panel's window for the global shortcut's key press; may be null.
        WindowSystem *windowSystem = nullptr;
        // The time stamp of the user's latest global-shortcut press (0 for none).
        std::function<quint32()> userEventTime;
        // The mouse position and the screens as (frame, available geometry), for placing.
        std::function<QPoint()> cursorPosition;
        std::function<std::vector<std::pair<QRect, QRect>>()> screens;
        std::function<std::optional<QRect>()> primaryAvailableGeometry;
        // Hands back what showing the panel left behind (cached pictures, freed heap); run
        // once the panel has been hidden for a moment. May be empty.
        std::function<void()> releaseMemory;
        // `releaseHistoryCaches` (may be empty) hands back the page caches of the history's
        // database connections.
        static Services standard(WindowSystem *windowSystem,
                                 std::function<void()> releaseHistoryCaches = {});
    };

    PanelWindowController(ClipboardListViewModel &viewModel, Services services,
                          QObject *parent = nullptr);
    ~PanelWindowController() override;

    // Whether the panel is meant to be visible (a panel fading out already counts as hidden).
    bool isVisible() const { return m_isVisibleIntent; }
    void toggle();
    void show();
    // The animated hide; `resetState` is handed on to the panel view with didHide.
    void hide(bool resetState);
    void setOnOpenSettings(std::function<void()> action) { m_onOpenSettings = std::move(action); }
    const std::function<void()> &onOpenSettings() const { return m_onOpenSettings; }

    // How long the panel stays hidden before releaseMemory runs: a panel toggled straight
    // back finds its pictures still cached.
    static constexpr int releaseDelayMs = 1000;
    // How long after a hide the window manager has to hand the keyboard on itself.
    static constexpr int keyboardCheckDelayMs = 200;

    // The panel shown or fading out; null when none.
    TolviPanel *panel() const { return m_panel; }

    // The panel's origin for a mouse at `mouse`: the first screen whose frame holds the point,
    // else the main screen, centred on its available geometry; none without any screen.
    static std::optional<QPoint> originFor(QPoint mouse,
                                           const std::vector<std::pair<QRect, QRect>> &screens,
                                           std::optional<QRect> primaryAvailableGeometry);

    // What a key press in the active panel does: a command for the panel view, or hiding the
    // panel (Escape), or neither; and whether the key is swallowed. Modifiers do not matter.
    struct KeyCommand
    {
        std::optional<HistoryPanelView::Command> command;
        bool hides = false;
        bool swallowed = false;
    };
    static KeyCommand commandForKey(int key, const QString &searchQuery);

signals:
    // To the panel views: a command from the keys, the panel shown, the panel ordered out
    // (`resetState` as handed to hide).
    void commandGiven(HistoryPanelView::Command command);
    void didShow();
    void didHide(bool resetState);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void positionPanel();
    void activatePanel();
    void installKeyMonitor();
    void removeKeyMonitor();
    void hideImmediately(bool resetState);
    void announceDidHide(bool resetState);
    // A moment after the panel went, gives the keyboard back to `front` if no window has it.
    void returnKeyboardIfLost(const std::optional<RunningApp> &front);
    void panelDidResignKey();
    void dropPanel(TolviPanel *panel);

    ClipboardListViewModel &m_viewModel;
    Services m_services;
    QPointer<TolviPanel> m_panel;
    bool m_keyMonitorInstalled = false;
    std::function<void()> m_onOpenSettings;
    bool m_isVisibleIntent = false;
    // The panel stopped being the active window while its background was held.
    bool m_resignedWhileDragged = false;
    QMetaObject::Connection m_pendingActivation;
    QTimer m_releaseTimer;
};

} // namespace tolvi
