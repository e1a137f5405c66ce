#pragma once

#include <QString>
#include <QUrl>

namespace kivora {

class UserDefaults;

/// The product's web site. Its host is the setting "about.websiteHost" (a host name with
/// an optional port); the pages keep fixed paths and are always reached over HTTPS.
class ProductWebsite {
public:
    static constexpr const char *hostKey = "about.websiteHost";
    static constexpr const char *defaultHost = "kivora.veltrin.com";

    /// The site named by the setting; a missing or malformed host (logged) gives the default.
    static ProductWebsite fromDefaults(const UserDefaults &defaults);
    /// Host names of letters, digits and hyphens between dots, with an optional ":port".
    static bool isValidHost(const QString &host);

    explicit ProductWebsite(const QString &host);

    QString host() const { return m_host; }
    /// The Simplified Chinese home page, "/zh-cn/".
    QUrl homePage() const { return page(QStringLiteral("/zh-cn/")); }
    /// The change log, "/zh-cn/changelog/".
    QUrl changeLog() const { return page(QStringLiteral("/zh-cn/changelog/")); }
    /// The update feed the updater reads unless "updates.feedURL" names another.
    QUrl updateFeed() const { return page(QStringLiteral("/updates/feed.json")); }

private:
    QUrl page(const QString &path) const;

    QString m_host;
};

} // namespace kivora
