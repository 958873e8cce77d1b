#pragma once

#include "platform/SyntheticInput.h"

#include <QString>

#include <optional>
#include <span>

namespace tolvi::TerminalPasteChords {

// A terminal emulator known by its window class, and the chord that pastes the clipboard
// into it.
struct Terminal
{
    const char *windowClass;
    PasteChord chord;
};

// Every terminal the program knows by name; the one place that says how each one pastes.
std::span<const Terminal> knownTerminals();

// The chord of the terminal whose WM_CLASS instance or class name is given (compared
// without regard to case); none for a window that is no known terminal.
std::optional<PasteChord> forWindowClass(const QString &instance, const QString &className);

// The chord that pastes into an application window: a known terminal's own, else
// Ctrl+Shift+V when its desktop entry files it as a terminal emulator, else Ctrl+V.
PasteChord forWindow(const QString &instance, const QString &className,
                     bool entryIsTerminalEmulator);

} // namespace tolvi::TerminalPasteChords
