/*
 * Turns a shared link into a video record in two stages. A link without a work id is followed
 * redirect by redirect until an address yields one; the id is then sent to the iframe interface,
 * whose answer supplies the title and confirms the player. Network failures surface as
 * KivoraError, while unsuitable links and refused or unusable works surface as VideoShareError
 * with a kind.
 */
#include "KivoraCore/Video/DouyinVideo.h"

#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoShareError.h"
#include "KivoraPlatform/Network/NetworkErrorText.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace kivora {

namespace {

// In milliseconds, and applied to each request separately, so a chain of redirects may take longer
// in total.
constexpr int shareRequestTimeout = 12'000;
// Like the system's URL loading, a chain of more redirects than this fails.
constexpr int shareRedirectLimit = 16;

// The head of one response, taken before its body is read.
struct ShareResponseHead {
    QUrl address;
    int status = 0;
    QByteArray location;
};

QNetworkRequest shareRequest(const QUrl &address)
{
    QNetworkRequest request(address);
    request.setTransferTimeout(shareRequestTimeout);
    // Redirects are left to the caller, which has to inspect each target before requesting it. The
    // attributes below keep cookies from being loaded or saved automatically and bypass the cache.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

[[noreturn]] void throwNetworkFailure(QNetworkReply::NetworkError error)
{
    throw KivoraError(NetworkErrorText::sentence(error));
}

// GETs `address` and gives the response head; the body is never read.
QCoro::Task<ShareResponseHead> responseHead(QNetworkAccessManager &network, QUrl address)
{
    // The coroutine may resume inside the reply's own finished signal, where deleting the sender
    // directly would be unsafe; deleteLater() waits for the event loop.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network.get(shareRequest(address)),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    // Shared with the handler below, so the storage stays valid for as long as the connection
    // exists, even if the coroutine frame goes first.
    auto head = std::make_shared<std::optional<ShareResponseHead>>();
    QNetworkReply *raw = reply.get();
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, head] {
        // This tests the optional, not the shared pointer: the first head is kept if the signal
        // comes again.
        if (*head)
            return;
        *head = ShareResponseHead{raw->url(), raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                  raw->rawHeader("Location")};
        raw->abort();
    });
    // A reply that has already finished will not emit the signal again, and waiting for it would
    // never end.
    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);
    // The deliberate abort leaves an error on the reply even when all went well, so success is
    // judged by whether a head was captured.
    if (!*head)
        throwNetworkFailure(raw->error());
    co_return **head;
}

// Where a redirect sends the client; the response's own address when it sends nowhere.
QUrl redirectTarget(const ShareResponseHead &head)
{
    if (!head.location.isEmpty()) {
        const QUrl location = QUrl::fromEncoded(head.location);
        // Resolving handles relative locations: "/x" answered by one host stays on that host.
        if (location.isValid())
            return head.address.resolved(location);
    }
    return head.address;
}

// Follows the short link through the service's own pages without a work id, and stops at
// the first address that names a work or leaves the service.
QCoro::Task<QString> shortLinkID(QUrl link, QNetworkAccessManager &shared)
{
    // A session of its own for the short link, with nothing kept.
    QNetworkAccessManager ephemeral;
    // The separate manager does not inherit the shared one's settings, so the proxy has to be
    // carried over.
    ephemeral.setProxy(shared.proxy());
    ephemeral.setCookieJar(nullptr);
    QUrl address = link;
    // Hop 0 is the link itself, so up to 17 requests are made and 16 redirects followed; one more
    // redirect that would need following ends in the error after the loop.
    for (int hop = 0; hop <= shareRedirectLimit; ++hop) {
        const ShareResponseHead head = co_await responseHead(ephemeral, address);
        const QUrl target = redirectTarget(head);
        if (target.isEmpty())
            throw VideoShareError(VideoShareError::Kind::unsupported);
        // A 3xx status without a usable Location yields the response's own address, which is not
        // treated as a redirect. This also stops a page that redirects to itself.
        const bool redirect = head.status >= 300 && head.status < 400 && target != head.address;
        // The target is examined before it is requested, so an address outside the service is
        // never fetched, and an id already in the target saves a request.
        if (!redirect || !DouyinVideo::isServiceLink(target) || !DouyinVideo::videoID(target).isEmpty()) {
            const QString id = DouyinVideo::videoID(target);
            if (id.isEmpty())
                throw VideoShareError(VideoShareError::Kind::unsupported);
            co_return id;
        }
        address = target;
    }
    throwNetworkFailure(QNetworkReply::TooManyRedirectsError);
}

