#include "platform/linux/media/PngRowDecoder.h"

#include <QIODevice>

#include "platform/linux/media/PngHandles.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace tolvi::PngRowDecoder {

namespace {

void readFromDevice(png_structp png, png_bytep data, size_t length)
{
    auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
    qint64 done = 0;
    while (done < qint64(length)) {
        const qint64 read =
            device->read(reinterpret_cast<char *>(data) + done, qint64(length) - done);
        if (read <= 0)
            png_error(png, "the file ends early");
        done += read;
    }
}

using Png = png::Handles;

bool readInfo(Png &p)
{
    if (setjmp(png_jmpbuf(p.png)))
        return false;
    png_read_info(p.png, p.info);
    return true;
}

// Every pixel as 8-bit RGB, or RGBA when the image has any transparency: palettes and low
// bit depths expanded, transparency keys made alpha, grey made colour, 16-bit samples cut to
// their high byte.
bool askForRgb(Png &p)
{
    if (setjmp(png_jmpbuf(p.png)))
        return false;
    png_set_expand(p.png);
    png_set_strip_16(p.png);
    png_set_gray_to_rgb(p.png);
    png_read_update_info(p.png, p.info);
    return true;
}

bool readRow(Png &p, png_bytep row)
{
    if (setjmp(png_jmpbuf(p.png)))
        return false;
    png_read_row(p.png, row, nullptr);
    return true;
}

// Sums the pixels that fall in each output pixel (premultiplied by their alpha) and writes
// their average out once the last of them came. Rows of sums are kept for one output row
// while the rows come in order, for the whole output otherwise.
class BoxAverage
{
public:
    BoxAverage(const QSize &source, const QSize &output, bool rowsInOrder, int channels)
        : m_source(source)
        , m_channels(channels)
        , m_output(output, QImage::Format_RGBA8888_Premultiplied)
        , m_inOrder(rowsInOrder)
        , m_columnOf(size_t(source.width()))
        , m_columnCount(size_t(output.width()), 0)
        , m_runEnd(size_t(output.width()), 0)
        , m_rowCount(size_t(output.height()), 0)
        , m_sums(size_t(4) * output.width() * (rowsInOrder ? 1 : output.height()), 0)
    {
        for (int x = 0; x < source.width(); ++x) {
            m_columnOf[size_t(x)] = int(qint64(x) * output.width() / source.width());
            ++m_columnCount[size_t(m_columnOf[size_t(x)])];
        }
        int end = 0;
        for (int column = 0; column < output.width(); ++column)
            m_runEnd[size_t(column)] = end += m_columnCount[size_t(column)];
        for (int y = 0; y < source.height(); ++y)
            ++m_rowCount[size_t(rowOf(y))];
    }

    bool isValid() const { return !m_output.isNull(); }

    // `count` RGB or RGBA pixels of source row `y`, at columns start, start + step, ...
    void add(int y, const png_byte *pixels, int start, int step, int count)
    {
        const int row = rowOf(y);
        if (m_inOrder && row != m_heldRow) {
            if (m_heldRow >= 0)
                writeRow(m_heldRow);
            m_heldRow = row;
        }
        quint64 *sums = m_sums.data() + size_t(4) * m_output.width() * (m_inOrder ? 0 : row);
        if (start == 0 && step == 1 && count == m_source.width() && m_channels == 3) {
            // A whole opaque row: each output column sums its run of pixels in registers.
            const png_byte *pixel = pixels;
            int x = 0;
            for (int column = 0; column < m_output.width(); ++column) {
                quint64 red = 0, green = 0, blue = 0;
                const int end = m_runEnd[size_t(column)];
                const int run = end - x;
                for (; x < end; ++x, pixel += 3) {
                    red += pixel[0];
                    green += pixel[1];
                    blue += pixel[2];
                }
                quint64 *cell = sums + size_t(4) * column;
                cell[0] += red * 255;
                cell[1] += green * 255;
                cell[2] += blue * 255;
                cell[3] += quint64(run) * 255;
            }
            return;
        }
        if (start == 0 && step == 1 && count == m_source.width()) {
            // A whole row: each output column sums its run of pixels in registers.
            const png_byte *pixel = pixels;
            int x = 0;
            for (int column = 0; column < m_output.width(); ++column) {
                quint64 red = 0, green = 0, blue = 0, alpha = 0;
                for (const int end = m_runEnd[size_t(column)]; x < end; ++x, pixel += 4) {
                    const quint32 a = pixel[3];
                    red += pixel[0] * a;
                    green += pixel[1] * a;
                    blue += pixel[2] * a;
                    alpha += a;
                }
                quint64 *cell = sums + size_t(4) * column;
                cell[0] += red;
                cell[1] += green;
                cell[2] += blue;
                cell[3] += alpha;
            }
            return;
        }
        for (int i = 0, x = start; i < count; ++i, x += step) {
            const png_byte *pixel = pixels + size_t(m_channels) * i;
            const quint64 alpha = m_channels == 4 ? pixel[3] : 255;
            quint64 *cell = sums + size_t(4) * m_columnOf[size_t(x)];
            cell[0] += pixel[0] * alpha;
            cell[1] += pixel[1] * alpha;
            cell[2] += pixel[2] * alpha;
            cell[3] += alpha;
        }
    }

