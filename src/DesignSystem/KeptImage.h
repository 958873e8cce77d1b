#pragma once

#include <QImage>
#include <QPixmap>

namespace tolvi::KeptImage {

// An image painted on keeps its paint engine (the rasterizer's buffers, tens of KB) for as
// long as its pixels live. Pictures that live on (menu symbols, tray icons) are handed on as
// a pixmap of a copy of the pixels alone, and the engine goes with the painted original.
QPixmap pixmap(const QImage &painted);

} // namespace tolvi::KeptImage
