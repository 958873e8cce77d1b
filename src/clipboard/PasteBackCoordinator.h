#pragma once

#include "clipboard/ClipboardPasteboardWriter.h"
#include "platform/WindowSystem.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolvi {

class Pasteboard;
class ScheduledCall;
class Scheduler;
class SyntheticInput;
struct ClipboardItem;

// Pastes a history item into the application that was in front before Tolvi took focus:
// writes it to the general pasteboard, asks for that application to be brought back, and
// types the paste chord once it has the keyboard, 0.05 s after the request at the earliest.
// Window managers differ: most grant the request at once, some take their time, and some
// ignore it; so the coordinator looks for the focus and gives it to the window itself when
// the manager has not within 0.2 s. The chord goes out at the latest after 0.5 s while
// another window keeps the keyboard, or after 3 s while no window has it (weston hands the
// keyboard on only a second or two after the panel has gone, and undoes focus given behind
// its back), into whatever has it then. Without permission to post input the item stays on
// the pasteboard and an alert says why nothing was pasted.
class PasteBackCoordinator
{
public:
    // The check that synthetic paste is possible and the alert shown when it is not (see the
    // system services' AccessibilityPermission), handed in so that this engine piece needs no
    // window of its own.
    struct Permission
    {
        std::function<bool()> isTrusted;
        std::function<void(const QString &informativeText)> presentAccessDeniedAlert;
    };

    static inline const QString accessDeniedText = QStringLiteral(
        "The item was copied, but Tolvi cannot paste it automatically: this display does not "
        "offer the XTEST extension that pasting needs, or it is a Wayland session. Paste it "
        "with Ctrl+V for now.");
    static constexpr double keystrokeDelaySeconds = 0.05;
    // The activation has not reached the window by then: the focus is given directly.
    static constexpr double focusFallbackSeconds = 0.2;
    // The chord goes out by then whether or not the focus came: while another window has
    // the keyboard, and while no window has it.
    static constexpr double focusWaitSeconds = 0.5;
    static constexpr double focusWaitForManagerSeconds = 3.0;
    // How often the focus is looked for meanwhile.
    static constexpr std::chrono::milliseconds focusPollInterval{10};

    PasteBackCoordinator(ClipboardPasteboardWriter pasteboardWriter, Pasteboard &pasteboard,
                         WindowSystem &windowSystem, SyntheticInput &syntheticInput,
                         Permission permission, Scheduler &scheduler);
    ~PasteBackCoordinator();
    PasteBackCoordinator(const PasteBackCoordinator &) = delete;
    PasteBackCoordinator &operator=(const PasteBackCoordinator &) = delete;

    // The application in front now, or none. Callers capture it before their own window
    // takes focus.
    std::optional<RunningApp> captureFrontmostApp() const;

    // Returns before the keystroke is sent; reports nothing.
    void pasteBack(const ClipboardItem &item, const std::optional<RunningApp> &frontmostApp);

    const ClipboardPasteboardWriter &pasteboardWriter() const { return m_pasteboardWriter; }

private:
    // A chord waiting for its window to take the keyboard.
    struct PendingKeystroke
    {
        // The window brought back; none when no application was recorded or its window is
        // gone, and the chord simply goes out after the delay.
        std::optional<RunningApp> target;
        // The recorded application's chord; none: that of the window in front by then.
        std::optional<PasteChord> chord;
        std::chrono::milliseconds waited{0};
        bool focusedDirectly = false;
        std::unique_ptr<ScheduledCall> poll;
    };

    // One look for the focus; sends the chord when it is time.
    void poll(PendingKeystroke &pending);
    void send(PendingKeystroke &pending);

    ClipboardPasteboardWriter m_pasteboardWriter;
    Pasteboard &m_pasteboard;
    WindowSystem &m_windowSystem;
    SyntheticInput &m_syntheticInput;
    Permission m_permission;
    Scheduler &m_scheduler;
    // Every keystroke scheduled and not yet sent: a second paste-back within the delay
    // sends a second chord, as the first one is not cancelled.
    std::vector<std::unique_ptr<PendingKeystroke>> m_pending;
};

} // namespace tolvi
