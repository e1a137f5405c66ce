#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>

namespace kivora {

/// How far the export of the journal has come: the offset at which the next line to export
/// starts, and the SHA-256 of the at most 512 bytes before it, which ties the cursor to the
/// one file it was made on. A journal that was replaced, restored or shortened no longer
/// fits and is exported again from its start.
///
/// JSON: {"offset": number, "fingerprint": Base64 of the 32 bytes}; both keys required.
struct ActivityLogCursor {
    /// Bytes before the offset that the fingerprint covers.
    static constexpr qint64 fingerprintSpan = 512;

    qint64 offset = 0;
    QByteArray fingerprint;

    /// The cursor at `offset` of the journal `bytes` (offset within them).
    static ActivityLogCursor at(QByteArrayView bytes, qint64 offset);
    /// Whether the cursor still fits `bytes`: its offset lies within them and the bytes
    /// before it hash to its fingerprint.
    bool fits(QByteArrayView bytes) const;

    static ActivityLogCursor fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const ActivityLogCursor &) const = default;
};

} // namespace kivora
