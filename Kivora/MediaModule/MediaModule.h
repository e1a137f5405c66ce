#pragma once

#include "Kivora/MediaModule/SampledFrame.h"
#include "Kivora/MediaModule/media-bridge/render_bridge.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/stream_cb.h>

#include <cstdint>
#include <memory>
#include <optional>

// What the media module (libkivora-media.so, the one part of the program that links libmpv,
// FFmpeg and OpenCV) gives the program, which opens it on first use (MediaModuleLoader): the
// program itself loads none of those libraries, nor their two hundred dependencies, at start.
// The module and the program are built together; the entry point refuses another version of
// this interface. Failures inside the module are thrown as std::runtime_error whose text is
// UTF-8; the program's side turns them into its own errors.

namespace kivora {

/// libmpv's functions that the vault movie calls, and the C bridge's records over its render
/// API, resolved in the module; each keeps the contract of the function it points to.
struct MpvCalls {
    decltype(&mpv_create) create;
    decltype(&mpv_set_option_string) setOptionString;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_stream_cb_add_ro) addReadOnlyStream;
    decltype(&mpv_observe_property) observeProperty;
    decltype(&mpv_wait_event) waitEvent;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&mpv_get_property) getProperty;
    decltype(&mpv_set_property) setProperty;
    decltype(&mpv_terminate_destroy) terminateDestroy;
    decltype(&mpv_render_context_update) renderContextUpdate;
    decltype(&mpv_render_context_report_swap) renderContextReportSwap;
    decltype(&mpv_render_context_free) renderContextFree;
    decltype(&mpv_render_context_set_update_callback) renderContextSetUpdateCallback;
    decltype(&bridge_create_render_context) createRenderContext;
    decltype(&bridge_create_software_render_context) createSoftwareRenderContext;
    decltype(&bridge_render) render;
    decltype(&bridge_render_software) renderSoftware;
    decltype(&bridge_load_vault_video) loadVaultVideo;
};

/// A frame and the duration of a video, as FFmpeg read them.
struct GrabbedVideoFrame {
    /// Null when no frame was read.
    QImage frame;
    /// In seconds; 0 when unknown.
    double duration = 0;
};

/// FFmpeg's custom read callback: the count, AVERROR_EOF at the end, negative for a failure.
using PacketRead = int (*)(void *reader, uint8_t *buffer, int size);
/// FFmpeg's custom seek callback (with its AVSEEK_SIZE query).
using PacketSeek = int64_t (*)(void *reader, int64_t offset, int whence);
/// Asked now and then during network waits: non-zero stops the work.
using WorkInterrupt = int (*)(void *context);

/// FFmpeg's decoder of one video track of a file read through custom callbacks, frame after
/// frame in ascending time (VideoFrameSampler states the behaviour). The tracks are numbered
/// as players number them (libmpv's "vid"): every video stream of the file in its order, from
/// 1. One thread; blocks it.
class VideoFrameDecoder {
public:
    virtual ~VideoFrameDecoder() = default;
    /// The length in seconds of the track as the file states it: 0 when it states none.
    virtual double duration() const = 0;
    /// The number of the track read.
    virtual int videoTrack() const = 0;
    /// How many video tracks the file holds.
    virtual int videoTracks() const = 0;
    /// The frame on screen at `seconds`; none when the track has no frame. Throws with
    /// FFmpeg's message when reading fails.
    virtual std::optional<SampledFrame> frameAt(double seconds) = 0;
};

/// An ONNX image classifier run by OpenCV's DNN module (ScreeningModel states the model's
/// shape). One thread.
class FrameClassifier {
public:
    virtual ~FrameClassifier() = default;
    /// The second of the model's two numbers for `frame`; none unless the model gives exactly
    /// two numbers with a finite second. Throws with OpenCV's message when running fails.
    virtual std::optional<double> score(const QImage &frame) = 0;
};

/// The format of a voice clip: MPEG-4 audio with AAC, mono, at this rate and bit rate, from
/// signed 16-bit samples.
struct VoiceClipFormat {
    static constexpr int sampleRate = 24000;
    static constexpr int channels = 1;
    static constexpr int bitRate = 48000;
};

/// FFmpeg's AAC encoder and MPEG-4 audio muxer of one voice clip in VoiceClipFormat
/// (VoiceClipWriter states the behaviour). Throws with the failed step and FFmpeg's message.
class VoiceClipEncoder {
public:
    virtual ~VoiceClipEncoder() = default;
    virtual void write(const QByteArray &pcm) = 0;
    virtual qint64 samples() const = 0;
    virtual void close() = 0;
};

/// The module's services; one object that lives as long as the process. Any thread.
class MediaModule {
public:
    static constexpr int interfaceVersion = 4;

    virtual const MpvCalls &mpv() const = 0;
    /// A cover frame (near min(10 % of the length, 5 s), scaled into 480 × 360) and the length
    /// of the video that `read` and `seek` give; with `fullLength` its last seconds must be
    /// there too. None for anything FFmpeg cannot read.
    virtual std::optional<GrabbedVideoFrame> grabCoverFrame(void *reader, PacketRead read, PacketSeek seek,
                                                            bool fullLength) const = 0;
    /// The duration and, with `wantsFrame`, the first frame (scaled down into 640 × 640) of the
    /// media at the https `address`, its certificate checked against `authorities` (a file;
    /// the system's trust when empty); `interrupt` ends the network waits. None when neither
    /// was found.
    virtual std::optional<GrabbedVideoFrame> grabRemoteFrame(const QByteArray &address, const QByteArray &authorities,
                                                             WorkInterrupt interrupt, void *context,
                                                             bool wantsFrame) const = 0;
    /// Opens the video track `videoTrack` (FFmpeg's best one for 0) of the file that `read`
    /// and `seek` give over `reader`, which outlives the decoder; throws with FFmpeg's message
    /// when that track does not exist or cannot be decoded.
    virtual std::unique_ptr<VideoFrameDecoder> openFrameDecoder(void *reader, PacketRead read, PacketSeek seek,
                                                                int videoTrack) const = 0;
    /// The classifier of the ONNX model `onnx`; null when OpenCV cannot load it.
    virtual std::unique_ptr<FrameClassifier> loadFrameClassifier(const QByteArray &onnx) const = 0;
    /// Creates the voice clip file at `path` and writes its header.
    virtual std::unique_ptr<VoiceClipEncoder> createVoiceClip(const QString &path) const = 0;
    /// The duration in seconds of the audio file at `path` as its container states it (0 when
    /// it holds no audio); throws when FFmpeg cannot open or read it.
    virtual double audioDurationSeconds(const QString &path) const = 0;

protected:
    ~MediaModule() = default;
};

/// The name of the module's one exported function, `const MediaModule *(int interfaceVersion)`:
/// its services when `interfaceVersion` is the one it was built with, else null.
inline constexpr char mediaModuleEntryName[] = "kivora_media_module";

} // namespace kivora
