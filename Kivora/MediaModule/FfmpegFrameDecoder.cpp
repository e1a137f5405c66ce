#include "Kivora/MediaModule/FfmpegFrameDecoder.h"

#include "Kivora/MediaModule/BridgeFrameHolder.h"
#include "Kivora/MediaModule/media-bridge/frame_grab.h"
#include "Kivora/MediaModule/media-bridge/frame_scale.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace kivora {

namespace {

constexpr int sampleBoxSide = 672;
/// FFmpeg's read buffer: a vault chunk, which the reader can open straight into it.
constexpr int ioBufferLength = 262144;
const char sampleFormats[] = "mov,matroska,webm,avi,mpeg,mpegts,flv,asf,ogg";

[[noreturn]] void throwFfmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    throw std::runtime_error(text);
}

/// The size of `width` × `height` scaled down into the sampling box, aspect ratio kept.
QSize boxedSize(int width, int height)
{
    const double scale = std::min({1.0, double(sampleBoxSide) / width, double(sampleBoxSide) / height});
    return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

/// Everything FFmpeg holds for one file, freed together.
class FfmpegFrameDecoder : public VideoFrameDecoder {
public:
    FfmpegFrameDecoder() = default;
    ~FfmpegFrameDecoder() override;
    FfmpegFrameDecoder(const FfmpegFrameDecoder &) = delete;
    FfmpegFrameDecoder &operator=(const FfmpegFrameDecoder &) = delete;

    /// Opens the video track `videoTrack` (FFmpeg's best for 0) of the input over `reader`;
    /// what it made so far is freed with the decoder after a failure.
    void open(void *reader, PacketRead read, PacketSeek seek, int videoTrack);

    double duration() const override;
    int videoTrack() const override { return m_videoTrack; }
    int videoTracks() const override { return int(m_videoStreams.size()); }
    std::optional<SampledFrame> frameAt(double seconds) override;

private:
    void openInput(void *reader, PacketRead read, PacketSeek seek);
    const AVCodec *chooseStream(int videoTrack);
    void openCodec(const AVCodec *decoder);
    double frameTime(const AVFrame *frame) const;
    SampledFrame image(const AVFrame *frame);
    bool decodeInto(AVFrame *frame);

    AVIOContext *m_io = nullptr;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    /// The frame shown at the time last asked for, kept: a still picture serves later times too.
    AVFrame *m_shown = nullptr;
    /// A frame decoded past the time last asked for, not given yet.
    AVFrame *m_ahead = nullptr;
    SwsContext *m_scaler = nullptr;
    /// The indices of the file's video streams, in its order: track n is the n-th.
    std::vector<int> m_videoStreams;
    int m_stream = -1;
    int m_videoTrack = 0;
    /// The place of `m_shown` in the track; -1 before the first frame.
    qint64 m_shownSequence = -1;
    double m_rotation = 0;
    bool m_drained = false;
};

FfmpegFrameDecoder::~FfmpegFrameDecoder()
{
    sws_freeContext(m_scaler);
    av_frame_free(&m_ahead);
    av_frame_free(&m_shown);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

void FfmpegFrameDecoder::open(void *reader, PacketRead read, PacketSeek seek, int videoTrack)
{
    openInput(reader, read, seek);
    openCodec(chooseStream(videoTrack));
    const AVStream *video = m_format->streams[m_stream];
    if (const uint8_t *matrix = av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        const double angle = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
        m_rotation = std::isnan(angle) ? 0 : -angle;
    }
}

void FfmpegFrameDecoder::openInput(void *reader, PacketRead read, PacketSeek seek)
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferLength));
    if (!buffer)
        throwFfmpegError(AVERROR(ENOMEM));
    m_io = avio_alloc_context(buffer, ioBufferLength, 0, reader, read, nullptr, seek);
    if (!m_io) {
        av_free(buffer);
        throwFfmpegError(AVERROR(ENOMEM));
    }
    m_format = avformat_alloc_context();
    m_packet = av_packet_alloc();
    m_shown = av_frame_alloc();
    m_ahead = av_frame_alloc();
    if (!m_format || !m_packet || !m_shown || !m_ahead)
        throwFfmpegError(AVERROR(ENOMEM));
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_format->io_open = bridge_refuse_io_open;
    m_format->format_whitelist = av_strdup(sampleFormats);
    if (const int code = avformat_open_input(&m_format, nullptr, nullptr, nullptr); code < 0)
        throwFfmpegError(code);
    if (const int code = avformat_find_stream_info(m_format, nullptr); code < 0)
        throwFfmpegError(code);
    for (unsigned index = 0; index < m_format->nb_streams; ++index) {
        if (m_format->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            m_videoStreams.push_back(int(index));
    }
}

