/*
 * Adds up three byte counts and words them for display. Nothing is stored between reads: the
 * getters ask the library and the cache store anew. Store signals, library signals and a timer all
 * end in `changed`, after which bound properties read again. The timer runs while some transfer is
 * in the verifying phase.
 */
#include "Kivora/ParentVideoLibrary/CacheSpaceSummary.h"

#include "Kivora/ParentVideoLibrary/CacheTransferStatus.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"

#include <algorithm>

namespace kivora {

CacheSpaceSummary::CacheSpaceSummary(std::shared_ptr<VideoLibrary> library, VideoCacheStore &cache, QObject *parent)
    : QObject(parent)
    , m_library(std::move(library))
    , m_cache(&cache)
{
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &CacheSpaceSummary::changed);
    connect(&cache, &VideoCacheStore::entriesChanged, this, &CacheSpaceSummary::changed);
    connect(&cache, &VideoCacheStore::transfersChanged, this, &CacheSpaceSummary::transfersChanged);
    if (m_library)
        connect(m_library.get(), &VideoLibrary::indexChanged, this, &CacheSpaceSummary::changed);
    // Called once by hand: a transfer already verifying at construction may send no further
    // signal, and the timer would stay off.
    transfersChanged();
}

void CacheSpaceSummary::transfersChanged()
{
    // Once the store is destroyed the QPointer is null, and the empty hash stops the timer.
    const auto &transfers = m_cache ? m_cache->transfers() : QHash<QUuid, VideoCacheTransfer>();
    const bool verifying = std::any_of(transfers.begin(), transfers.end(), [](const VideoCacheTransfer &transfer) {
        return transfer.phase.is(VideoCachePhase::Kind::verifying);
    });
    // start() on a running timer begins its interval again, so frequent transfer signals would
    // keep putting the tick off.
    if (verifying && !m_tick.isActive())
        m_tick.start();
    else if (!verifying)
        m_tick.stop();
    emit changed();
}

qint64 CacheSpaceSummary::importedBytes() const
{
    return m_library ? VideoCacheStore::libraryBytes(*m_library) : 0;
}

qint64 CacheSpaceSummary::cachedBytes() const
{
    return m_cache ? m_cache->cachedBytes() : 0;
}

qint64 CacheSpaceSummary::temporaryBytes() const
{
    return m_cache ? m_cache->transferBytes() : 0;
}

QString CacheSpaceSummary::total() const
{
    // Sums bytes before rounding, so the total can differ from the shown parts: three times 1.04
    // MB reads 3.1 MB, not 3.0.
    return cacheByteText(importedBytes() + cachedBytes() + temporaryBytes());
}

QString CacheSpaceSummary::imported() const
{
    return cacheByteText(importedBytes());
}

QString CacheSpaceSummary::cached() const
{
    return cacheByteText(cachedBytes());
}

QString CacheSpaceSummary::temporary() const
{
    return cacheByteText(temporaryBytes());
}

} // namespace kivora
