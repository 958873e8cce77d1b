#pragma once

#include "platform/ImageCodec.h"

#include <QByteArrayView>
#include <QSize>

#include <functional>
#include <optional>

class QIODevice;

namespace tolvi::PngRowDecoder {

// The most pixels a PNG may have to be decoded at all: a 16K screenshot (133 megapixels)
// fits twice over. Memory does not grow with it (see decode); the time spent inflating does,
// about a second per hundred megapixels, so a file that claims more is refused at once.
inline constexpr qint64 maximumPixels = qint64(1) << 28;

bool isPng(QByteArrayView head);

// Reads the PNG on `device` row by row and averages each block of its pixels into one pixel
// of a picture of the size `outputSize` gives for the image's own size (held at most that
// size). What is held meanwhile is the output picture, one row of the image and one row of
// sums, never the full-size pixels, so a file that unpacks to gigabytes costs no more than a
// small one; an interlaced file, whose rows come in seven passes, keeps sums for the whole
// output instead of one row. Colours come out as 8-bit RGBA, premultiplied. Nothing for bytes
// that are not a whole, readable PNG or that have more than `pixelLimit` pixels.
std::optional<ScaledImage> decode(QIODevice &device,
                                  const std::function<QSize(const QSize &)> &outputSize,
                                  qint64 pixelLimit = maximumPixels);

} // namespace tolvi::PngRowDecoder
