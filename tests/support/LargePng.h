#pragma once

#include <QSize>
#include <QString>

#include <functional>

namespace tolvi::test {

// Writes a PNG of `size` row by row, never holding the whole image, so a test can make a
// screenshot of any size or a file that unpacks to gigabytes. Pixels are 8-bit RGB, or RGBA
// with `alpha`; `fill(y, row)` fills one row (width * 3 or 4 bytes). Fast compression.
void writePngByRows(const QString &path, const QSize &size, bool alpha, bool interlaced,
                    const std::function<void(int y, unsigned char *row)> &fill);

} // namespace tolvi::test
