#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace kivora {

class WebsiteIconDownload;

/// The small icons of allowed web sites and recent web pages: found on the site itself
/// (its "/favicon.ico", else the first usable icon link of its page), made into a PNG of
/// at most 96 pixels and kept in a cache folder, one file per host. Downloads of one host
/// are shared by everyone who asks meanwhile; after a failure a host is not tried again
/// for five minutes. Its operations run on the main thread, one at a time between waits.
class WebsiteIconCache : public QObject {
    Q_OBJECT

public:
    /// The cache of the program: $XDG_CACHE_HOME/Kivora/WebsiteIcons.
    static WebsiteIconCache &shared();

    /// A cache in `directory` whose requests go through `network` (a session of its own,
    /// keeping no cookies, when none is given).
    explicit WebsiteIconCache(QString directory, QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~WebsiteIconCache() override;

    /// The PNG icon of the host of `address` (an "https" address), or nothing.
    QCoro::Task<std::optional<QByteArray>> icon(QUrl address);

    const QString &directory() const { return m_directory; }

private:
    QCoro::Task<std::optional<QByteArray>> download(QUrl address);
    QCoro::Task<std::optional<QByteArray>> thumbnail(QUrl image);
    /// One bounded HTTPS download: the body and the final address after redirects.
    QCoro::Task<std::pair<QByteArray, QUrl>> fetch(QUrl address, qint64 limit, bool truncating);
    QCoro::Task<void> runDownload(QString host, QUrl address, std::shared_ptr<WebsiteIconDownload> pending);

    QString m_directory;
    QNetworkAccessManager *m_network;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QHash<QString, std::shared_ptr<WebsiteIconDownload>> m_pending;
    /// Wall-clock seconds before which a host that failed is not tried again.
    QHash<QString, double> m_retryAfter;
};

} // namespace kivora
