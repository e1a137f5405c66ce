#pragma once

#include "KivoraCore/VideoCache/VideoCacheTransfer.h"

#include <QString>

namespace kivora {

/// The one-line label of a cache transfer: its text and symbol, orange when it failed.
struct CacheTransferStatus {
    QString text;
    QString symbol;
    bool failed = false;

    static CacheTransferStatus of(const VideoCacheTransfer &transfer);
};

/// A size as the cache views show it: "0 B" for nothing, else the locale's decimal units.
QString cacheByteText(qint64 bytes);

} // namespace kivora
