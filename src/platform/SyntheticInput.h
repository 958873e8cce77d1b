#pragma once

namespace tolvi {

// The keys that paste in the target window: Ctrl+V, and Ctrl+Shift+V in terminal emulators,
// where Ctrl+V reaches the shell as a literal ^V.
enum class PasteChord { controlV, controlShiftV };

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
