/*
 * Drives a single on-screen toast. show() replaces any current toast and, for a positive duration,
 * schedules it to be hidden and then cleared after a leaving delay. A loading toast appears only
 * after a debounce delay and, once shown, stays up at least a minimum time before its result
 * replaces it. Scheduled steps recheck the current toast before acting. The enabled flag follows
 * enabledKey in the defaults, and while it is off new toasts are ignored.
 */
#include "toaster/ToastManager.h"

#include "platform/Clock.h"
#include "platform/DefaultsStore.h"

namespace tolvi {

bool ToastManager::defaultIsEnabled = true;

ToastManager &ToastManager::shared()
{
    // A function-local static, built on first use with the standard defaults, the main-thread
    // scheduler and the system clock.
    static ToastManager manager(DefaultsStore::standard(), Scheduler::mainThread(),
                                Clock::system());
    return manager;
}

void ToastManager::migrateLegacyEnabledSetting(const QString &fromKey, DefaultsStore &defaults)
{
    // An existing new key always wins. The legacy value is copied only when it is a bool, and the
    // legacy key is left in place.
    if (defaults.contains(enabledKey))
        return;
    if (const auto legacy = defaults.boolIfBool(fromKey))
        defaults.setBool(enabledKey, *legacy);
}

ToastManager::ToastManager(DefaultsStore &defaults, Scheduler &scheduler, Clock &clock,
                           QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_clock(clock)
    , m_isEnabled(defaults.boolIfBool(enabledKey).value_or(defaultIsEnabled))
    , m_defaultIsEnabled(defaultIsEnabled)
{
    // "Toaster.isEnabled" written from outside (tolvi-defaults, another process) is followed
    // while the program runs; nothing is written back.
    connect(&defaults, &DefaultsStore::reloaded, this, &ToastManager::followStoredSetting);
    connect(&defaults, &DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == enabledKey)
            followStoredSetting();
    });
}

void ToastManager::followStoredSetting()
{
    // m_defaultIsEnabled, fixed at construction, is the fallback, so later changes to the static
    // defaultIsEnabled do not affect this instance. Nothing is emitted when the value is
    // unchanged.
    const bool enabled = m_defaults.boolIfBool(enabledKey).value_or(m_defaultIsEnabled);
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    emit isEnabledChanged(enabled);
}

ToastManager::~ToastManager() = default;

void ToastManager::setEnabled(bool enabled)
{
    // Unlike followStoredSetting(), this emits even when the value is unchanged, and it then
    // writes the key.
    m_isEnabled = enabled;
    emit isEnabledChanged(enabled);
    m_defaults.setBool(enabledKey, enabled);
}

void ToastManager::setCurrent(std::optional<ToastData> toast)
{
    m_current = std::move(toast);
    emit currentChanged();
}

void ToastManager::setPresented(bool presented)
{
    m_isPresented = presented;
    emit isPresentedChanged(presented);
}

void ToastManager::show(const QString &message, ToastStyle style, double duration, bool isWarning)
{
    // While disabled nothing happens, and earlier scheduled work is left as it is.
    if (!m_isEnabled)
        return;
    // The handles of any earlier debounce, completion and dismissal are dropped before the new
    // toast appears.
    m_loadingDebounceWork.reset();
    m_pendingCompletion.reset();
    m_dismissTask.reset();

    const ToastData toast(message, style, duration, isWarning);
    const QUuid id = toast.id;
    setCurrent(toast);
    setPresented(true);
    // A duration of 0, a negative one or NaN leaves the toast up until dismiss(),
    // cancelAllPendingWork() or another toast replaces it.
    if (!(duration > 0))
        return;

    // Only the id is captured, so the timer does nothing if another toast has replaced this one.
    // After hiding, the record is cleared leavingDuration later, but only if nothing was presented
    // again in the meantime.
    m_dismissTask = m_scheduler.after(Scheduler::fromSeconds(duration), [this, id] {
        if (!m_current || m_current->id != id)
            return;
        setPresented(false);
        m_dismissTask = m_scheduler.after(Scheduler::fromSeconds(leavingDuration), [this] {
            if (!m_isPresented)
                setCurrent(std::nullopt);
        });
    });
}

