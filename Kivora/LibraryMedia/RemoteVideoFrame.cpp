#include "RemoteVideoFrame.h"

#include "GrabbedFrame.h"

#include <cmath>

namespace kivora {

namespace {

int remoteWorkExpired(void *deadline)
{
    return static_cast<const QDeadlineTimer *>(deadline)->hasExpired() ? 1 : 0;
}

} // namespace

RemoteVideoFrame remoteVideoFrame(const QUrl &media, bool wantsFrame, QDeadlineTimer deadline)
{
    if (media.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || deadline.hasExpired())
        return {};
    const QByteArray address = media.toString(QUrl::FullyEncoded).toUtf8();
    // The same trust as the program's other TLS connections, which honour this variable too.
    const QByteArray authorities = qgetenv("SSL_CERT_FILE");
    GrabbedFrame grabbed;
    if (!bridge_grab_remote_frame(address.constData(), authorities.isEmpty() ? nullptr : authorities.constData(),
                                  remoteWorkExpired, &deadline, wantsFrame, &grabbed.frame))
        return {};
    RemoteVideoFrame found;
    const BridgeFrame &frame = grabbed.frame;
    if (frame.duration > 0 && std::isfinite(frame.duration))
        found.duration = frame.duration;
    if (frame.pixels)
        found.frame = QImage(frame.pixels, frame.width, frame.height, qsizetype(frame.width) * 3,
                             QImage::Format_RGB888)
                          .copy();
    return found;
}

} // namespace kivora
