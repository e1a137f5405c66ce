#pragma once

#include "KivoraCore/Activity/VideoWatch.h"
#include "KivoraCore/Foundation/Date.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace kivora {

/// One row of a child's watch history, rebuilt from the journal and the bookmarks.
struct VideoHistoryItem {
    /// A row's identity: a library video, or a web page by its recorded title and address.
    struct ID {
        struct Library {
            QUuid video;
            bool operator==(const Library &) const = default;
        };
        struct Website {
            QString title;
            std::optional<QString> page;
            bool operator==(const Website &) const = default;
        };

        std::variant<Library, Website> value;

        static ID library(const QUuid &video) { return {Library{video}}; }
        static ID website(const QString &title, const std::optional<QString> &page) { return {Website{title, page}}; }

        /// Ties between rows of one date and title are broken by this text: the upper-case
        /// video id, or the page address (empty without one).
        QString sortText() const;

        bool operator==(const ID &) const = default;
    };

    ID id;
    /// A library video's current name, or the recorded title of a web watch.
    QString title;
    VideoWatch::Source source = VideoWatch::Source::reward;
    /// Absent when every contributing date was absent.
    std::optional<Date> lastWatched;
    std::optional<VideoWatch::Destination> destination;

    bool operator==(const VideoHistoryItem &) const = default;
};

size_t qHash(const VideoHistoryItem::ID &id, size_t seed = 0);

/// A page of an allowed video web site that a child watched lately.
struct RecentWebsitePage {
    QString url;
    QString title;

    bool operator==(const RecentWebsitePage &) const = default;
};

} // namespace kivora
