/*
 * Writes a PNG through libpng's row-by-row write calls into a stdio file, holding only a single
 * row buffer of width times 3 or 4 bytes. Only a failure to open the file is reported, as a
 * std::runtime_error.
 */
#include "support/LargePng.h"

#include <QFile>

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace tolvi::test {

void writePngByRows(const QString &path, const QSize &size, bool alpha, bool interlaced,
                    const std::function<void(int y, unsigned char *row)> &fill)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path.toStdString());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // Level 1 trades file size for speed.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Interlaced rows are handed over whole once per pass; libpng takes each pass's pixels.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    std::vector<unsigned char> row(size_t(size.width()) * (alpha ? 4 : 3));
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < size.height(); ++y) {
            fill(y, row.data());
            png_write_row(png, row.data());
        }
    }
    // Finishes the file; destroying the struct frees both png and info before the file is closed.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

} // namespace tolvi::test
