#pragma once

#include "KivoraCore/Video/LibraryVideo.h"

#include <QString>

#include <optional>

namespace kivora {

/// Which sheet the parents' library screen shows. A video's routes carry a copy of the video
/// taken when the route was set.
struct VideoEditorRoute {
    enum class Kind { edit, review, progress, add, tags, cache };

    Kind kind = Kind::add;
    std::optional<LibraryVideo> video;

    static VideoEditorRoute forVideo(Kind kind, const LibraryVideo &video) { return {kind, video}; }
    static VideoEditorRoute plain(Kind kind) { return {kind, std::nullopt}; }

    /// The sheet's identity: the video id's upper-case text for `edit`, "review-<id>",
    /// "progress-<id>", "add", "tags" and "cache". Another id means another, fresh sheet.
    QString id() const;
    /// "edit", "review", "progress", "add", "tags" or "cache".
    QString kindName() const;
};

} // namespace kivora
