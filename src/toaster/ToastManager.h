#pragma once

#include "toaster/ToastData.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

namespace tolvi {

class Clock;
class DefaultsStore;
class ScheduledCall;
class Scheduler;

// Decides which one toast is on screen and when it goes. A new toast replaces the current
// one at once; a toast with a positive duration leaves by itself: `isPresented` turns false
// and, 0.3 s later, `current` is cleared. Toasts can be switched off ("Toaster.isEnabled");
// a value written there from outside the program takes effect at once.
class ToastManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)

public:
    static inline const QString enabledKey = QStringLiteral("Toaster.isEnabled");
    static constexpr double leavingDuration = 0.3;
    static constexpr double minLoadingDisplayDuration = 0.6;
    static constexpr double loadingDebounceDelay = 0.5;

    // The enabled state a manager takes at creation when nothing usable is stored.
    static bool defaultIsEnabled;

    // The one manager of the program, over the user's defaults; made on first use.
    static ToastManager &shared();

    // Copies an older Boolean setting into "Toaster.isEnabled" when that key is absent.
    static void migrateLegacyEnabledSetting(const QString &fromKey, DefaultsStore &defaults);

    ToastManager(DefaultsStore &defaults, Scheduler &scheduler, Clock &clock,
                 QObject *parent = nullptr);
    ~ToastManager() override;

    const std::optional<ToastData> &current() const { return m_current; }
    bool isPresented() const { return m_isPresented; }
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled);

    void show(const QString &message, ToastStyle style, double duration, bool isWarning);
    void success(const QString &message, double duration);
    void info(const QString &message, double duration);
    void error(const QString &message, double duration);
    void showSuccess(const QString &message, double duration) { success(message, duration); }
    void showInfo(const QString &message, double duration) { info(message, duration); }
    void showError(const QString &message, double duration) { error(message, duration); }

    // A loading toast appears only if the operation outlasts the debounce delay, and once
    // shown stays at least minLoadingDisplayDuration before its outcome replaces it.
    void loading(const QString &message);
    void showLoading(const QString &message) { loading(message); }
    void updateLoading(const QString &message);
    void completeLoading(const QString &message, double duration, bool isWarning);
    void failLoading(const QString &message, double duration);

    void dismiss();
    void cancelAllPendingWork();

signals:
    void currentChanged();
    void isPresentedChanged(bool isPresented);
    void isEnabledChanged(bool isEnabled);

private:
    void setCurrent(std::optional<ToastData> toast);
    void setPresented(bool presented);
    void finishLoading(const QString &message, ToastStyle style, double duration, bool isWarning);
    void followStoredSetting();

    DefaultsStore &m_defaults;
    Scheduler &m_scheduler;
    Clock &m_clock;
    std::optional<ToastData> m_current;
    bool m_isPresented = false;
    bool m_isEnabled = true;
    bool m_defaultIsEnabled = true; // defaultIsEnabled when this manager was made
    std::unique_ptr<ScheduledCall> m_dismissTask;
    std::optional<QDateTime> m_loadingStartTime;
    std::unique_ptr<ScheduledCall> m_pendingCompletion;
    std::unique_ptr<ScheduledCall> m_loadingDebounceWork;
};

} // namespace tolvi
