#pragma once

#include "KivoraCore/Video/LibraryVideo.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace kivora {

/// Where one download stands. `failed` carries the sentence shown and the earliest time of
/// the next attempt; two failed phases are equal only when both agree.
struct VideoCachePhase {
    enum class Kind { queued, preparing, downloading, verifying, onlineOnly, paused, failed };

    Kind kind = Kind::queued;
    QString message{};
    QDateTime retryAfter{};

    static VideoCachePhase failed(const QString &message, const QDateTime &retryAfter)
    {
        return {Kind::failed, message, retryAfter};
    }

    bool is(Kind other) const { return kind == other; }
    bool operator==(const VideoCachePhase &other) const
    {
        if (kind != other.kind)
            return false;
        return kind != Kind::failed || (message == other.message && retryAfter == other.retryAfter);
    }
};

/// One download as the child library, the parent's cache screen and the pairing report show
/// it. The id names its pending folder and, once stored, its entry folder.
struct VideoCacheTransfer {
    QUuid id;
    LibraryVideo video;
    VideoCachePhase phase{};
    qint64 received = 0;
    /// Bytes expected; 0 while unknown, negative while the server sent no length.
    qint64 expected = 0;

    bool operator==(const VideoCacheTransfer &) const = default;
};

/// The cache's own error: the page offers only a stream, no file.
struct CacheOnlineOnly : std::exception {
    const char *what() const noexcept override { return "onlineOnly"; }
};

} // namespace kivora
