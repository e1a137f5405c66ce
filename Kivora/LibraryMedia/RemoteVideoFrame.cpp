/*
 * Asks the media module for a remote file's duration and first frame, and passes on just the parts
 * that hold usable values.
 */
#include "Kivora/LibraryMedia/RemoteVideoFrame.h"

#include "Kivora/MediaModule/MediaModuleLoader.h"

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
    // Scheme and deadline are tested first, so a refused address does not load the module.
    const MediaModule *module =
        media.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !deadline.hasExpired()
            ? MediaModuleLoader::shared()
            : nullptr;
    if (!module)
        return {};
    const QByteArray address = media.toString(QUrl::FullyEncoded).toUtf8();
    // The same trust as the program's other TLS connections, which honour this variable too.
    const QByteArray authorities = qgetenv("SSL_CERT_FILE");
    // `deadline` is this function's own copy, lent by address for `remoteWorkExpired` to poll, so
    // the pointer is good only until this function returns.
    const std::optional<GrabbedVideoFrame> grabbed =
        module->grabRemoteFrame(address, authorities, remoteWorkExpired, &deadline, wantsFrame);
    if (!grabbed)
        return {};
    RemoteVideoFrame found;
    // A zero, negative, NaN or infinite duration stays unset, while the frame is still handed
    // over.
    if (grabbed->duration > 0 && std::isfinite(grabbed->duration))
        found.duration = grabbed->duration;
    if (!grabbed->frame.isNull())
        found.frame = grabbed->frame;
    return found;
}

} // namespace kivora
