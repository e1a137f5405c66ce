#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace kivora {

/// A video web site that the parents allow, and the one test of which addresses belong to it.
struct VideoEntry {
    QUuid id;
    /// The site's name as shown to the child.
    QString name;
    /// The site's start page, exactly as written. Kept as text because QUrl would normalise
    /// it (host case, escapes), and the stored form and host comparisons are textual.
    QString url;
    /// Host names under which the site's pages may lie, lower case; names below them count too.
    QStringList hosts;
    /// The path the site's pages must lie under; slashes at either end are ignored, empty
    /// means every path.
    QString pathPrefix;

    /// A new entry with a newly generated id.
    static VideoEntry create(const QString &name, const QString &url, const QStringList &hosts,
                             const QString &pathPrefix);

    /// The built-in site that new rules start with, made once on first use.
    static const VideoEntry &defaultSite();

    /// Whether this site admits `address`: HTTPS without user or password, port 443 when
    /// given, a host equal to or below one of `hosts`, and a clean path under `pathPrefix`.
    bool isAcceptableURL(const QUrl &address) const;

    /// Whether the entry is well formed: a name, a start page that the entry itself admits,
    /// and only lower-case host names.
    bool isValid() const;

    /// Whether this entry is the root of the default site: the same host of `url` as
    /// written, the path empty or "/", and no path prefix.
    bool isDefaultSiteRoot() const;

    /// A lower-case ASCII host name of at least two labels, none empty or beginning or
    /// ending with "-".
    static bool isLowerCaseHostName(const QString &host);

    static VideoEntry fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const VideoEntry &) const = default;
};

} // namespace kivora
