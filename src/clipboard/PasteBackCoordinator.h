#pragma once

#include "clipboard/ClipboardPasteboardWriter.h"
#include "platform/WindowSystem.h"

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
// writes it to the general pasteboard, brings that application back, and 0.05 s later
// types the paste chord into whatever is in front then. Without permission to post input
// the item stays on the pasteboard and an alert says why nothing was pasted.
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
    struct PendingKeystroke
    {
        std::shared_ptr<bool> done;
        std::unique_ptr<ScheduledCall> call;
    };

    ClipboardPasteboardWriter m_pasteboardWriter;
    Pasteboard &m_pasteboard;
    WindowSystem &m_windowSystem;
    SyntheticInput &m_syntheticInput;
    Permission m_permission;
    Scheduler &m_scheduler;
    // Every keystroke scheduled and not yet sent: a second paste-back within the delay
    // sends a second chord, as the first one is not cancelled.
    std::vector<PendingKeystroke> m_pending;
};

} // namespace tolvi
