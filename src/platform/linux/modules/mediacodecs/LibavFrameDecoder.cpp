#include "platform/linux/modules/mediacodecs/LibavFrameDecoder.h"

#include "platform/linux/files/RegularFile.h"

#include <QFile>
#include <QTransform>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvi {

namespace {

constexpr int ioBufferSize = 64 * 1024;
// Decoding from the key frame before the wanted time to that time; bounded so a broken
// file with no usable time stamps cannot keep the caller decoding for minutes.
constexpr int maxDecodedFrames = 3000;

int readPacket(void *opaque, uint8_t *buffer, int size)
{
    const int fd = *static_cast<int *>(opaque);
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size_t(size));
        if (count > 0)
            return int(count);
        if (count == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

int64_t seekPacket(void *opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int *>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat status;
        return ::fstat(fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

int refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

// The largest frame decoded: an 8K frame fits (7680 x 4320, 33 megapixels).
constexpr qint64 maximumFramePixels = qint64(8192) * 4608;

// Everything libav hands out, released in the right order.
struct Decoder
{
    int fd = -1;
    AVIOContext *io = nullptr;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    AVFrame *kept = av_frame_alloc();

    ~Decoder()
    {
        av_frame_free(&kept);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format); // a custom AVIOContext stays ours to free
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

// Clockwise degrees that the display matrix (or, in older files, the "rotate" tag) asks for.
double rotationOf(const AVStream *stream)
{
    if (const uint8_t *matrix =
            av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        const double counterClockwise =
            av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
        return std::isnan(counterClockwise) ? 0.0 : -counterClockwise;
    }
    if (const AVDictionaryEntry *tag = av_dict_get(stream->metadata, "rotate", nullptr, 0))
        return std::atof(tag->value);
    return 0.0;
}

std::optional<QImage> toImage(const AVFrame *frame)
{
    if (frame->width <= 0 || frame->height <= 0 ||
        qint64(frame->width) * frame->height > maximumFramePixels)
        return std::nullopt;
    SwsContext *scaler =
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                       frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return std::nullopt;
    QImage image(frame->width, frame->height, QImage::Format_RGBA8888);
    if (image.isNull()) {
        sws_freeContext(scaler);
        return std::nullopt;
    }
    uint8_t *const planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    return image;
}

} // namespace

std::optional<QImage> LibavFrameDecoder::frameAt(const QString &path, double seconds,
                                                 bool applyRotation) const
{
    // A broken file is an expected outcome here (no thumbnail), not something for stderr.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    Q_UNUSED(quiet);

    RegularFile::Descriptor file = RegularFile::open(path);
    if (!file.isValid())
        return std::nullopt;

    Decoder d;
    d.fd = file.get();
    if (!d.packet || !d.frame || !d.kept)
        return std::nullopt;
    auto *ioBuffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    if (!ioBuffer)
        return std::nullopt;
    d.io = avio_alloc_context(ioBuffer, ioBufferSize, 0, &d.fd, &readPacket, nullptr, &seekPacket);
    if (!d.io) {
        av_free(ioBuffer);
        return std::nullopt;
    }
    d.format = avformat_alloc_context();
    if (!d.format)
        return std::nullopt;
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    d.format->io_open = &refuseNestedOpen;
    // The name only helps the format probe; the bytes come from the descriptor.
    if (avformat_open_input(&d.format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt; // avformat_open_input has freed the context
    if (avformat_find_stream_info(d.format, nullptr) < 0)
        return std::nullopt;

    const AVCodec *codec = nullptr;
    const int streamIndex = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (streamIndex < 0 || !codec)
        return std::nullopt;
    const AVStream *stream = d.format->streams[streamIndex];
    // A frame larger than any real video would take hundreds of megabytes to decode and
    // convert; such a file simply has no picture.
    if (qint64(stream->codecpar->width) * stream->codecpar->height > maximumFramePixels)
        return std::nullopt;
    d.codec = avcodec_alloc_context3(codec);
    if (!d.codec || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0 ||
        avcodec_open2(d.codec, codec, nullptr) < 0)
        return std::nullopt;

    const double timeBase = av_q2d(stream->time_base);
    if (timeBase <= 0)
        return std::nullopt;
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const int64_t target = start + int64_t(std::llround(std::max(seconds, 0.0) / timeBase));
    if (av_seek_frame(d.format, streamIndex, target, AVSEEK_FLAG_BACKWARD) >= 0)
        avcodec_flush_buffers(d.codec);

    bool haveFrame = false;
    bool reached = false;
    int decoded = 0;
    const auto drain = [&] {
        while (!reached && avcodec_receive_frame(d.codec, d.frame) == 0) {
            av_frame_unref(d.kept);
            av_frame_move_ref(d.kept, d.frame);
            haveFrame = true;
            const int64_t pts = d.kept->best_effort_timestamp;
            reached = (pts != AV_NOPTS_VALUE && pts >= target) || ++decoded >= maxDecodedFrames;
        }
    };
    while (!reached && av_read_frame(d.format, d.packet) >= 0) {
        if (d.packet->stream_index == streamIndex && avcodec_send_packet(d.codec, d.packet) >= 0)
            drain();
        av_packet_unref(d.packet);
    }
    if (!reached && avcodec_send_packet(d.codec, nullptr) >= 0)
        drain(); // the frames still inside the decoder at the end of the file
    if (!haveFrame)
        return std::nullopt;

    std::optional<QImage> image = toImage(d.kept);
    if (image && applyRotation) {
        const double degrees = std::fmod(std::fmod(rotationOf(stream), 360.0) + 360.0, 360.0);
        if (degrees > 0.5 && degrees < 359.5)
            *image = image->transformed(QTransform().rotate(degrees));
    }
    return image;
}

} // namespace tolvi
