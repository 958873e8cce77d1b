#include "platform/x11/TerminalPasteChords.h"

#include <array>

namespace tolvi::TerminalPasteChords {

namespace {

// Most terminals bind Ctrl+Shift+V to the clipboard, since Ctrl+V reaches their shell as a
// literal ^V. A stock xterm binds nothing to the clipboard: Shift+Insert pastes its mouse
// selection, where the item is offered too. Entries are for windows whose desktop entry
// cannot be found or does not say it is a terminal.
constexpr std::array terminals{
    Terminal{"xterm", PasteChord::shiftInsert},
    Terminal{"uxterm", PasteChord::shiftInsert},
    Terminal{"urxvt", PasteChord::controlShiftV},
    Terminal{"rxvt", PasteChord::controlShiftV},
    Terminal{"st", PasteChord::controlShiftV},
    Terminal{"st-256color", PasteChord::controlShiftV},
    Terminal{"alacritty", PasteChord::controlShiftV},
    Terminal{"kitty", PasteChord::controlShiftV},
    Terminal{"konsole", PasteChord::controlShiftV},
    Terminal{"gnome-terminal", PasteChord::controlShiftV},
    Terminal{"gnome-terminal-server", PasteChord::controlShiftV},
    Terminal{"xfce4-terminal", PasteChord::controlShiftV},
    Terminal{"lxterminal", PasteChord::controlShiftV},
    Terminal{"mate-terminal", PasteChord::controlShiftV},
    Terminal{"terminator", PasteChord::controlShiftV},
    Terminal{"tilix", PasteChord::controlShiftV},
    Terminal{"qterminal", PasteChord::controlShiftV},
    Terminal{"sakura", PasteChord::controlShiftV},
    Terminal{"terminology", PasteChord::controlShiftV},
    Terminal{"wezterm", PasteChord::controlShiftV},
    Terminal{"org.wezfurlong.wezterm", PasteChord::controlShiftV},
    Terminal{"foot", PasteChord::controlShiftV},
    Terminal{"tilda", PasteChord::controlShiftV},
    Terminal{"guake", PasteChord::controlShiftV},
    Terminal{"yakuake", PasteChord::controlShiftV},
    Terminal{"cool-retro-term", PasteChord::controlShiftV},
    Terminal{"eterm", PasteChord::controlShiftV},
};

std::optional<PasteChord> forName(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    for (const Terminal &terminal : terminals)
        if (name.compare(QLatin1String(terminal.windowClass), Qt::CaseInsensitive) == 0)
            return terminal.chord;
    return std::nullopt;
}

} // namespace

std::span<const Terminal> knownTerminals()
{
    return terminals;
}

std::optional<PasteChord> forWindowClass(const QString &instance, const QString &className)
{
    if (const std::optional<PasteChord> chord = forName(instance))
        return chord;
    return forName(className);
}

PasteChord forWindow(const QString &instance, const QString &className,
                     bool entryIsTerminalEmulator)
{
    if (const std::optional<PasteChord> chord = forWindowClass(instance, className))
        return *chord;
    return entryIsTerminalEmulator ? PasteChord::controlShiftV : PasteChord::controlV;
}

} // namespace tolvi::TerminalPasteChords
