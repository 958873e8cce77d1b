#include "clipboard/PasteBackCoordinator.h"

#include "models/ClipboardItem.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/SyntheticInput.h"
#include "system/TolviLog.h"

#include <algorithm>

namespace tolvi {

namespace {
const QString service = QStringLiteral("PasteBackCoordinator");
} // namespace

PasteBackCoordinator::PasteBackCoordinator(ClipboardPasteboardWriter pasteboardWriter,
                                           Pasteboard &pasteboard, WindowSystem &windowSystem,
                                           SyntheticInput &syntheticInput, Permission permission,
                                           Scheduler &scheduler)
    : m_pasteboardWriter(std::move(pasteboardWriter))
    , m_pasteboard(pasteboard)
    , m_windowSystem(windowSystem)
    , m_syntheticInput(syntheticInput)
    , m_permission(std::move(permission))
    , m_scheduler(scheduler)
{
}

PasteBackCoordinator::~PasteBackCoordinator() = default;

std::optional<RunningApp> PasteBackCoordinator::captureFrontmostApp() const
{
    return m_windowSystem.frontmostApp();
}

void PasteBackCoordinator::pasteBack(const ClipboardItem &item,
                                     const std::optional<RunningApp> &frontmostApp)
{
    if (!m_pasteboardWriter.write(item, m_pasteboard))
        return;

    const bool trusted = m_permission.isTrusted ? m_permission.isTrusted() : false;
    if (!trusted) {
        if (m_permission.presentAccessDeniedAlert)
            m_permission.presentAccessDeniedAlert(accessDeniedText);
        return;
    }

    auto pending = std::make_unique<PendingKeystroke>();
    if (frontmostApp) {
        pending->chord = frontmostApp->pasteChord;
        if (m_windowSystem.activate(*frontmostApp))
            pending->target = *frontmostApp;
    }
    PendingKeystroke *waiting = pending.get();
    pending->poll = m_scheduler.every(focusPollInterval, [this, waiting] { poll(*waiting); });
    m_pending.push_back(std::move(pending));
}

void PasteBackCoordinator::poll(PendingKeystroke &pending)
{
    pending.waited += focusPollInterval;
    if (pending.waited < Scheduler::fromSeconds(keystrokeDelaySeconds))
        return;
    using Focus = WindowSystem::KeyboardFocus;
    const Focus focus =
        pending.target ? m_windowSystem.keyboardFocus(*pending.target) : Focus::inWindow;
    // The keyboard with no window is a manager still at work (weston hands it on only after
    // the panel's window has gone), and is worth the longer wait; with another window it
    // stays there unless we move it.
    const double bound = focus == Focus::nowhere ? focusWaitForManagerSeconds : focusWaitSeconds;
    if (focus != Focus::inWindow && pending.waited < Scheduler::fromSeconds(bound)) {
        // A window manager that has not answered by now may never answer.
        if (!pending.focusedDirectly &&
            pending.waited >= Scheduler::fromSeconds(focusFallbackSeconds)) {
            pending.focusedDirectly = true;
            m_windowSystem.focusDirectly(*pending.target);
        }
        return;
    }
    if (focus != Focus::inWindow) {
        TolviLog::info(
            [&] {
                return QStringLiteral("pasteBack: %1 did not take the keyboard within %2 ms; "
                                      "the paste keys go to the window in front")
                    .arg(pending.target->bundleId)
                    .arg(pending.waited.count());
            },
            service, LogCategories::clipboardStorage);
    }
    send(pending);
}

void PasteBackCoordinator::send(PendingKeystroke &pending)
{
    // The chord of the application pasted into: without one, of the one in front by now.
    PasteChord chord = PasteChord::controlV;
    if (pending.chord) {
        chord = *pending.chord;
    } else if (const auto front = m_windowSystem.frontmostApp()) {
        chord = front->pasteChord;
    }
    if (pastesFromMouseSelection(chord))
        m_pasteboard.offerOnMouseSelection();
    m_syntheticInput.postPasteChord(chord);
    // Last: this ends the poll that called it (a call may cancel itself).
    std::erase_if(m_pending, [&](const std::unique_ptr<PendingKeystroke> &entry) {
        return entry.get() == &pending;
    });
}

} // namespace tolvi
