#pragma once

#include "KivoraCore/Navigation/RewardPlayerSelectionID.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Wallet/VideoEntry.h"

#include <QUrl>

#include <optional>
#include <variant>

namespace kivora {

/// What the child chose to watch: an allowed web site (optionally at one of its pages) or
/// a library video.
class RewardSelection {
public:
    struct Website {
        VideoEntry entry;
        /// A page to open instead of the entry's own address (a recent page).
        std::optional<QUrl> startPage;
        bool operator==(const Website &) const = default;
    };

    static RewardSelection website(const VideoEntry &entry, const std::optional<QUrl> &startPage = std::nullopt)
    {
        return RewardSelection(Website{entry, startPage});
    }
    static RewardSelection library(const LibraryVideo &video) { return RewardSelection(video); }

    const Website *site() const { return std::get_if<Website>(&m_value); }
    const LibraryVideo *video() const { return std::get_if<LibraryVideo>(&m_value); }

    /// The identity of the selection; the start page is no part of it.
    RewardPlayerSelectionID id() const
    {
        return site() ? RewardPlayerSelectionID::website(site()->entry.id) : RewardPlayerSelectionID::library(video()->id);
    }
    QString title() const { return site() ? site()->entry.name : video()->name; }
    /// The symbol of its tab: a globe for a web site, a play button for a library video.
    QString symbol() const { return site() ? QStringLiteral("globe") : QStringLiteral("play.rectangle.fill"); }
    /// A library video counted on the family's daily free-video budget.
    bool isFreeVideo() const { return video() && video()->usesCache(); }

    bool operator==(const RewardSelection &) const = default;

private:
    explicit RewardSelection(std::variant<Website, LibraryVideo> value) : m_value(std::move(value)) {}

    std::variant<Website, LibraryVideo> m_value;
};

} // namespace kivora
