/*
 * Finds, shrinks and stores web site icons, one PNG per host. A request first joins a running
 * download of its host, then tries the cached file, then respects the delay after a failure, and
 * only then starts a download. That download tries the root icon before it reads the page for
 * links, and each transfer is bounded in size and time. The table of running downloads is what
 * lets callers share one result, so an entry must be added before its download starts and removed
 * before its waiters wake.
 */
#include "KivoraCore/WebVideo/WebsiteIconCache.h"
#include "KivoraCore/WebVideo/WebsiteIconDownload.h"

#include "KivoraCore/WebVideo/WebsiteIconLinks.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

// In bytes; a longer page is cut here, while an image over its own limit is refused.
constexpr qint64 iconPageLimit = 196'608;
constexpr qint64 iconImageLimit = 1'048'576;
// Milliseconds, unlike the retry delay below, which is in seconds.
constexpr int iconRequestTimeout = 10'000;
constexpr int iconPixels = 96;
constexpr int iconRetrySeconds = 300;
// The root icon and four links at most.
constexpr qsizetype iconTriesLimit = 4;

// Thrown by the fetch step for every refused or failed transfer; its callers turn it into an empty
// result.
class IconFetchFailure : public std::runtime_error {
public:
    IconFetchFailure()
        : std::runtime_error("icon download failed")
    {
    }
};

// Decodes the pixels rather than just the header, so a damaged cache file is noticed.
bool decodesCompletely(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    QImage image;
    return reader.read(&image) && !image.isNull();
}

// Re-encodes whatever image format Qt can read. The longer side decides the scale, so 192 by 64
// becomes 96 by 32; smaller images keep their size.
std::optional<QByteArray> pngIcon(const QByteArray &bytes)
{
    QBuffer source;
    source.setData(bytes);
    QImageReader reader(&source);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    const QImage small = std::max(image.width(), image.height()) > iconPixels
                             ? image.scaled(iconPixels, iconPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : image;
    QByteArray png;
    QBuffer target(&png);
    if (!target.open(QIODevice::WriteOnly) || !small.save(&target, "PNG"))
        return std::nullopt;
    return png;
}

} // namespace

WebsiteIconCache &WebsiteIconCache::shared()
{
    // Never deleted, so no destructor runs for it while the program exits.
    static WebsiteIconCache *cache = new WebsiteIconCache(AppPaths::cacheRoot() + QStringLiteral("/WebsiteIcons"));
    return *cache;
}

