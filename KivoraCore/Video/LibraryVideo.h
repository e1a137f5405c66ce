#pragma once

#include "KivoraCore/Video/VaultMedia.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <variant>

namespace kivora {

/// A web page a library video plays from.
struct LibraryWebPage {
    QUrl url;

    bool operator==(const LibraryWebPage &) const = default;
};

/// Where a library video's picture comes from: a vault file or a web page.
using LibrarySource = std::variant<VaultMedia, LibraryWebPage>;

/// One video of the video library, as the family sync reads it.
struct LibraryVideo {
    QUuid id;
    QString name;
    LibrarySource source;
    /// Seconds; none while unknown.
    std::optional<double> duration;
    /// The household whose shared catalogue the video comes from; none for this computer's
    /// own videos.
    std::optional<QUuid> sharedFamily;
    bool resumable = false;
    std::optional<QUuid> coverID;
    /// A copy of this computer's own that awaits or passed a review.
    bool localReview = false;

    /// Whether the video cache manages the video's playable copy.
    bool usesCache() const { return sharedFamily.has_value() || localReview; }
    /// The vault file the video plays from; null for a web video.
    const VaultMedia *vaultMedia() const { return std::get_if<VaultMedia>(&source); }
};

} // namespace kivora
