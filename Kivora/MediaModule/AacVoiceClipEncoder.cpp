/*
 * Encodes 16-bit PCM into an AAC file through FFmpeg, and reads the length of an audio file.
 * Incoming bytes become floats in a waiting buffer; write passes them on in whole encoder frames,
 * send stamps each with a running sample position, and drain moves finished packets into the
 * container. The order is open, any number of writes, then close, which flushes the remainder and
 * finishes the file. The destructor releases whatever had been created by then.
 */
#include "Kivora/MediaModule/AacVoiceClipEncoder.h"


extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <stdexcept>
#include <string>
#include <vector>

namespace kivora {

namespace {

[[noreturn]] void throwVoiceClipFailure(const char *step, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    throw std::runtime_error(std::string(step) + ": " + QString::fromLocal8Bit(text).toStdString());
}

// FFmpeg reports failure as a negative number; zero and positive results pass, such as the 1 that
// avformat_write_header may return.
void checkVoiceClipStep(const char *step, int code)
{
    if (code < 0)
        throwVoiceClipFailure(step, code);
}

class AacVoiceClipEncoder : public VoiceClipEncoder {
public:
    AacVoiceClipEncoder() = default;
    ~AacVoiceClipEncoder() override;
    AacVoiceClipEncoder(const AacVoiceClipEncoder &) = delete;
    AacVoiceClipEncoder &operator=(const AacVoiceClipEncoder &) = delete;

    /// Creates the file and writes its header; what it made so far is freed with the encoder
    /// after a failure.
    void open(const QString &path);

    void write(const QByteArray &pcm) override;
    qint64 samples() const override { return m_samples; }
    void close() override;

private:
    void drain();
    void send(qsizetype count);

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    std::vector<float> m_waiting;
    QByteArray m_oddByte;
    qint64 m_samples = 0;
    qint64 m_nextPts = 0;
    bool m_headerWritten = false;
    bool m_closed = false;
};

AacVoiceClipEncoder::~AacVoiceClipEncoder()
{
    // Without a header there is nothing to finish, and after close the trailer must not be written
    // again. The result is ignored because a destructor must not throw.
    if (m_format && m_headerWritten && !m_closed)
        av_write_trailer(m_format);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    if (m_format && m_format->pb)
        avio_closep(&m_format->pb);
    avformat_free_context(m_format);
}

void AacVoiceClipEncoder::open(const QString &path)
{
    constexpr int sampleRate = VoiceClipFormat::sampleRate;
    const QByteArray file = path.toLocal8Bit();
    checkVoiceClipStep("avformat_alloc_output_context2",
                       avformat_alloc_output_context2(&m_format, nullptr, "ipod", file.constData()));
    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        throw std::runtime_error("FFmpeg has no AAC encoder.");
    m_stream = avformat_new_stream(m_format, nullptr);
    m_codec = avcodec_alloc_context3(aac);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_stream || !m_codec || !m_frame || !m_packet)
        throwVoiceClipFailure("allocation", AVERROR(ENOMEM));
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_codec->sample_rate = sampleRate;
    m_codec->bit_rate = VoiceClipFormat::bitRate;
    m_codec->time_base = AVRational{1, sampleRate};
    av_channel_layout_default(&m_codec->ch_layout, VoiceClipFormat::channels);
    // Must precede avcodec_open2: the AAC configuration then goes into the codec's extradata,
    // which avcodec_parameters_from_context copies to the stream for the header.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    checkVoiceClipStep("avcodec_open2", avcodec_open2(m_codec, aac, nullptr));
    checkVoiceClipStep("avcodec_parameters_from_context", avcodec_parameters_from_context(m_stream->codecpar, m_codec));
    m_stream->time_base = m_codec->time_base;
    m_frame->format = m_codec->sample_fmt;
    m_frame->sample_rate = sampleRate;
    // frame_size is known only once the codec is open, and av_frame_get_buffer needs format,
    // sample count and layout to size the buffer.
    m_frame->nb_samples = m_codec->frame_size;
    checkVoiceClipStep("av_channel_layout_copy", av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout));
    checkVoiceClipStep("av_frame_get_buffer", av_frame_get_buffer(m_frame, 0));
    checkVoiceClipStep("avio_open", avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE));
    checkVoiceClipStep("avformat_write_header", avformat_write_header(m_format, nullptr));
    m_headerWritten = true;
}