WebsiteIconCache::WebsiteIconCache(QString directory, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_network(network)
{
    // A network passed in is only borrowed and has to outlive the cache.
    if (!m_network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_ownNetwork->setCookieJar(nullptr);
        m_network = m_ownNetwork.get();
    }
}

WebsiteIconCache::~WebsiteIconCache() = default;

QCoro::Task<std::optional<QByteArray>> WebsiteIconCache::icon(QUrl address)
{
    if (address.scheme() != u"https" || address.host().isEmpty())
        co_return std::nullopt;
    const QString host = address.host().toLower();
    // The copied pointer keeps the download alive after it leaves the table. Callers share by host
    // alone, so another page of the same host gets the first caller's result.
    if (const std::shared_ptr<WebsiteIconDownload> running = m_pending.value(host)) {
        if (!running->finished)
            co_await qCoro(running.get(), &WebsiteIconDownload::done);
        co_return running->result;
    }
    QFile cached(m_directory + u'/' + host + QStringLiteral(".png"));
    if (cached.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = cached.readAll();
        // An unreadable file is not an error: control falls through and a new download may replace
        // it.
        if (decodesCompletely(bytes))
            co_return bytes;
    }
    const auto retry = m_retryAfter.constFind(host);
    if (retry != m_retryAfter.constEnd() && *retry > Clock::current().wallTime())
        co_return std::nullopt;

    auto pending = std::make_shared<WebsiteIconDownload>();
    // Must come before the start: the download runs at once up to its first wait and could even
    // finish there, removing its own entry.
    m_pending.insert(host, pending);
    runDownload(host, address, pending);
    // Waiting after the signal was already sent would never end.
    if (!pending->finished)
        co_await qCoro(pending.get(), &WebsiteIconDownload::done);
    co_return pending->result;
}

QCoro::Task<void> WebsiteIconCache::runDownload(QString host, QUrl address, std::shared_ptr<WebsiteIconDownload> pending)
{
    std::optional<QByteArray> result = co_await download(address);
    if (result) {
        QDir().mkpath(m_directory);
        QSaveFile file(m_directory + u'/' + host + QStringLiteral(".png"));
        // Without the commit the old file stays untouched. A failed save does not fail the
        // request, since the icon is still handed out from memory.
        if (file.open(QIODevice::WriteOnly) && file.write(*result) == result->size())
            file.commit();
        m_retryAfter.remove(host);
    } else {
        m_retryAfter.insert(host, Clock::current().wallTime() + iconRetrySeconds);
    }
    // The order matters: waiters may resume inside the signal, so the result and the flag must be
    // set and the table entry gone by then.
    m_pending.remove(host);
    pending->result = result;
    pending->finished = true;
    emit pending->done();
}

QCoro::Task<std::optional<QByteArray>> WebsiteIconCache::download(QUrl address)
{
    const QUrl rootIcon = address.resolved(QUrl(QStringLiteral("/favicon.ico")));
    if (!rootIcon.isValid())
        co_return std::nullopt;
    if (std::optional<QByteArray> found = co_await thumbnail(rootIcon))
        co_return found;
    std::pair<QByteArray, QUrl> page;
    try {
        page = co_await fetch(address, iconPageLimit, true);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    // Relative links are resolved against the address reached after redirects, not the one asked
    // for.
    const std::optional<QList<QUrl>> links = WebsiteIconLinks::candidates(page.first, page.second);
    if (!links)
        co_return std::nullopt;
    QList<QUrl> tried{rootIcon};
    for (const QUrl &link : *links) {
        if (tried.contains(link))
            continue;
        tried.append(link);
        if (std::optional<QByteArray> found = co_await thumbnail(link))
            co_return found;
        // The list starts with the root icon, so it holds five entries after the fourth link and
        // the search ends.
        if (tried.size() > iconTriesLimit)
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> WebsiteIconCache::thumbnail(QUrl image)
{
    QByteArray bytes;
    try {
        bytes = (co_await fetch(image, iconImageLimit, false)).first;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    co_return pngIcon(bytes);
}

QCoro::Task<std::pair<QByteArray, QUrl>> WebsiteIconCache::fetch(QUrl address, qint64 limit, bool truncating)
{
    QNetworkRequest request(address);
    request.setTransferTimeout(iconRequestTimeout);
    // Keeps cookies from being stored or sent even when the network given by the caller has a
    // cookie jar.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    // Deletion is put off to the event loop because this coroutine can resume inside one of the
    // reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_network->get(request),
                                                                     [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    auto data = std::make_shared<QByteArray>();
    auto refused = std::make_shared<bool>(false);
    auto full = std::make_shared<bool>(false);
    // A reply without an HTTP status reads as 0 and is refused. The scheme is checked on the
    // reply's current address, so a redirect away from https fails as well.
    const auto acceptableHead = [raw, limit, truncating] {
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant declared = raw->header(QNetworkRequest::ContentLengthHeader);
        return status >= 200 && status <= 299 && raw->url().scheme() == u"https"
            && (truncating || !declared.isValid() || declared.toLongLong() <= limit);
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [=] {
        if (*refused || *full)
            return;
        if (!acceptableHead()) {
            *refused = true;
            raw->abort();
            return;
        }
        const QByteArray chunk = raw->readAll();
        if (data->size() + chunk.size() <= limit) {
            data->append(chunk);
            return;
        }
        // With a limit of 196608, 190000 bytes held and a chunk of 10000, the first 6608 bytes are
        // kept and the transfer stops.
        if (truncating) {
            data->append(chunk.left(limit - data->size()));
            *full = true;
        } else {
            *refused = true;
        }
        raw->abort();
    });
    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);
    // Checked before the error, because stopping a full transfer leaves the reply in an error
    // state.
    if (*full)
        co_return std::pair{*data, raw->url()};
    // The head is tested again since a reply with an empty body may never announce data.
    if (*refused || raw->error() != QNetworkReply::NoError || !acceptableHead())
        throw IconFetchFailure();
    // Picks up bytes that the handler has not read, which must obey the same limit.
    data->append(raw->readAll());
    if (data->size() > limit) {
        if (!truncating)
            throw IconFetchFailure();
        data->truncate(limit);
    }
    co_return std::pair{*data, raw->url()};
}

} // namespace kivora

#pragma GCC diagnostic pop