    QImage finish()
    {
        if (m_inOrder) {
            if (m_heldRow >= 0)
                writeRow(m_heldRow);
        } else {
            for (int row = 0; row < m_output.height(); ++row)
                writeRow(row);
        }
        // An image without any transparency is kept without an alpha channel, as Qt's own
        // reader gives it.
        return m_opaque ? m_output.convertToFormat(QImage::Format_RGB32)
                        : m_output.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private:
    int rowOf(int y) const { return int(qint64(y) * m_output.height() / m_source.height()); }

    void writeRow(int row)
    {
        quint64 *sums = m_sums.data() + size_t(4) * m_output.width() * (m_inOrder ? 0 : row);
        uchar *out = m_output.scanLine(row);
        for (int column = 0; column < m_output.width(); ++column) {
            quint64 *cell = sums + size_t(4) * column;
            const quint64 n = quint64(m_columnCount[size_t(column)]) * m_rowCount[size_t(row)];
            const quint64 colourDivisor = n * 255;
            for (int c = 0; c < 3; ++c)
                out[4 * column + c] = uchar((cell[c] + colourDivisor / 2) / colourDivisor);
            const uchar alpha = uchar((cell[3] + n / 2) / n);
            out[4 * column + 3] = alpha;
            m_opaque = m_opaque && alpha == 255;
            cell[0] = cell[1] = cell[2] = cell[3] = 0;
        }
    }

    QSize m_source;
    int m_channels;
    QImage m_output;
    bool m_inOrder;
    int m_heldRow = -1;
    bool m_opaque = true;
    std::vector<int> m_columnOf;
    std::vector<int> m_columnCount;
    std::vector<int> m_runEnd; // one past the last source column of each output column
    std::vector<int> m_rowCount;
    std::vector<quint64> m_sums;
};

} // namespace

bool isPng(QByteArrayView head)
{
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    return head.size() >= 8 && head.first(8) == QByteArrayView(signature, 8);
}

std::optional<ScaledImage>
decode(QIODevice &device, const std::function<QSize(const QSize &)> &outputSize, qint64 pixelLimit)
{
    if (!isPng(device.peek(8)))
        return std::nullopt;
    Png p(Png::Direction::read);
    if (!p.isValid())
        return std::nullopt;
    png_set_read_fn(p.png, &device, readFromDevice);
    // Every chunk's own checksum is still checked; the compressed stream's second one adds
    // nothing to that and costs a pass over every unpacked byte.
    png_set_option(p.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    if (!readInfo(p))
        return std::nullopt;

    const png_uint_32 width = png_get_image_width(p.png, p.info);
    const png_uint_32 height = png_get_image_height(p.png, p.info);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff ||
        qint64(width) * qint64(height) > pixelLimit)
        return std::nullopt;
    const QSize source{int(width), int(height)};
    const QSize output = outputSize(source).boundedTo(source);
    if (output.isEmpty())
        return std::nullopt;
    const bool interlaced = png_get_interlace_type(p.png, p.info) != PNG_INTERLACE_NONE;
    if (!askForRgb(p))
        return std::nullopt;
    const int channels = png_get_channels(p.png, p.info);
    if ((channels != 3 && channels != 4) ||
        png_get_rowbytes(p.png, p.info) != size_t(width) * size_t(channels))
        return std::nullopt;

    BoxAverage average(source, output, !interlaced, channels);
    if (!average.isValid())
        return std::nullopt;
    std::vector<png_byte> row(size_t(width) * size_t(channels));
    if (!interlaced) {
        for (int y = 0; y < source.height(); ++y) {
            if (!readRow(p, row.data()))
                return std::nullopt;
            average.add(y, row.data(), 0, 1, source.width());
        }
    } else {
        // Without libpng's own interlace handling each pass comes as a small image of its
        // own; its pixels are spread back to where they belong. Empty passes are skipped, as
        // libpng skips them.
        for (int pass = 0; pass < 7; ++pass) {
            const int rows = int(PNG_PASS_ROWS(height, pass));
            const int columns = int(PNG_PASS_COLS(width, pass));
            if (rows == 0 || columns == 0)
                continue;
            for (int j = 0; j < rows; ++j) {
                if (!readRow(p, row.data()))
                    return std::nullopt;
                average.add(int(PNG_PASS_START_ROW(pass) + j * PNG_PASS_ROW_OFFSET(pass)),
                            row.data(), int(PNG_PASS_START_COL(pass)),
                            int(PNG_PASS_COL_OFFSET(pass)), columns);
            }
        }
    }
    return ScaledImage{average.finish(), source};
}

} // namespace tolvi::PngRowDecoder
