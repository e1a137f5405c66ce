/*
 * Answers a player's loading requests with bytes read from another computer, giving each request a
 * Load with its own connection and an entry in m_reads. startLoading enters the Load and starts
 * the load coroutine, which has answer query the size, fill in the content information and pass
 * the ranges on, then closes the connection and finishes the request. Table and coroutine share
 * the Load, so cancelLoading can drop the entry while the coroutine is still suspended; the
 * cancelled flag then keeps the request from being finished.
 */
#include "KivoraCore/Video/VideoPlaybackAsset.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/VideoPlaybackLAN.h"

#include <QPointer>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

/// Stands for a request that stopped answering; never shown.
struct LoadCancelled {};

const QString changedCacheSentence = QStringLiteral("视频缓存已变化。");

} // namespace

void VideoLoadingRequest::respond(const QByteArray &bytes)
{
    // Moved on before the handler runs, so onData already sees the offset after these bytes.
    if (dataRequest)
        dataRequest->currentOffset += bytes.size();
    if (onData)
        onData(bytes);
}

void VideoLoadingRequest::finish(const std::optional<QString> &failure)
{
    if (m_finished)
        return;
    // Set before the callback, so a finish called from within onFinished returns at once.
    m_finished = true;
    if (onFinished)
        onFinished(failure);
}

VideoPlaybackAsset::VideoPlaybackAsset(VideoPlaybackSource source, Connector connect, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_connect(std::move(connect))
{
}

VideoPlaybackAsset::~VideoPlaybackAsset()
{
    cancel();
}

QUrl VideoPlaybackAsset::addressOf(const VideoPlaybackSource &source)
{
    return QUrl(QStringLiteral("kivora-video://vault/") + uuidText(source.version)
                + QStringLiteral(".mp4"));
}

QCoro::Task<void> VideoPlaybackAsset::probe(VideoPlaybackSource source, Connector connect)
{
    std::unique_ptr<VideoPlaybackConnection> connection = connect(source);
    try {
        QCoro::Task<std::pair<qint64, QByteArray>> sizing = connection->read(0, 0);
        co_await sizing;
    } catch (...) {
        connection->cancel();
        throw;
    }
    connection->cancel();
}

quint64 VideoPlaybackAsset::startLoading(std::shared_ptr<VideoLoadingRequest> request)
{
    const quint64 identity = m_nextIdentity++;
    // The identity returned here has no entry in m_reads, so cancelling it later does nothing.
    if (m_detached)
        return identity;
    auto running = std::make_shared<Load>();
    running->request = std::move(request);
    running->connection = m_connect(m_source);
    // Entered before load starts, because load runs at once up to its first suspension and may
    // already remove the entry.
    m_reads.insert(identity, running);
    // Runs until the request is answered or cancelled; the table keeps its state.
    load(this, identity, running);
    return identity;
}

void VideoPlaybackAsset::cancelLoading(quint64 identity)
{
    const std::shared_ptr<Load> running = m_reads.take(identity);
    if (!running)
        return;
    // Set before the connection closes, so a load woken by the closing already finds itself
    // cancelled.
    running->cancelled = true;
    running->connection->cancel();
}

void VideoPlaybackAsset::cancel()
{
    m_detached = true;
    // A copy of the keys, since cancelLoading removes entries during the loop.
    const QList<quint64> identities = m_reads.keys();
    for (const quint64 identity : identities)
        cancelLoading(identity);
}

QCoro::Task<void> VideoPlaybackAsset::load(QPointer<VideoPlaybackAsset> asset, quint64 identity,
                                           std::shared_ptr<Load> running)
{
    std::optional<QString> failure;
    try {
        QCoro::Task<void> answering = answer(running);
        co_await answering;
    } catch (const LoadCancelled &) {
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    running->connection->cancel();
    // A cancelled read may also end in a connection failure, so the flag and not the kind of
    // exception decides whether the player is told.
    if (!running->cancelled)
        running->request->finish(failure);
    // Tested after finish, whose handler may have destroyed the asset or cancelled this load.
    if (asset && asset->m_reads.value(identity) == running)
        asset->m_reads.remove(identity);
}

QCoro::Task<void> VideoPlaybackAsset::answer(std::shared_ptr<Load> running)
{
    const auto checkCancelled = [&running] {
        if (running->cancelled)
            throw LoadCancelled{};
    };
    QCoro::Task<std::pair<qint64, QByteArray>> sizing = running->connection->read(0, 0);
    const qint64 size = (co_await sizing).first;
    checkCancelled();
    VideoLoadingRequest &request = *running->request;
    if (request.wantsContentInformation)
        request.contentInformation = VideoContentInformation{QStringLiteral("public.mpeg-4"), size, true};
    if (!request.dataRequest)
        co_return;
    const VideoLoadingRequest::DataRequest wanted = *request.dataRequest;
    const qint64 offset = wanted.requestedOffset;
    // An offset equal to the size is allowed and gives an empty range.
    if (offset < 0 || offset > size || wanted.requestedLength < 0)
        throw PairingFailure(QStringLiteral("视频位置无效。"));
    // Limiting the length first keeps the sum from overflowing: size 1000, offset 900 and length
    // 500 give end 1000.
    const qint64 end = wanted.requestsAllDataToEndOfResource ? size : offset + std::min(wanted.requestedLength, size - offset);
    const qint64 position = std::max(offset, wanted.currentOffset);
    qint64 expected = position;
    QCoro::Task<void> reading =
        running->connection->readAhead(position, end, [&](qint64 replySize, const QByteArray &bytes) {
            checkCancelled();
            // With 700000 bytes wanted, the ranges must hold 524288 and then 175712 bytes, each
            // reply naming the size first learned.
            if (replySize != size || bytes.size() != std::min(end - expected, VideoPlaybackLAN::largestRead))
                throw PairingFailure(changedCacheSentence);
            request.respond(bytes);
            expected += bytes.size();
        });
    co_await reading;
}

} // namespace kivora

#pragma GCC diagnostic pop
