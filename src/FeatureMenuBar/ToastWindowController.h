#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace tolvi {

class CompositorStatus;
class ToastManager;
class ToastView;
class TolviThemeManager;

// The window toasts are shown in: exactly as large as the toast bubble (with room for its
// slide and shadow) at the top centre of the screen under the mouse. It never takes the
// focus, never shows in a task bar or window switcher, and lets every click through. Without
// a compositor it is cut to the bubble's shape, so nothing around the bubble turns black.
class ToastWindowController : public QObject
{
    Q_OBJECT
public:
    // The one controller of the program, over the shared toast manager; made on first use.
    static ToastWindowController &shared();

    // `screenAt` answers the geometry of the screen under the mouse (none without a screen).
    ToastWindowController(ToastManager &toasts, TolviThemeManager &theme,
                          CompositorStatus &compositor,
                          std::function<std::optional<QRect>()> screenAt,
                          QObject *parent = nullptr);
    ~ToastWindowController() override;

    // Moves the window to the top centre of the screen under the mouse.
    void repositionToMouseScreen();

    // The window and its view; none until a toast was first presented, or without a screen.
    QWidget *window() const { return m_window; }
    ToastView *view() const { return m_view; }

    // The geometry of the screen under the mouse (its full frame), else the primary screen's.
    static std::optional<QRect> screenUnderMouse();

private:
    void makeWindow();
    void onPresentedChanged(bool presented);
    void onCurrentChanged();
    void fitToBubble();

    ToastManager &m_toasts;
    TolviThemeManager &m_theme;
    CompositorStatus &m_compositor;
    std::function<std::optional<QRect>()> m_screenAt;
    QPointer<QWidget> m_window;
    ToastView *m_view = nullptr;
    QRect m_screen;
    bool m_hadToast = false;
    bool m_wasPresented = false;
};

} // namespace tolvi