/// Sets the stream of the track (as libmpv numbers them over libavformat: the video streams
/// in their order) and gives its decoder.
const AVCodec *FfmpegFrameDecoder::chooseStream(int videoTrack)
{
    const AVCodec *decoder = nullptr;
    if (videoTrack == 0) {
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (m_stream < 0)
            throwFfmpegError(m_stream);
        const auto found = std::find(m_videoStreams.cbegin(), m_videoStreams.cend(), m_stream);
        m_videoTrack = int(found - m_videoStreams.cbegin()) + 1;
        return decoder;
    }
    if (videoTrack < 0 || videoTrack > int(m_videoStreams.size()))
        throwFfmpegError(AVERROR_STREAM_NOT_FOUND);
    m_videoTrack = videoTrack;
    m_stream = m_videoStreams[size_t(videoTrack - 1)];
    decoder = avcodec_find_decoder(m_format->streams[m_stream]->codecpar->codec_id);
    if (!decoder)
        throwFfmpegError(AVERROR_DECODER_NOT_FOUND);
    return decoder;
}

void FfmpegFrameDecoder::openCodec(const AVCodec *decoder)
{
    m_codec = avcodec_alloc_context3(decoder);
    if (!m_codec)
        throwFfmpegError(AVERROR(ENOMEM));
    if (const int code = avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar); code < 0)
        throwFfmpegError(code);
    // Every frame is decoded, as by the ffmpeg command: with as many threads as it would use.
    m_codec->thread_count = 0;
    if (const int code = avcodec_open2(m_codec, decoder, nullptr); code < 0)
        throwFfmpegError(code);
}

double FfmpegFrameDecoder::frameTime(const AVFrame *frame) const
{
    const AVStream *video = m_format->streams[m_stream];
    int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE)
        return std::numeric_limits<double>::quiet_NaN();
    if (video->start_time != AV_NOPTS_VALUE)
        stamp -= video->start_time;
    return double(stamp) * av_q2d(video->time_base);
}

SampledFrame FfmpegFrameDecoder::image(const AVFrame *frame)
{
    const QSize size = boxedSize(frame->width, frame->height);
    BridgeFrameHolder scaled;
    if (!bridge_scale_frame(&m_scaler, frame, size.width(), size.height(), &scaled.frame))
        throwFfmpegError(AVERROR(ENOMEM));
    QImage picture = scaled.image();
    if (picture.isNull())
        throwFfmpegError(AVERROR(ENOMEM));
    if (std::lround(m_rotation) % 360 != 0)
        picture = picture.transformed(QTransform().rotate(m_rotation));
    const double time = frameTime(frame);
    return {picture, std::isnan(time) ? 0 : std::max(time, 0.0), m_shownSequence,
            std::numeric_limits<double>::infinity()};
}

bool FfmpegFrameDecoder::decodeInto(AVFrame *frame)
{
    for (;;) {
        const int received = avcodec_receive_frame(m_codec, frame);
        if (received == 0)
            return true;
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN))
            throwFfmpegError(received);
        const int read = m_drained ? AVERROR_EOF : av_read_frame(m_format, m_packet);
        if (read == AVERROR_EOF) {
            if (m_drained)
                return false;
            m_drained = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        if (read < 0)
            throwFfmpegError(read);
        const int sent = m_packet->stream_index == m_stream ? avcodec_send_packet(m_codec, m_packet) : 0;
        av_packet_unref(m_packet);
        // A damaged packet loses its frames only; the decoder goes on with the next one.
        if (sent < 0 && sent != AVERROR_INVALIDDATA)
            throwFfmpegError(sent);
    }
}

double FfmpegFrameDecoder::duration() const
{
    const AVStream *video = m_format->streams[m_stream];
    if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
        return double(video->duration) * av_q2d(video->time_base);
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        return double(m_format->duration) / AV_TIME_BASE;
    return 0;
}

std::optional<SampledFrame> FfmpegFrameDecoder::frameAt(double seconds)
{
    bool haveShown = m_shown->buf[0] != nullptr;
    bool aheadDecoded = false;
    for (;;) {
        if (!m_ahead->buf[0] && !decodeInto(m_ahead))
            break;
        // The frame shown at `seconds` is the last one that starts by then.
        if (haveShown && frameTime(m_ahead) > seconds) {
            aheadDecoded = true;
            break;
        }
        av_frame_unref(m_shown);
        av_frame_move_ref(m_shown, m_ahead);
        ++m_shownSequence;
        haveShown = true;
    }
    if (!haveShown)
        return std::nullopt;
    SampledFrame sample = image(m_shown);
    if (aheadDecoded)
        sample.nextFrameTime = std::max(frameTime(m_ahead), 0.0);
    return sample;
}

} // namespace

std::unique_ptr<VideoFrameDecoder> openFfmpegFrameDecoder(void *reader, PacketRead read, PacketSeek seek,
                                                          int videoTrack)
{
    auto decoder = std::make_unique<FfmpegFrameDecoder>();
    decoder->open(reader, read, seek, videoTrack);
    return decoder;
}

} // namespace kivora
