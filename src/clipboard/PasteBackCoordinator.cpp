#include "clipboard/PasteBackCoordinator.h"

#include "models/ClipboardItem.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/SyntheticInput.h"

#include <algorithm>

namespace tolvi {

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

    if (frontmostApp)
        m_windowSystem.activate(*frontmostApp);

    std::erase_if(m_pending, [](const PendingKeystroke &pending) { return *pending.done; });
    auto done = std::make_shared<bool>(false);
    SyntheticInput *input = &m_syntheticInput;
    WindowSystem *windows = &m_windowSystem;
    // Nothing waits for the activation to finish: the chord goes to whatever is in front
    // when it arrives. It is the chord of the application pasted into: without one, of the
    // one in front by then.
    const std::optional<PasteChord> recordedChord =
        frontmostApp ? std::optional<PasteChord>(frontmostApp->pasteChord) : std::nullopt;
    Pasteboard *pasteboard = &m_pasteboard;
    m_pending.push_back(PendingKeystroke{
        done, m_scheduler.after(Scheduler::fromSeconds(keystrokeDelaySeconds),
                                [input, windows, pasteboard, recordedChord, done] {
                                    *done = true;
                                    PasteChord chord = PasteChord::controlV;
                                    if (recordedChord) {
                                        chord = *recordedChord;
                                    } else if (const auto front = windows->frontmostApp()) {
                                        chord = front->pasteChord;
                                    }
                                    if (pastesFromMouseSelection(chord))
                                        pasteboard->offerOnMouseSelection();
                                    input->postPasteChord(chord);
                                })});
}

} // namespace tolvi