void ToastManager::success(const QString &message, double duration)
{
    show(message, ToastStyle::success, duration, false);
}

void ToastManager::info(const QString &message, double duration)
{
    show(message, ToastStyle::info, duration, false);
}

void ToastManager::error(const QString &message, double duration)
{
    show(message, ToastStyle::error, duration, false);
}

void ToastManager::loading(const QString &message)
{
    if (!m_isEnabled)
        return;
    m_pendingCompletion.reset();
    // Assigning the handle replaces any earlier debounce. If finishLoading() comes before the
    // delay ends, the loading toast is never shown.
    m_loadingDebounceWork =
        m_scheduler.after(Scheduler::fromSeconds(loadingDebounceDelay), [this, message] {
            // The start time is taken when the toast appears, not when loading() was called, so
            // the minimum display time counts from what the user saw.
            m_loadingStartTime = m_clock.now();
            // show() drops the debounce handle, which is the call running now.
            show(message, ToastStyle::loading, 0, false);
        });
}

void ToastManager::updateLoading(const QString &message)
{
    if (!m_current || m_current->style != ToastStyle::loading)
        return;
    // The replacement record gets a new id and keeps duration 0, so no dismissal is scheduled.
    setCurrent(ToastData(message, ToastStyle::loading, 0, false));
}

void ToastManager::completeLoading(const QString &message, double duration, bool isWarning)
{
    finishLoading(message, ToastStyle::success, duration, isWarning);
}

void ToastManager::failLoading(const QString &message, double duration)
{
    finishLoading(message, ToastStyle::error, duration, false);
}

void ToastManager::finishLoading(const QString &message, ToastStyle style, double duration,
                                 bool isWarning)
{
    // Still debouncing means the loading toast never appeared, so the result is shown at once with
    // no minimum wait.
    if (m_loadingDebounceWork) {
        m_loadingDebounceWork.reset();
        show(message, style, duration, isWarning);
        return;
    }
    // Nothing to finish when no loading toast is current, for example after another toast replaced
    // it.
    if (!m_current || m_current->style != ToastStyle::loading)
        return;
    m_pendingCompletion.reset();

    // Without a start time, elapsed equals the minimum and the delay is 0. Example with a minimum
    // of, say, 1 s: a loading toast shown for 0.3 s waits 0.7 s, and one shown for 2 s waits 0.
    double elapsed = minLoadingDisplayDuration;
    if (m_loadingStartTime)
        elapsed = double(m_loadingStartTime->msecsTo(m_clock.now())) / 1000.0;
    double delay = minLoadingDisplayDuration - elapsed;
    if (!(delay > 0))
        delay = 0;

    m_pendingCompletion = m_scheduler.after(
        Scheduler::fromSeconds(delay), [this, message, style, duration, isWarning] {
            // Checked again when the timer fires, because the loading toast may have been replaced
            // or cleared by then.
            if (!m_current || m_current->style != ToastStyle::loading)
                return;
            show(message, style, duration, isWarning);
        });
}

void ToastManager::dismiss()
{
    if (!m_current)
        return;
    setPresented(false);
    // Clears the record leavingDuration after hiding it, whatever is presented at that time; the
    // handle replaces any earlier dismissal timer.
    m_dismissTask = m_scheduler.after(Scheduler::fromSeconds(leavingDuration),
                                      [this] { setCurrent(std::nullopt); });
}

void ToastManager::cancelAllPendingWork()
{
    // Drops every scheduled handle and the loading start time, then clears and hides the toast at
    // once, with no leaving delay.
    m_dismissTask.reset();
    m_pendingCompletion.reset();
    m_loadingDebounceWork.reset();
    m_loadingStartTime.reset();
    setCurrent(std::nullopt);
    setPresented(false);
}

} // namespace tolvi
