#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <variant>

namespace kivora {

/// One finished watch of a video, as the activity journal keeps it under "video" and hands
/// it on unchanged.
struct VideoWatch {
    /// The kind of viewing, coded as its text.
    enum class Source { free, reward, website };

    class Destination;

    /// What was watched, as the player named it.
    QString title;
    Source source = Source::free;
    /// Watched time in whole seconds.
    qint64 seconds = 0;

    /// The kind of viewing as the views name it: "免费视频", "奖励视频" or "视频网站".
    static QString sourceTitle(Source source);

    /// The watch as the parent's log lists it: "免费视频", "奖励视频" or "视频网站", " · 观看 " and the
    /// watched time in hours, minutes and seconds with units of zero left out
    /// ("奖励视频 · 观看 1小时5秒").
    QString activityTitle() const;

    /// Requires exactly the keys "title", "source" and "seconds".
    static VideoWatch fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const VideoWatch &) const = default;
};

constexpr auto jsonRawValues(VideoWatch::Source)
{
    using S = VideoWatch::Source;
    return Json::rawValues<S>({{S::free, "free"}, {S::reward, "reward"}, {S::website, "website"}});
}

/// Where a watch happened: a video of the library, or one page of an allowed web site.
/// Coded as {"library":{"_0":id}} or {"website":{"entry":id,"page":address}}.
class VideoWatch::Destination {
public:
    struct Library {
        QUuid video;
        bool operator==(const Library &) const = default;
    };
    struct Website {
        /// The id of the allowed site (VideoEntry) the page belongs to.
        QUuid entry;
        /// The page's absolute address, kept as written.
        QString page;
        bool operator==(const Website &) const = default;
    };

    static Destination library(const QUuid &video) { return Destination(Library{video}); }
    static Destination website(const QUuid &entry, const QString &page) { return Destination(Website{entry, page}); }

    /// The library case's payload, or nullptr for a web site.
    const Library *asLibrary() const { return std::get_if<Library>(&m_case); }
    /// The web-site case's payload, or nullptr for a library video.
    const Website *asWebsite() const { return std::get_if<Website>(&m_case); }

    static Destination fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const Destination &) const = default;

private:
    explicit Destination(std::variant<Library, Website> destinationCase) : m_case(std::move(destinationCase)) {}

    std::variant<Library, Website> m_case;
};

} // namespace kivora
