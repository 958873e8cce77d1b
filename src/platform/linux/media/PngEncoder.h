#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace tolvi::PngEncoder {

// Whether encode() takes the image: 8-bit RGB or RGBA pixels (32-bit RGB and ARGB in any
// premultiplication, RGB888, RGBX/RGBA8888) with no colour space and no text to keep, which
// is every thumbnail and most pictures.
bool takes(const QImage &image);

// The image as a PNG of 8-bit RGB, or RGBA when the format has an alpha channel, written
// through libpng (which reading PNGs loads already). Qt's image writer is not used: for any
// format, PNG included, it first loads every image-format plugin installed (TIFF, WebP, MNG
// and the libraries they bring) to ask whether one wants to write it. Nothing for an image
// this does not take or that libpng refuses.
std::optional<QByteArray> encode(const QImage &image);

} // namespace tolvi::PngEncoder
