#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace kivora {

class Database;

/// How far a child got in the video of one page of an allowed web site. In JSON
/// {"seconds", "duration", "finished"}, all three required.
struct WebsiteVideoPosition {
    double seconds = 0;
    double duration = 0;
    bool finished = false;

    bool operator==(const WebsiteVideoPosition &) const = default;

    static WebsiteVideoPosition fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    /// The rewardState key of `page` of the site `entry`:
    /// "websitePosition/<entry id, upper case>/<page address>".
    static QString storageKey(const QUuid &entry, const QUrl &page);
    /// Inside the caller's transaction: the stored position under `key`, nothing when there
    /// is none; throws the database error or DecodingError for a value that does not decode.
    static std::optional<WebsiteVideoPosition> read(const QString &key, Database &database);
    /// Inside the caller's write transaction: replaces the value under `key`.
    static void write(const WebsiteVideoPosition &position, const QString &key, Database &database);
};

} // namespace kivora