void AacVoiceClipEncoder::drain()
{
    for (;;) {
        const int received = avcodec_receive_packet(m_codec, m_packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        checkVoiceClipStep("avcodec_receive_packet", received);
        // Packet times count single samples, but avformat_write_header may have changed the
        // stream's time base, so they are converted to the one it holds now.
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        checkVoiceClipStep("av_interleaved_write_frame", av_interleaved_write_frame(m_format, m_packet));
    }
}

void AacVoiceClipEncoder::send(qsizetype count)
{
    // The encoder may still hold a reference to the previous frame's buffer, which must not be
    // overwritten.
    checkVoiceClipStep("av_frame_make_writable", av_frame_make_writable(m_frame));
    m_frame->nb_samples = int(count);
    auto *plane = reinterpret_cast<float *>(m_frame->data[0]);
    std::copy(m_waiting.begin(), m_waiting.begin() + count, plane);
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + count);
    // The time base is one sample, so frames of 1024 samples are stamped 0, 1024, 2048.
    m_frame->pts = m_nextPts;
    m_nextPts += count;
    checkVoiceClipStep("avcodec_send_frame", avcodec_send_frame(m_codec, m_frame));
    drain();
}

void AacVoiceClipEncoder::write(const QByteArray &pcm)
{
    if (m_closed)
        return;
    const QByteArray bytes = m_oddByte + pcm;
    const qsizetype count = bytes.size() / 2;
    // A chunk may split a sample: 5 bytes give two samples, and the fifth byte waits to lead the
    // next call.
    m_oddByte = bytes.size() % 2 ? bytes.right(1) : QByteArray();
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype index = 0; index < count; ++index) {
        // Low byte first: 00 80 becomes 0x8000, read as -32768 and scaled to -1.0.
        const auto sample = qint16(quint16(data[2 * index]) | quint16(data[2 * index + 1]) << 8);
        m_waiting.push_back(float(sample) / 32768.0f);
    }
    m_samples += count;
    // With a frame size of 1024, 2500 waiting samples make two sends and leave 452.
    while (qsizetype(m_waiting.size()) >= m_codec->frame_size)
        send(m_codec->frame_size);
}

void AacVoiceClipEncoder::close()
{
    if (m_closed)
        return;
    // Only the last frame may be shorter than frame_size, so the remainder goes out here and not
    // in write.
    if (!m_waiting.empty())
        send(qsizetype(m_waiting.size()));
    // A null frame tells the encoder that input has ended; drain then collects the packets it held
    // back until AVERROR_EOF.
    checkVoiceClipStep("avcodec_send_frame", avcodec_send_frame(m_codec, nullptr));
    drain();
    // Set before the trailer, so the destructor does not write it a second time if a step below
    // throws.
    m_closed = true;
    checkVoiceClipStep("av_write_trailer", av_write_trailer(m_format));
    checkVoiceClipStep("avio_closep", avio_closep(&m_format->pb));
}

} // namespace

std::unique_ptr<VoiceClipEncoder> createAacVoiceClip(const QString &path)
{
    auto encoder = std::make_unique<AacVoiceClipEncoder>();
    encoder->open(path);
    return encoder;
}

double audioFileDurationSeconds(const QString &path)
{
    AVFormatContext *input = nullptr;
    const QByteArray file = path.toLocal8Bit();
    checkVoiceClipStep("avformat_open_input", avformat_open_input(&input, file.constData(), nullptr, nullptr));
    const int found = avformat_find_stream_info(input, nullptr);
    double seconds = 0;
    // The container's duration counts in units of 1/AV_TIME_BASE second, so 2500000 gives 2.5.
    if (found >= 0 && av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0 &&
        input->duration != AV_NOPTS_VALUE && input->duration > 0)
        seconds = double(input->duration) / AV_TIME_BASE;
    // Closed before the check, so that a throw there does not leak the input.
    avformat_close_input(&input);
    checkVoiceClipStep("avformat_find_stream_info", found);
    return seconds;
}

} // namespace kivora
