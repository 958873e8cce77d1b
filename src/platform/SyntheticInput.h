#pragma once

namespace tolvi {

// Posts keyboard input to the display as if typed.
class SyntheticInput
{
public:
    virtual ~SyntheticInput() = default;
    // The display accepts synthetic input (X11 with the XTEST extension).
    virtual bool isAvailable() const = 0;
    // The platform's paste chord: first releases every modifier still held, then
    // Control+V down and up. False when it could not be posted.
    virtual bool postPasteChord() = 0;
};

} // namespace tolvi
