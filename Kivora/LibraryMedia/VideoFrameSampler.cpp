#include "VideoFrameSampler.h"

#include "media-bridge/frame_grab.h"

#include "KivoraCore/Foundation/KivoraError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivora {

namespace {

constexpr int sampleBoxSide = 672;
const char sampleFormats[] = "mov,matroska,webm,avi,mpeg,mpegts,flv,asf,ogg";

[[noreturn]] void throwFfmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    throw PairingFailure(QString::fromUtf8(text));
}

/// The size of `width` × `height` scaled down into the sampling box, aspect ratio kept.
QSize boxedSize(int width, int height)
{
    const double scale = std::min({1.0, double(sampleBoxSide) / width, double(sampleBoxSide) / height});
    return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

} // namespace

/// Everything FFmpeg holds for one file, freed together.
struct VideoFrameSampler::Decoder {
    AVIOContext *io = nullptr;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    /// The frame shown at the time last asked for, kept: a still picture serves later times too.
    AVFrame *shown = nullptr;
    /// A frame decoded past the time last asked for, not given yet.
    AVFrame *ahead = nullptr;
    SwsContext *scaler = nullptr;
    int stream = -1;
    double rotation = 0;
    bool drained = false;

    ~Decoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&ahead);
        av_frame_free(&shown);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        avio_closep(&io);
    }

    void open(const QString &file);
    double frameTime(const AVFrame *frame) const;
    SampledFrame image(const AVFrame *frame);
    bool decodeInto(AVFrame *frame);
};

void VideoFrameSampler::Decoder::open(const QString &file)
{
    // Named as a file outright, so no part of the name is taken for another protocol.
    const QByteArray path = "file:" + QFile::encodeName(file);
    AVDictionary *ioOptions = nullptr;
    av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
    const int opened = avio_open2(&io, path.constData(), AVIO_FLAG_READ, nullptr, &ioOptions);
    av_dict_free(&ioOptions);
    if (opened < 0)
        throwFfmpegError(opened);
    format = avformat_alloc_context();
    packet = av_packet_alloc();
    shown = av_frame_alloc();
    ahead = av_frame_alloc();
    if (!format || !packet || !shown || !ahead)
        throwFfmpegError(AVERROR(ENOMEM));
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = bridge_refuse_io_open;
    format->format_whitelist = av_strdup(sampleFormats);
    if (const int code = avformat_open_input(&format, nullptr, nullptr, nullptr); code < 0)
        throwFfmpegError(code);
    if (const int code = avformat_find_stream_info(format, nullptr); code < 0)
        throwFfmpegError(code);
    const AVCodec *decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0)
        throwFfmpegError(stream);
    const AVStream *video = format->streams[stream];
    codec = avcodec_alloc_context3(decoder);
    if (!codec)
        throwFfmpegError(AVERROR(ENOMEM));
    if (const int code = avcodec_parameters_to_context(codec, video->codecpar); code < 0)
        throwFfmpegError(code);
    // Every frame is decoded, as by the ffmpeg command: with as many threads as it would use.
    codec->thread_count = 0;
    if (const int code = avcodec_open2(codec, decoder, nullptr); code < 0)
        throwFfmpegError(code);
    if (const uint8_t *matrix = av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        const double angle = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
        rotation = std::isnan(angle) ? 0 : -angle;
    }
}

double VideoFrameSampler::Decoder::frameTime(const AVFrame *frame) const
{
    const AVStream *video = format->streams[stream];
    int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE)
        return std::numeric_limits<double>::quiet_NaN();
    if (video->start_time != AV_NOPTS_VALUE)
        stamp -= video->start_time;
    return double(stamp) * av_q2d(video->time_base);
}

SampledFrame VideoFrameSampler::Decoder::image(const AVFrame *frame)
{
    const QSize size = boxedSize(frame->width, frame->height);
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                                  size.height(), AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        throwFfmpegError(AVERROR(EINVAL));
    QImage picture(size, QImage::Format_RGB888);
    if (picture.isNull())
        throwFfmpegError(AVERROR(ENOMEM));
    uint8_t *rows[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, rows, strides);
    if (std::lround(rotation) % 360 != 0)
        picture = picture.transformed(QTransform().rotate(rotation));
    const double time = frameTime(frame);
    return {picture, std::isnan(time) ? 0 : std::max(time, 0.0)};
}

bool VideoFrameSampler::Decoder::decodeInto(AVFrame *frame)
{
    for (;;) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0)
            return true;
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN))
            throwFfmpegError(received);
        const int read = drained ? AVERROR_EOF : av_read_frame(format, packet);
        if (read == AVERROR_EOF) {
            if (drained)
                return false;
            drained = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (read < 0)
            throwFfmpegError(read);
        const int sent = packet->stream_index == stream ? avcodec_send_packet(codec, packet) : 0;
        av_packet_unref(packet);
        // A damaged packet loses its frames only; the decoder goes on with the next one.
        if (sent < 0 && sent != AVERROR_INVALIDDATA)
            throwFfmpegError(sent);
    }
}

VideoFrameSampler::VideoFrameSampler(const QString &file)
    : m_decoder(std::make_unique<Decoder>())
{
    m_decoder->open(file);
}

VideoFrameSampler::~VideoFrameSampler() = default;

double VideoFrameSampler::duration() const
{
    const AVFormatContext *format = m_decoder->format;
    const AVStream *video = format->streams[m_decoder->stream];
    if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
        return double(video->duration) * av_q2d(video->time_base);
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return double(format->duration) / AV_TIME_BASE;
    return 0;
}

SampledFrame VideoFrameSampler::frameAt(double seconds)
{
    Decoder &decoder = *m_decoder;
    bool haveShown = decoder.shown->buf[0] != nullptr;
    for (;;) {
        if (!decoder.ahead->buf[0] && !decoder.decodeInto(decoder.ahead))
            break;
        // The frame shown at `seconds` is the last one that starts by then.
        if (haveShown && decoder.frameTime(decoder.ahead) > seconds)
            break;
        av_frame_unref(decoder.shown);
        av_frame_move_ref(decoder.shown, decoder.ahead);
        haveShown = true;
    }
    if (!haveShown)
        throw PairingFailure(QStringLiteral("无法读取视频画面。"));
    return decoder.image(decoder.shown);
}

} // namespace kivora
