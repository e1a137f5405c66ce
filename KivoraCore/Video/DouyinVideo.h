#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

namespace kivora {

/// One work of the short-video service: its numeric work id and its title. In JSON
/// {"id": …, "title": …}.
struct DouyinVideo {
    /// The host that serves the service's embeddable player pages.
    static constexpr const char *openPlatformHost = "open.douyin.com";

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

    bool operator==(const DouyinVideo &) const = default;

    /// Read as written; the checks of `make` are not run.
    static DouyinVideo fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
