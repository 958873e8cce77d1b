#pragma once

#include "FeatureMenuBar/ShellWindow.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tolvi {

class AccessibilityPermissionMonitor;

// The first-run window's content: the welcome, the recorder of the panel shortcut, whether
// pasting is permitted (with a way to find out how when it is not), and "Get Started", which
// is enabled once it is.
class OnboardingView : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize size{480, 540};

    OnboardingView(AccessibilityPermissionMonitor &monitor, std::function<void()> onFinish,
                   QWidget *parent = nullptr);

    QPushButton *getStartedButton() const { return m_getStarted; }
    QPushButton *grantAccessButton() const { return m_grantAccess; }
    // The "Granted" mark and text, shown instead of "Grant Access" while pasting is permitted.
    QWidget *grantedRow() const { return m_grantedRow; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyTheme();
    void showPermission(bool granted);

    AccessibilityPermissionMonitor &m_monitor;
    std::function<void()> m_onFinish;
    QLabel *m_title;
    QLabel *m_introduction;
    QLabel *m_shortcutLabel;
    QLabel *m_shortcutHint;
    QLabel *m_accessibilityLabel;
    QWidget *m_grantedRow;
    QLabel *m_grantedMark;
    QLabel *m_granted;
    QPushButton *m_grantAccess;
    QPushButton *m_getStarted;
    QWidget *m_divider;
};

// Shows the first-run window: built on the first show() and reused after. "Get Started"
// closes it and then calls the finish action; Escape or the window manager's close only
// closes it, so the next start shows it again.
class OnboardingWindowController : public QObject
{
    Q_OBJECT
public:
    explicit OnboardingWindowController(std::function<void()> onFinish, QObject *parent = nullptr);
    OnboardingWindowController(std::function<void()> onFinish,
                               AccessibilityPermissionMonitor &monitor, QObject *parent = nullptr);
    ~OnboardingWindowController() override;

    void show();
    ShellWindow *window() const { return m_window; }
    OnboardingView *view() const { return m_view; }

private:
    std::function<void()> m_onFinish;
    AccessibilityPermissionMonitor *m_monitor;
    QPointer<ShellWindow> m_window;
    QPointer<OnboardingView> m_view;
};

} // namespace tolvi
