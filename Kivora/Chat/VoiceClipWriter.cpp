#include "Kivora/Chat/VoiceClipWriter.h"

#include "KivoraCore/Foundation/KivoraError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <vector>

namespace kivora {

namespace {

[[noreturn]] void throwVoiceClipFailure(const char *step, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    throw KivoraError(QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(text)));
}

void checkVoiceClipStep(const char *step, int code)
{
    if (code < 0)
        throwVoiceClipFailure(step, code);
}

} // namespace

struct VoiceClipWriter::Encoder {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    std::vector<float> waiting;
    QByteArray oddByte;
    qint64 samples = 0;
    qint64 nextPts = 0;
    bool headerWritten = false;
    bool closed = false;

    ~Encoder()
    {
        if (format && headerWritten && !closed)
            av_write_trailer(format);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format && format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }

    void drain()
    {
        for (;;) {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            checkVoiceClipStep("avcodec_receive_packet", received);
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            checkVoiceClipStep("av_interleaved_write_frame", av_interleaved_write_frame(format, packet));
        }
    }

    void send(qsizetype count)
    {
        checkVoiceClipStep("av_frame_make_writable", av_frame_make_writable(frame));
        frame->nb_samples = int(count);
        auto *plane = reinterpret_cast<float *>(frame->data[0]);
        std::copy(waiting.begin(), waiting.begin() + count, plane);
        waiting.erase(waiting.begin(), waiting.begin() + count);
        frame->pts = nextPts;
        nextPts += count;
        checkVoiceClipStep("avcodec_send_frame", avcodec_send_frame(codec, frame));
        drain();
    }
};

VoiceClipWriter::VoiceClipWriter(const QString &path)
    : m_encoder(std::make_unique<Encoder>())
{
    Encoder &e = *m_encoder;
    const QByteArray file = path.toLocal8Bit();
    checkVoiceClipStep("avformat_alloc_output_context2",
                       avformat_alloc_output_context2(&e.format, nullptr, "ipod", file.constData()));
    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        throw KivoraError(QStringLiteral("FFmpeg has no AAC encoder."));
    e.stream = avformat_new_stream(e.format, nullptr);
    e.codec = avcodec_alloc_context3(aac);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.stream || !e.codec || !e.frame || !e.packet)
        throwVoiceClipFailure("allocation", AVERROR(ENOMEM));
    e.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.codec->sample_rate = sampleRate;
    e.codec->bit_rate = bitRate;
    e.codec->time_base = AVRational{1, sampleRate};
    av_channel_layout_default(&e.codec->ch_layout, channels);
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    checkVoiceClipStep("avcodec_open2", avcodec_open2(e.codec, aac, nullptr));
    checkVoiceClipStep("avcodec_parameters_from_context",
                       avcodec_parameters_from_context(e.stream->codecpar, e.codec));
    e.stream->time_base = e.codec->time_base;
    e.frame->format = e.codec->sample_fmt;
    e.frame->sample_rate = sampleRate;
    e.frame->nb_samples = e.codec->frame_size;
    checkVoiceClipStep("av_channel_layout_copy", av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout));
    checkVoiceClipStep("av_frame_get_buffer", av_frame_get_buffer(e.frame, 0));
    checkVoiceClipStep("avio_open", avio_open(&e.format->pb, file.constData(), AVIO_FLAG_WRITE));
    checkVoiceClipStep("avformat_write_header", avformat_write_header(e.format, nullptr));
    e.headerWritten = true;
}

VoiceClipWriter::~VoiceClipWriter() = default;

void VoiceClipWriter::write(const QByteArray &pcm)
{
    Encoder &e = *m_encoder;
    if (e.closed)
        return;
    const QByteArray bytes = e.oddByte + pcm;
    const qsizetype count = bytes.size() / 2;
    e.oddByte = bytes.size() % 2 ? bytes.right(1) : QByteArray();
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype index = 0; index < count; ++index) {
        const auto sample = qint16(quint16(data[2 * index]) | quint16(data[2 * index + 1]) << 8);
        e.waiting.push_back(float(sample) / 32768.0f);
    }
    e.samples += count;
    while (qsizetype(e.waiting.size()) >= e.codec->frame_size)
        e.send(e.codec->frame_size);
}

qint64 VoiceClipWriter::samples() const
{
    return m_encoder->samples;
}

void VoiceClipWriter::close()
{
    Encoder &e = *m_encoder;
    if (e.closed)
        return;
    if (!e.waiting.empty())
        e.send(qsizetype(e.waiting.size()));
    checkVoiceClipStep("avcodec_send_frame", avcodec_send_frame(e.codec, nullptr));
    e.drain();
    e.closed = true;
    checkVoiceClipStep("av_write_trailer", av_write_trailer(e.format));
    checkVoiceClipStep("avio_closep", avio_closep(&e.format->pb));
}

double VoiceClipWriter::durationSeconds(const QString &path)
{
    AVFormatContext *input = nullptr;
    const QByteArray file = path.toLocal8Bit();
    checkVoiceClipStep("avformat_open_input", avformat_open_input(&input, file.constData(), nullptr, nullptr));
    const int found = avformat_find_stream_info(input, nullptr);
    double seconds = 0;
    if (found >= 0 && av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0
        && input->duration != AV_NOPTS_VALUE && input->duration > 0)
        seconds = double(input->duration) / AV_TIME_BASE;
    avformat_close_input(&input);
    checkVoiceClipStep("avformat_find_stream_info", found);
    return seconds;
}

} // namespace kivora
