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

// The two structures of one read or one write, made together and destroyed together; both
// are null when libpng could not make them (isValid()). Errors jump back through jumpBack
// and warnings are ignored.
//
// libpng reports an error by a long jump back to where a call set it up. The functions that
// set it up hold nothing that needs destroying, so the jump skips no destructor.
struct Handles
{
    enum class Direction { read, write };

    explicit Handles(Direction direction) : direction(direction)
    {
        png =
            direction == Direction::read
                ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, ignoreWarning)
                : png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, ignoreWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~Handles()
    {
        if (!png)
            return;
        if (direction == Direction::read)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        else
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
    Handles(const Handles &) = delete;
    Handles &operator=(const Handles &) = delete;

    bool isValid() const { return png && info; }

    const Direction direction;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

} // namespace tolvi::png
