#pragma once

namespace tolvi {

// The keys that paste in the target window: Ctrl+V; Ctrl+Shift+V in terminal emulators,
// where Ctrl+V reaches the shell as a literal ^V; Shift+Insert in the terminals that bind
// no key to the clipboard at all (a stock xterm pastes only the mouse selection, PRIMARY).
enum class PasteChord { controlV, controlShiftV, shiftInsert };

// The chord pastes from the mouse selection: the item must be offered there as well.
constexpr bool pastesFromMouseSelection(PasteChord chord)
{
    return chord == PasteChord::shiftInsert;
}

// Posts keyboard input to the display as if typed.
class SyntheticInput
{
public:
    virtual ~SyntheticInput() = default;
    // The display accepts synthetic input (X11 with the XTEST extension).
    virtual bool isAvailable() const = 0;
    // The paste chord: first releases every modifier still held, then the chord's keys
    // down and up. False when it could not be posted.
    virtual bool postPasteChord(PasteChord chord) = 0;
};

} // namespace tolvi
