#include "Kivora/ChildVideoLibrary/WebsiteIconLoader.h"

#include "KivoraCore/WebVideo/WebsiteIconCache.h"

#include <QBuffer>
#include <QImage>
#include <QUrl>

#include <optional>

namespace kivora {

namespace {

/// The icon bytes as an image address, re-encoded as PNG; empty when they are no image.
QString iconImageAddress(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QString();
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace

WebsiteIconLoader::WebsiteIconLoader(QObject *parent)
    : WebsiteIconLoader(WebsiteIconCache::shared(), parent)
{
}

WebsiteIconLoader::WebsiteIconLoader(WebsiteIconCache &cache, QObject *parent)
    : QObject(parent)
    , m_cache(&cache)
{
}

void WebsiteIconLoader::setUrl(const QString &url)
{
    if (url == m_url)
        return;
    m_url = url;
    emit urlChanged();
    setSource(QString());
    fetch(url, ++m_generation);
}

// Started by setUrl and not awaited: `generation` tells whether the address changed meanwhile.
QCoro::Task<void> WebsiteIconLoader::fetch(QString url, int generation)
{
    const QPointer<WebsiteIconLoader> self(this);
    std::optional<QByteArray> bytes;
    if (m_cache && !url.isEmpty())
        bytes = co_await m_cache->icon(QUrl(url));
    if (!self || m_generation != generation)
        co_return;
    setSource(bytes ? iconImageAddress(*bytes) : QString());
    emit fetchFinished();
}

void WebsiteIconLoader::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
}

} // namespace kivora
