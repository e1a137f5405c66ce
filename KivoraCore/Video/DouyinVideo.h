#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcorotask.h>

class QNetworkAccessManager;

namespace kivora {

/// One work of the short-video service: its numeric work id and its title. In JSON
/// {"id": …, "title": …}.
struct DouyinVideo {
    /// The host that serves the service's embeddable player pages and its iframe interface.
    static constexpr const char *openPlatformHost = "open.douyin.com";
    /// The host that answers share links with redirects to the work's page.
    static constexpr const char *shortLinkHost = "v.douyin.com";
    /// The host names under which links of the service are accepted: the main site with and
    /// without "www.", the mobile site, the short-link host, the curated-selection site and
    /// the share-page site with and without "www.".
    static const QStringList &serviceWebHosts();

    QString id;
    QString title;

    /// A checked work: `id` of 1 to 20 ASCII digits and a `title` with something besides
    /// white space and line breaks, kept as given and cut to its first 500 characters.
    /// VideoShareError `unsupported` otherwise.
    static DouyinVideo make(const QString &id, const QString &title);
    /// Whether `id` is 1 to 20 bytes, all ASCII digits.
    static bool isValidID(const QString &id);
    /// "https://<open-platform host>/player/video?vid=<id>&autoplay=0".
    static QUrl playerURL(const QString &id);
    QUrl playerURL() const { return playerURL(id); }

    /// A complete HTTPS address on the default port whose lower-case host is a service host.
    static bool isServiceLink(const QUrl &link);
    /// The work id a service link names in its path (/video/<id>, /share/video/<id>,
    /// /m/video/<id>) or in its first "modal_id" query item; empty when it names none.
    static QString videoID(const QUrl &link);
    /// The one service link in pasted share text (the same link twice counts once); throws
    /// VideoShareError `unsupported` when there is none or more than one.
    static QUrl shareLink(const QString &text);
    /// The playable work a service link names: a short link is followed through the
    /// service's own pages to the address that names the work, and the open platform's
    /// iframe interface is asked whether the work may play off-site and for its title.
    /// Requests go through `network` and time out after 12 seconds each. Throws
    /// VideoShareError, a network failure as its sentence, or the answer's DecodingError.
    static QCoro::Task<DouyinVideo> resolve(QUrl link, QNetworkAccessManager &network);

    bool operator==(const DouyinVideo &) const = default;

    /// Read as written; the checks of `make` are not run.
    static DouyinVideo fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
