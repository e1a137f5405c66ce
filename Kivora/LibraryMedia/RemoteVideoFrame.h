#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QUrl>

#include <optional>

namespace kivora {

/// What the media file at a web address tells of itself: its duration and its first frame.
struct RemoteVideoFrame {
    std::optional<double> duration;
    std::optional<QImage> frame;
};

/// The duration and, with `wantsFrame`, the first frame (scaled down into 640 × 640) of the
/// media at the https address `media`, read through FFmpeg with the server's certificate
/// checked against this computer's trust (the file SSL_CERT_FILE names, when set). Gives
/// what it found by `deadline`; nothing for an address that is not https, media that cannot
/// be read, a network failure or an unavailable media module. Blocks its thread: run it off
/// the GUI thread.
RemoteVideoFrame remoteVideoFrame(const QUrl &media, bool wantsFrame, QDeadlineTimer deadline);

} // namespace kivora
