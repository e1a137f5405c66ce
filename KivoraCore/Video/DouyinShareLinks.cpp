/*
 * Finds the one work that pasted share text points to and reads work ids out of the service's
 * links. shareLink pulls candidate links from the text, drops those not on a service host, and
 * keeps those that name an id through videoID or have the form of a short link. The host test is
 * shared by isServiceLink, videoID and shareLink, so the three agree on what counts as a service
 * link. No request is made here; a short link is returned as it stands, without its id.
 */
#include "KivoraCore/Video/DouyinVideo.h"

#include "KivoraCore/Video/LibraryWebPage.h"
#include "KivoraCore/Video/VideoShareError.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace kivora {

namespace {

// The path prefixes that come before a work id.
const QList<QStringList> shareIDPrefixes{{QStringLiteral("video")},
                                         {QStringLiteral("share"), QStringLiteral("video")},
                                         {QStringLiteral("m"), QStringLiteral("video")}};

bool isOnServiceHost(const QUrl &link)
{
    // isCompleteHTTPSAddress leaves the port alone, so it is tested here; QUrl reports -1 when the
    // address names none.
    return isCompleteHTTPSAddress(link) && (link.port() == -1 || link.port() == 443)
        && DouyinVideo::serviceWebHosts().contains(link.host().toLower());
}

// The links written out in `text`: "https://" (any case) up to white space or a
// character that cannot stand in an address.
QList<QUrl> linksInText(const QString &text)
{
    // The pattern takes http links too; they drop out later because isOnServiceHost requires
    // https. Characters outside the ASCII set, such as Chinese text or full-width punctuation
    // right after a link, end the match.
    static const QRegularExpression link(QStringLiteral("https?://[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]+"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<QUrl> links;
    for (auto match = link.globalMatch(text); match.hasNext();) {
        QString found = match.next().captured();
        // Punctuation closing a sentence is not part of the link.
        while (!found.isEmpty() && QStringLiteral(".,;:!?)]'").contains(found.back()))
            found.chop(1);
        // Strict parsing turns a malformed link into an invalid QUrl, which shareLink skips.
        links.append(QUrl(found, QUrl::StrictMode));
    }
    return links;
}

} // namespace

const QStringList &DouyinVideo::serviceWebHosts()
{
    static const QStringList hosts{QStringLiteral("douyin.com"),        QStringLiteral("www.douyin.com"),
                                   QStringLiteral("m.douyin.com"),      QLatin1String(shortLinkHost),
                                   QStringLiteral("jingxuan.douyin.com"), QStringLiteral("iesdouyin.com"),
                                   QStringLiteral("www.iesdouyin.com")};
    return hosts;
}

bool DouyinVideo::isServiceLink(const QUrl &link)
{
    return isOnServiceHost(link);
}

QString DouyinVideo::videoID(const QUrl &link)
{
    if (!isOnServiceHost(link))
        return {};
    // Skipping empty parts makes a trailing slash harmless: "/share/video/123/" gives share,
    // video, 123, where 123 is the id and the rest must equal a listed prefix exactly. A bare
    // "/123" leaves an empty prefix and names no work.
    const QStringList components = link.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    if (!components.isEmpty() && isValidID(components.last())
        && shareIDPrefixes.contains(components.first(components.size() - 1)))
        return components.last();
    const QUrlQuery query(link);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        // The first modal_id decides: if its value is not a valid id the result is empty, even
        // when a later one would be valid.
        if (name == u"modal_id")
            return isValidID(value) ? value : QString();
    }
    return {};
}

QUrl DouyinVideo::shareLink(const QString &text)
{
    QList<QUrl> kept;
    for (const QUrl &link : linksInText(text)) {
        if (!link.isValid() || !isOnServiceHost(link))
            continue;
        // A path of "/" or nothing names no work, so the bare short-link host is not accepted.
        const bool shortLink = link.host().toLower() == QLatin1String(shortLinkHost) && link.path().size() > 1;
        // Repeats are compared as whole addresses, so two different links to the same work count
        // as two and make the text unsupported.
        if ((videoID(link).isEmpty() && !shortLink) || kept.contains(link))
            continue;
        kept.append(link);
    }
    if (kept.size() != 1)
        throw VideoShareError(VideoShareError::Kind::unsupported);
    return kept.first();
}

} // namespace kivora
