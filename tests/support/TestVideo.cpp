/*
 * Encodes a short MPEG-4 video into an MP4 file with FFmpeg: 64×48 pixels at 25 frames a second,
 * each frame filled flat with one of two sets of plane values, switching at firstBlueFrame, with
 * an optional rotation stored as the stream's display matrix. Steps are chained through ok, so
 * after the first failure the remaining writes are skipped, while the frame, packet, encoder and
 * output context are still freed at the end.
 */
#include "support/TestVideo.h"

#include <QFile>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace tolvi::test {

bool writeTestVideo(const QString &path, const TestVideo &video)
{
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext *out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mp4", name.constData()) < 0)
        return false;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream *stream = avformat_new_stream(out, nullptr);
    AVCodecContext *encoder = avcodec_alloc_context3(codec);
    encoder->width = 64;
    encoder->height = 48;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // With this time base and pts set to the frame index, frame i starts at i/25 seconds; frame 50
    // is at 2 s.
    encoder->time_base = {1, 25};
    encoder->framerate = {25, 1};
    // A keyframe at least every ten frames and no B-frames, so packets come out in frame order.
    encoder->gop_size = 10;
    encoder->max_b_frames = 0;
    // Must be set before avcodec_open2, which is when the encoder decides where its codec headers
    // go.
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
    // Only a request: avformat_write_header may change the stream's time base, which is why each
    // packet is rescaled as it is written.
    stream->time_base = encoder->time_base;
    if (ok && video.counterClockwiseRotation != 0) {
        auto *matrix = reinterpret_cast<int32_t *>(
            av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        // The angle is in degrees, counter-clockwise, as av_display_rotation_set takes it; the
        // side data is attached before the header so the muxer stores it.
        av_display_rotation_set(matrix, video.counterClockwiseRotation);
    }
    ok = ok && avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    frame->format = encoder->pix_fmt;
    frame->width = encoder->width;
    frame->height = encoder->height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    const auto writePackets = [&] {
        // Drains every packet the encoder has ready; it stops once the encoder needs more input or
        // has been fully flushed.
        while (avcodec_receive_packet(encoder, packet) == 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = ok && av_interleaved_write_frame(out, packet) >= 0;
        }
    };
    for (int i = 0; ok && i < video.frames; ++i) {
        // The encoder may still hold on to the previous buffer; this gives the frame writable
        // planes before they are overwritten.
        av_frame_make_writable(frame);
        const bool blue = i >= video.firstBlueFrame;
        const int yuv[3] = {blue ? 41 : 81, blue ? 240 : 90, blue ? 110 : 240};
        for (int plane = 0; plane < 3; ++plane) {
            // The two chroma planes have half the rows and half the width: 48 rows and 64 columns
            // give 24 and 32. Each row is filled on its own because linesize can exceed the width.
            const int rows = plane == 0 ? frame->height : frame->height / 2;
            for (int y = 0; y < rows; ++y)
                memset(frame->data[plane] + y * frame->linesize[plane], yuv[plane],
                       size_t(plane == 0 ? frame->width : frame->width / 2));
        }
        frame->pts = i;
        // Plain assignment is enough here: the loop only runs while ok is true.
        ok = avcodec_send_frame(encoder, frame) >= 0;
        writePackets();
    }
    // A null frame flushes the encoder, so its last packets are written before the trailer.
    avcodec_send_frame(encoder, nullptr);
    writePackets();
    ok = ok && av_write_trailer(out) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

} // namespace tolvi::test
