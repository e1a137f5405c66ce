/*
 * Finds the cover, length and media address of a web video by loading its page in a hidden view
 * and asking it repeatedly. `load` runs the stages in order: `probePage` polls the page,
 * `downloadCover` fetches the poster, and `fillFromMedia` opens the media file for whatever is
 * still missing. Each stage has its own time limit, so the limits add up when all of them run. A
 * poster that cannot be fetched or decoded only leaves the cover empty, while `downloadCover`
 * called directly throws.
 */
#include "Kivora/WebVideo/SharedVideoMetadata.h"

#include "Kivora/LibraryMedia/CoverImage.h"
#include "Kivora/LibraryMedia/RemoteVideoFrame.h"
#include "Kivora/WebVideo/VideoWebPlayer.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/WebVideo/LibraryPageScripts.h"
#include "KivoraPlatform/Network/NetworkErrorText.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <QtConcurrent>

#include <chrono>
#include <cmath>
#include <memory>

namespace kivora {

namespace {

using namespace std::chrono_literals;

// With a pause of 500 ms between rounds, 24 s allow about 48 rounds at most, fewer when the page
// is slow to answer.
constexpr auto probeTimeLimit = 24s;
constexpr auto probePollInterval = 500ms;
// In milliseconds, unlike the chrono values around it, because it is passed to a QTimer as a plain
// int.
constexpr int coverDownloadLimit = 18'000;
constexpr int coverSide = 640;
constexpr auto mediaWorkLimit = 18s;

// The probe's web view, never shown, at the size a page lays out its player for.
std::unique_ptr<QQuickView> hiddenProbeView(VideoWebPlayer &player)
{
    auto view = std::make_unique<QQuickView>();
    // Must be set before `setSource`: the root object is created from the source, and initial
    // properties have no effect once that is done.
    view->setInitialProperties({{QStringLiteral("player"), QVariant::fromValue(&player)}});
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(640, 360);
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/WebVideo/LibraryWebView.qml")));
    return view;
}

// Values come from a script in the page and may be of any type. Only a string that parses strictly
// and is a complete HTTPS address is taken; a missing key gives an invalid variant and so nullopt.
std::optional<QUrl> completeHTTPSAddress(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QUrl address(value.toString(), QUrl::StrictMode);
    if (!address.isValid() || !isCompleteHTTPSAddress(address))
        return std::nullopt;
    return address;
}

QCoro::Task<void> probePause()
{
    // The timer lives in the coroutine's frame, so it exists until the wait is over. Awaiting it
    // leaves the event loop free, which the page needs in order to load.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(probePollInterval);
    co_await timer;
}

QByteArray coverJPEG(const QByteArray &picture)
{
    QBuffer source;
    source.setData(picture);
    source.open(QIODevice::ReadOnly);
    const std::optional<QImage> thumbnail = thumbnailImage(source, coverSide);
    if (!thumbnail)
        throw PairingFailure(QStringLiteral("此文件无法用作封面。"));
    return jpegData(*thumbnail);
}

/// The media file's own duration and first frame as a cover, when the page gave neither.
QCoro::Task<void> fillFromMedia(SharedVideoMetadata &result, bool needFrame, bool needDuration)
{
    // Copied so that the worker thread never touches `result`. The caller must have checked that
    // `media` holds a value.
    const QUrl media = *result.media;
    QFuture<RemoteVideoFrame> working = QtConcurrent::run(
        [media, needFrame] { return remoteVideoFrame(media, needFrame, QDeadlineTimer(mediaWorkLimit)); });
    const RemoteVideoFrame found = co_await working;
    if (needDuration)
        result.duration = found.duration;
    if (needFrame && found.frame) {
        // A frame that cannot be encoded costs only the cover; a duration set just before stays.
        try {
            result.cover = jpegData(*found.frame);
        } catch (const std::exception &) {
            result.cover.reset();
        }
    }
}

} // namespace

QCoro::Task<SharedVideoMetadata::Sources> SharedVideoMetadata::probePage(LibraryWebPage page, bool wantsCover,
                                                                         bool wantsDuration, bool mediaOnly)
{
    // Declared before the view, which holds a pointer to it: locals are destroyed in reverse
    // order, so the view goes first.
    VideoWebPlayer player(page, VideoWebPlayer::Options{false, true});
    const std::unique_ptr<QQuickView> view = hiddenProbeView(player);
    Sources sources;
    bool noDuration = true;
    const QDeadlineTimer deadline(probeTimeLimit);
    // A notice means that the player has failed and stopped, so further rounds could bring
    // nothing.
    while (!deadline.hasExpired() && player.notice().isEmpty()) {
        // Until the view reports the page's own address, a script would run in some other
        // document, so the round only waits.
        if (player.viewAddress().toString(QUrl::FullyEncoded) != page.url.toString(QUrl::FullyEncoded)) {
            co_await probePause();
            continue;
        }
        const QVariantMap found = (co_await player.evaluate(LibraryPageScripts::probe(), ScriptWorld::library)).toMap();
        // An evaluation broken off by a failure gives an empty map. An empty map without a notice
        // is just a page that has nothing to tell yet.
        if (found.isEmpty() && !player.notice().isEmpty())
            break;
        // A poster or duration once found survives later rounds that lack it, whereas the media
        // address and `onlineOnly` always follow the latest round.
        if (const std::optional<QUrl> poster = completeHTTPSAddress(found.value(QStringLiteral("poster"))))
            sources.poster = poster;
        const QVariant onlineOnly = found.value(QStringLiteral("onlineOnly"));
        sources.onlineOnly = onlineOnly.typeId() == QMetaType::Bool && onlineOnly.toBool();
        sources.media = completeHTTPSAddress(found.value(QStringLiteral("media")));
        const QVariant duration = found.value(QStringLiteral("duration"));
        // Strings convert to double as well and are therefore excluded by type. The finite check
        // drops the endless duration that live streams report.
        if (duration.canConvert<double>() && duration.typeId() != QMetaType::QString
            && std::isfinite(duration.toDouble()) && duration.toDouble() > 0) {
            sources.duration = duration.toDouble();
            noDuration = false;
        }
        // A media address counts in place of a duration, since `load` can read the length from the
        // file. With cover and duration wanted, a poster and a media address end the loop, while a
        // poster alone does not. If neither is wanted, the first answer is enough.
        const bool done = mediaOnly ? (sources.media || sources.onlineOnly)
                                    : !((wantsCover && !sources.poster) || (wantsDuration && noDuration && !sources.media));
        if (done)
            break;
        co_await probePause();
    }
    player.stop();
    co_return sources;
}

QCoro::Task<SharedVideoMetadata> SharedVideoMetadata::load(LibraryWebPage page, bool wantsCover, bool wantsDuration,
                                                           bool mediaOnly, QNetworkAccessManager *network)
{
    const Sources sources = co_await probePage(page, wantsCover, wantsDuration, mediaOnly);
    SharedVideoMetadata result{std::nullopt, sources.duration, sources.media, sources.onlineOnly};
    if (wantsCover && sources.poster) {
        try {
            result.cover = co_await downloadCover(*sources.poster, network);
        } catch (const std::exception &) {
            result.cover.reset();
        }
    }
    // The caller wants only the address here, so the media file is not opened even if cover or
    // duration is missing.
    if (mediaOnly)
        co_return result;
    // Also true when a poster was found but its download failed, so the first frame stands in for
    // it.
    const bool needFrame = wantsCover && !result.cover;
    const bool needDuration = wantsDuration && !sources.duration;
    if (result.media && (needFrame || needDuration))
        co_await fillFromMedia(result, needFrame, needDuration);
    co_return result;
}

QCoro::Task<QByteArray> SharedVideoMetadata::downloadCover(QUrl address, QNetworkAccessManager *network)
{
    // A session of its own keeps nothing; a caller's session carries its own settings.
    std::unique_ptr<QNetworkAccessManager> ephemeral;
    if (!network) {
        ephemeral = std::make_unique<QNetworkAccessManager>();
        ephemeral->setCookieJar(nullptr);
        network = ephemeral.get();
    }
    QNetworkRequest request(address);
    // Manual for both directions: the request neither sends cookies from the session's jar nor
    // stores any there, even in a caller's session.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network->get(request),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    // The whole transfer has 18 seconds.
    QTimer limit;
    limit.setSingleShot(true);
    // `abort` makes the reply emit `finished`, which wakes the wait below, so the time limit needs
    // no path of its own.
    QObject::connect(&limit, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    limit.start(coverDownloadLimit);
    // A signal that has already been emitted does not come again; awaiting a finished reply would
    // never return.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    // Without an HTTP answer the attribute is empty and converts to 0. An error with status 0 is
    // therefore a network failure with its own text, while a 404 falls through to the general
    // server message.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError && status == 0)
        throw KivoraError(NetworkErrorText::sentence(reply->error()));
    if (status != 200)
        throw KivoraError(NetworkErrorText::sentence(QNetworkReply::UnknownServerError));
    co_return coverJPEG(reply->readAll());
}

} // namespace kivora
