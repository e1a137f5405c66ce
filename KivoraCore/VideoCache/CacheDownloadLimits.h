#pragma once

#include <QSslConfiguration>
#include <QtGlobal>

#include <optional>

namespace kivora {

/// Bounds of one cache download: a media file larger than `maxBytes` is refused, the
/// disk must keep room for the download, its sealed copy and `reserveBytes`, and a server
/// that sends nothing for `stallTimeoutMs` is dropped.
struct CacheDownloadLimits {
    /// Default size limit: 8 GiB, more than two hours of 1080p video.
    static constexpr qint64 defaultMaxBytes = qint64(8) << 30;
    static constexpr qint64 defaultReserveBytes = qint64(256) << 20;
    static constexpr int defaultStallTimeoutMs = 60'000;

    qint64 maxBytes = defaultMaxBytes;
    qint64 reserveBytes = defaultReserveBytes;
    int stallTimeoutMs = defaultStallTimeoutMs;
    /// The TLS trust of the downloads; the system's when none.
    std::optional<QSslConfiguration> tls;
};

} // namespace kivora
