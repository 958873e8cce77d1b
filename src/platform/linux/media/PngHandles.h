#pragma once

#include <png.h>

namespace tolvi::png {

// Warnings (a bad colour profile, an unknown chunk) change nothing we read or write.
inline void ignoreWarning(png_structp, png_const_charp)
{
}

// A damaged file is an answer, not news: nothing is printed; the call that set up the jump
// with setjmp returns false instead.
[[noreturn]] inline void jumpBack(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// libpng reports an error by a long jump back to where a call set it up. The functions that
// set it up hold nothing that needs destroying, so the jump skips no destructor.
struct Handles
{
    png_structp png = nullptr;
    png_infop info = nullptr;
};

} // namespace tolvi::png