// The "data" of the iframe interface's answer.
struct DouyinIframeInfo {
    std::optional<QString> title;
    std::optional<QString> embed;

    static DouyinIframeInfo fromJson(const QJsonValue &value)
    {
        const Json::ObjectReader json(value);
        return {json.optional<QString>("video_title"), json.optional<QString>("iframe_code")};
    }
    QJsonValue toJson() const { return QJsonValue(); }
};

QUrl iframeInterface(const QString &id)
{
    return QUrl(QStringLiteral("https://") + QLatin1String(DouyinVideo::openPlatformHost)
                + QStringLiteral("/api/douyin/v1/video/get_iframe_by_video?video_id=") + id);
}

QCoro::Task<QByteArray> iframeAnswer(QNetworkAccessManager &network, QString id)
{
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network.get(shareRequest(iframeInterface(id))),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // HTTP error statuses also set a reply error. Status 0 means that no HTTP answer came, which
    // singles out transport failures; a 404, for instance, falls through to the next check.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        throwNetworkFailure(reply->error());
    if (status != 200)
        throw VideoShareError(VideoShareError::Kind::unavailable);
    co_return reply->readAll();
}

DouyinVideo workFromAnswer(const QString &id, const QByteArray &body)
{
    const Json::ObjectReader answer(Json::parse(body));
    const qint64 error = answer.required<qint64>("err_no");
    const std::optional<DouyinIframeInfo> data = answer.optional<DouyinIframeInfo>("data");
    // These two codes are tested before the general non-zero check, which would otherwise report
    // them as merely unavailable.
    if (error == 28003004 || error == 28001007)
        throw VideoShareError(VideoShareError::Kind::privateVideo);
    if (error != 0)
        throw VideoShareError(VideoShareError::Kind::unavailable);
    const std::optional<QString> title = data ? data->title : std::nullopt;
    const std::optional<QString> embed = data ? data->embed : std::nullopt;
    const QString player = QStringLiteral("https://") + QLatin1String(DouyinVideo::openPlatformHost)
                         + QStringLiteral("/player/video?vid=") + id;
    // An answer counts only if its embed code contains the player address built from the requested
    // id. A missing title is refused here, whereas an empty one is accepted and replaced below by
    // a label with the id.
    if (!title || !embed || !embed->contains(player))
        throw VideoShareError(VideoShareError::Kind::unavailable);
    return DouyinVideo::make(id, title->isEmpty() ? QStringLiteral("抖音视频 ") + id : *title);
}

} // namespace

// The link is taken by value so that it survives suspension; `network` is a reference and must
// outlive the task.
QCoro::Task<DouyinVideo> DouyinVideo::resolve(QUrl link, QNetworkAccessManager &network)
{
    if (!isServiceLink(link))
        throw VideoShareError(VideoShareError::Kind::unsupported);
    QString id = videoID(link);
    if (id.isEmpty()) {
        // Without an id, only the short-link host is worth following; other service pages are
        // refused before any request is made.
        if (link.host().toLower() != QLatin1String(shortLinkHost))
            throw VideoShareError(VideoShareError::Kind::unsupported);
        id = co_await shortLinkID(link, network);
    }
    const QByteArray body = co_await iframeAnswer(network, id);
    co_return workFromAnswer(id, body);
}

} // namespace kivora
