/*
 * Decides which web addresses belong to an allowed video site, and reads and writes such a site as
 * JSON. An address is parsed strictly and then has to pass the tests of scheme, user part, port,
 * host and path in turn; the first that fails rejects it. isValid puts the entry's own start page
 * through the same test, so an entry cannot be valid while refusing its own page. The start page
 * stays text throughout and is parsed anew for each test.
 */
#include "KivoraCore/Wallet/VideoEntry.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <QRegularExpression>

#include <algorithm>

namespace kivora {

namespace {

// Strict mode makes a malformed address invalid, where QUrl's default mode would try to repair it.
QUrl parsedAddress(const QString &text)
{
    return QUrl(text, QUrl::StrictMode);
}

/// A start page travels as its address text; text that is no address fails the record.
struct AddressText {
    using Value = QString;

    // Checks only that the text parses and returns it unchanged. Whether the site admits the
    // address is left to isValid, so a decoded entry can still be an invalid one.
    static QString decode(const QJsonValue &json, const JsonPath &path)
    {
        QString text = JsonCoding<QString>::decode(json, path);
        if (!parsedAddress(text).isValid())
            throw DecodingError(path, QStringLiteral("Invalid URL string."));
        return text;
    }

    static QJsonValue encode(const QString &text) { return text; }
};

/// The host as written in an address, escapes decoded; null when the address has no authority.
QString writtenHost(const QString &address)
{
    static const QRegularExpression authorityPattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*://([^/?#]*)"));
    const QRegularExpressionMatch match = authorityPattern.match(address);
    if (!match.hasMatch())
        return {};
    const QString authority = match.captured(1);
    QString host = authority.mid(authority.lastIndexOf(u'@') + 1);
    const qsizetype portStart = host.lastIndexOf(u':');
    if (portStart >= 0 && !host.startsWith(u'['))
        host.truncate(portStart);
    return QUrl::fromPercentEncoding(host.toUtf8());
}

bool isLowerCaseLabel(QStringView label)
{
    if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-'))
        return false;
    // Explicit ranges, since QChar's own letter tests would also accept letters outside ASCII.
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

/// The host equals an allowed host or lies below one ("x.bilibili.com" under "bilibili.com",
/// never "evilbilibili.com").
bool hasAllowedHost(const QUrl &address, const QStringList &hosts)
{
    // EncodeUnicode gives an international host in its ASCII form, the same form that
    // isLowerCaseHostName demands of the allowed names.
    const QString host = address.host(QUrl::EncodeUnicode).toLower();
    if (host.isEmpty())
        return false;
    return std::any_of(hosts.begin(), hosts.end(), [&](const QString &allowed) {
        const QString domain = allowed.toLower();
        return !domain.isEmpty() && (host == domain || host.endsWith(u'.' + domain));
    });
}

/// No backslash or percent sign left after decoding, and no "." or ".." piece that could
/// step out of the site's path.
bool hasCleanPath(const QString &path)
{
    // The path was decoded once by the caller, so a "%" still here was itself escaped: "%252e"
    // arrives as "%2e" and is refused before something later could decode it to a dot.
    if (path.contains(u'\\') || path.contains(u'%'))
        return false;
    // Whole pieces are compared, so "/a..b" passes and "/a/../b" does not.
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return std::none_of(pieces.begin(), pieces.end(),
                        [](const QString &piece) { return piece == u"." || piece == u".."; });
}

QString withoutEdgeSlashes(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u'/')
        ++begin;
    while (end > begin && text.at(end - 1) == u'/')
        --end;
    return text.sliced(begin, end - begin);
}

/// The prefix itself and everything below it, never a longer name with the same beginning.
bool liesUnderPrefix(const QString &path, const QString &pathPrefix)
{
    // "/kids/" becomes "/kids", which admits "/kids" and "/kids/a" but not "/kidsroom". A prefix
    // of slashes alone becomes empty and admits every path. Case matters.
    const QString prefix = withoutEdgeSlashes(pathPrefix);
    if (prefix.isEmpty())
        return true;
    const QString root = u'/' + prefix;
    return path == root || path.startsWith(root + u'/');
}

} // namespace

VideoEntry VideoEntry::create(const QString &name, const QString &url, const QStringList &hosts,
                              const QString &pathPrefix)
{
    // Nothing is checked here; isValid tells whether the result can be used.
    return {QUuid::createUuid(), name, url, hosts, pathPrefix};
}

const VideoEntry &VideoEntry::defaultSite()
{
    // The id is fixed, so the built-in site is the same entry in every run.
    static const VideoEntry site{QUuid(QStringLiteral("23D31A1E-725A-481B-BDCF-3BC2649D39A5")),
                                 QStringLiteral("哔哩哔哩"), QStringLiteral("https://www.bilibili.com/"),
                                 {QStringLiteral("bilibili.com")}, QString()};
    return site;
}

bool VideoEntry::isAcceptableURL(const QUrl &address) const
{
    if (!address.isValid() || address.scheme().toLower() != u"https")
        return false;
    // Any "@" in the authority is a user part, even an empty one.
    if (!address.userInfo().isEmpty() || address.authority(QUrl::FullyEncoded).contains(u'@'))
        return false;
    // QUrl gives -1 when the address names no port.
    if (address.port() != -1 && address.port() != 443)
        return false;
    if (!hasAllowedHost(address, hosts))
        return false;
    const QString path = address.path(QUrl::FullyDecoded);
    return hasCleanPath(path) && liesUnderPrefix(path, pathPrefix);
}

bool VideoEntry::isValid() const
{
    // all_of accepts an empty host list, but isAcceptableURL then finds no allowed host, so an
    // entry without hosts is still invalid.
    return !name.trimmed().isEmpty() && isAcceptableURL(parsedAddress(url))
        && std::all_of(hosts.begin(), hosts.end(), isLowerCaseHostName);
}

bool VideoEntry::isDefaultSiteRoot() const
{
    const QString path = parsedAddress(url).path(QUrl::FullyDecoded);
    return writtenHost(url) == writtenHost(defaultSite().url) && (path.isEmpty() || path == u"/")
        && pathPrefix.isEmpty();
}

bool VideoEntry::isLowerCaseHostName(const QString &host)
{
    const QStringList labels = host.split(u'.');
    // split keeps empty pieces, so "example..com" and "example.com." each yield an empty label and
    // fail.
    return labels.size() >= 2 && std::all_of(labels.begin(), labels.end(), [](const QString &label) {
               return isLowerCaseLabel(label);
           });
}

VideoEntry VideoEntry::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values fill VideoEntry by position, so their order must follow the order of its fields.
    return {
        json.required<QUuid>("id"),
        json.required<QString>("name"),
        json.required<AddressText>("url"),
        json.required<QStringList>("hosts"),
        json.required<QString>("pathPrefix"),
    };
}

QJsonValue VideoEntry::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .set<AddressText>("url", url)
        .set("hosts", hosts)
        .set("pathPrefix", pathPrefix)
        .object();
}

} // namespace kivora
