// The media module's entry point: its one object of services, handed to a program built with
// the same interface.

#include "Kivora/MediaModule/AacVoiceClipEncoder.h"
#include "Kivora/MediaModule/BridgeFrameHolder.h"
#include "Kivora/MediaModule/FfmpegFrameDecoder.h"
#include "Kivora/MediaModule/MediaModule.h"
#include "Kivora/MediaModule/OnnxFrameClassifier.h"
#include "Kivora/MediaModule/media-bridge/frame_grab.h"

namespace kivora {

namespace {

/// The duration and the pixels of a grabbed frame.
GrabbedVideoFrame grabbedFrame(const BridgeFrameHolder &holder)
{
    return {holder.image(), holder.frame.duration};
}

// Apart from its constant table of function pointers the object holds no state: each grab works on
// a holder of its own, and the other methods pass straight to a free function.
class LinkedMediaModule final : public MediaModule {
public:
    const MpvCalls &mpv() const override { return m_mpv; }

    std::optional<GrabbedVideoFrame> grabCoverFrame(void *reader, PacketRead read, PacketSeek seek,
                                                    bool fullLength) const override
    {
        BridgeFrameHolder holder;
        // A cover without a picture is of no use, so missing pixels count as a failure here even
        // if a duration was found.
        if (!bridge_grab_frame(reader, read, seek, fullLength, &holder.frame) || !holder.frame.pixels)
            return std::nullopt;
        return grabbedFrame(holder);
    }

    std::optional<GrabbedVideoFrame> grabRemoteFrame(const QByteArray &address, const QByteArray &authorities,
                                                     WorkInterrupt interrupt, void *context,
                                                     bool wantsFrame) const override
    {
        BridgeFrameHolder holder;
        // An empty `authorities` becomes NULL, which makes the bridge set no ca_file. Success may
        // mean a duration with no pixels, or pixels with duration 0, so unlike grabCoverFrame
        // nothing more is tested; the caller has to expect either half to be missing.
        if (!bridge_grab_remote_frame(address.constData(), authorities.isEmpty() ? nullptr : authorities.constData(),
                                      interrupt, context, wantsFrame, &holder.frame))
            return std::nullopt;
        return grabbedFrame(holder);
    }

    std::unique_ptr<VideoFrameDecoder> openFrameDecoder(void *reader, PacketRead read, PacketSeek seek,
                                                        int videoTrack) const override
    {
        return openFfmpegFrameDecoder(reader, read, seek, videoTrack);
    }

    std::unique_ptr<FrameClassifier> loadFrameClassifier(const QByteArray &onnx) const override
    {
        return loadOnnxFrameClassifier(onnx);
    }

    std::unique_ptr<VoiceClipEncoder> createVoiceClip(const QString &path) const override
    {
        return createAacVoiceClip(path);
    }

    double audioDurationSeconds(const QString &path) const override { return audioFileDurationSeconds(path); }

private:
    // Filled by position, so the order must follow the members of MpvCalls. The compiler does not
    // catch every slip: mpv_get_property and mpv_set_property have the same signature and could be
    // swapped unnoticed.
    const MpvCalls m_mpv{
        mpv_create,
        mpv_set_option_string,
        mpv_initialize,
        mpv_stream_cb_add_ro,
        mpv_observe_property,
        mpv_wait_event,
        mpv_set_wakeup_callback,
        mpv_get_property,
        mpv_set_property,
        mpv_terminate_destroy,
        mpv_render_context_update,
        mpv_render_context_report_swap,
        mpv_render_context_free,
        mpv_render_context_set_update_callback,
        bridge_create_render_context,
        bridge_create_software_render_context,
        bridge_render,
        bridge_render_software,
        bridge_load_vault_video,
    };
};

} // namespace

} // namespace kivora

// C linkage keeps the symbol's name unmangled and the visibility attribute exports it even from a
// build that hides symbols, so it can be looked up by name at run time.
extern "C" __attribute__((visibility("default"))) const kivora::MediaModule *kivora_media_module(int interfaceVersion)
{
    static const kivora::LinkedMediaModule module;
    // A program built for another interface version gets null instead of an object whose virtual
    // functions it might call wrongly. The object is static: callers borrow it and must not delete
    // it.
    return interfaceVersion == kivora::MediaModule::interfaceVersion ? &module : nullptr;
}
