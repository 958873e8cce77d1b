/*
 * Builds a probe that includes the clipboard item header and returns 0, because sizeof is never
 * zero in C++.
 */
#include "models/ClipboardItem.h"

int layeringProbe()
{
    return sizeof(tolvi::ClipboardItem) > 0 ? 0 : 1;
}
