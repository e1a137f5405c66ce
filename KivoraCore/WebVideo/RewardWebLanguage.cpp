/*
 * Steers web requests and page scripts towards Simplified Chinese. A navigation enters at
 * requestForNavigation, which filters out what must go ahead unchanged and passes the rest to
 * localizedRequest; that sets the language header and asks localizedAddress for a new path. A
 * result is returned only if address or header really changed. The page script covers what
 * navigation does not reach, namely the page's language queries and its scripted requests, with
 * the same header value.
 */
#include "KivoraCore/WebVideo/RewardWebLanguage.h"

#include "KivoraCore/Wallet/VideoEntry.h"

namespace kivora::RewardWebLanguage {

namespace {

const QString chineseSegment = QStringLiteral("zh-Hans");

// The text before the first "#", read as the first non-empty piece (nothing for "#…").
std::optional<QString> textBeforeFragment(const QUrl &address)
{
    // In the fully encoded form a "#" inside the path or query is written as "%23", so the first
    // "#" is the fragment's.
    const QStringList pieces = address.toString(QUrl::FullyEncoded).split(u'#', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.first();
}

std::optional<QString> rewrittenPath(const QString &path, bool linkActivated)
{
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    const QString first = segments.isEmpty() ? QString() : segments.first();
    // This applies to clicked and other navigations alike. For "/en/video/5", mid(3) leaves
    // "/video/5" and the result is "/zh-Hans/video/5". A path already under "/zh-Hans" matches no
    // case here, so a rewritten address is not rewritten again.
    if (first == u"en" || first == u"zh-Hant")
        return u'/' + chineseSegment + path.mid(first.size() + 1);
    if (!linkActivated)
        return std::nullopt;
    if (path.isEmpty() || path == u"/")
        return u'/' + chineseSegment;
    if (path.startsWith(u"/video/"))
        return u'/' + chineseSegment + path;
    return std::nullopt;
}

bool isNavigationToLocalize(WebNavigationType type)
{
    return type == WebNavigationType::linkActivated || type == WebNavigationType::other
        || type == WebNavigationType::reload;
}

} // namespace

QStringList rewriteHosts()
{
    // Needs at least one host in the default site's list.
    const QString domain = VideoEntry::defaultSite().hosts.first();
    return {domain, QStringLiteral("www.") + domain};
}

std::optional<QUrl> localizedAddress(const QUrl &address, bool linkActivated)
{
    // The whole host name must match, so other subdomains stay untouched.
    if (address.host().isEmpty() || !rewriteHosts().contains(address.host().toLower()))
        return std::nullopt;
    if (!address.isValid())
        return std::nullopt;
    const std::optional<QString> path = rewrittenPath(address.path(QUrl::FullyEncoded), linkActivated);
    if (!path)
        return std::nullopt;
    QUrl localized = address;
    // The path was read in encoded form, and TolerantMode takes its percent sequences as such
    // instead of encoding the percent signs again. Query and fragment stay as they were in the
    // copy.
    localized.setPath(*path, QUrl::TolerantMode);
    if (!localized.isValid())
        return std::nullopt;
    return localized;
}

WebRequest localizedRequest(const WebRequest &request, const VideoEntry &entry, bool linkActivated)
{
    WebRequest copy = request;
    // Set before the checks below, so a POST or a request outside the scope also asks for Chinese.
    copy.setHeader(acceptLanguageHeader, acceptLanguage);
    if (request.method != "GET" || request.url.isEmpty() || !entry.isAcceptableURL(request.url))
        return copy;
    const std::optional<QUrl> localized = localizedAddress(request.url, linkActivated);
    // The scope is tested again because the new path may lie outside it; the original address is
    // kept then.
    if (localized && entry.isAcceptableURL(*localized))
        copy.url = *localized;
    return copy;
}

std::optional<WebRequest> requestForNavigation(const WebNavigationAction &action, const std::optional<QUrl> &current,
                                               const VideoEntry &entry)
{
    const WebRequest &request = action.request;
    if (!action.hasTargetFrame || !action.targetIsMainFrame)
        return std::nullopt;
    if (request.method != "GET" || request.url.isEmpty())
        return std::nullopt;
    if (!isNavigationToLocalize(action.type))
        return std::nullopt;
    // A jump inside the page that is shown keeps its address.
    if (request.url.hasFragment() && current && textBeforeFragment(request.url) == textBeforeFragment(*current))
        return std::nullopt;
    const WebRequest localized
        = localizedRequest(request, entry, action.type == WebNavigationType::linkActivated);
    const bool sameAddress
        = localized.url.toString(QUrl::FullyEncoded) == request.url.toString(QUrl::FullyEncoded);
    // A request that already has both the address and the header goes ahead. Otherwise a
    // replacement, on coming back as a navigation, would be replaced again and never load.
    if (sameAddress && request.header(acceptLanguageHeader) == QByteArray(acceptLanguage))
        return std::nullopt;
    return localized;
}

QString languageScriptSource()
{
    // The header value is placed between the two halves inside a single-quoted JavaScript string,
    // so it must contain no single quote or backslash. The fetch wrapper starts from the headers
    // of init or of the Request, since headers given in init replace the Request's own.
    // XMLHttpRequest joins repeated headers, so the page's own Accept-Language is dropped and send
    // adds the value once through the original setter.
    static const char *const opening = R"JS((() => {
  const languages = Object.freeze(['zh-CN', 'zh-Hans', 'zh']);
  const preference = ')JS";
    static const char *const closing = R"JS(';
  Object.defineProperty(navigator, 'language', { configurable: true, get: () => languages[0] });
  Object.defineProperty(navigator, 'languages', { configurable: true, get: () => languages });
  const pageFetch = window.fetch;
  window.fetch = function (input, init) {
    const given = init && init.headers !== undefined ? init.headers : (input && input.headers);
    const headers = new Headers(given || undefined);
    headers.set('Accept-Language', preference);
    return pageFetch.call(this, input, Object.assign({}, init, { headers }));
  };
  const setHeader = XMLHttpRequest.prototype.setRequestHeader;
  XMLHttpRequest.prototype.setRequestHeader = function (name, value) {
    if (String(name).toLowerCase() === 'accept-language')
      return;
    return setHeader.call(this, name, value);
  };
  const send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function (...args) {
    setHeader.call(this, 'Accept-Language', preference);
    return send.apply(this, args);
  };
})();
)JS";
    return QString::fromUtf8(opening) + QLatin1String(acceptLanguage) + QString::fromUtf8(closing);
}

} // namespace kivora::RewardWebLanguage
