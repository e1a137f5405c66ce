#pragma once

#include <algorithm>
#include <optional>

namespace kivora {

/// The tag filter of the library views: every video, the untagged ones, or those with one tag.
template <class Id>
struct VideoTagFilter {
    enum class Kind { all, untagged, tag };

    Kind kind = Kind::all;
    /// The tag of `Kind::tag`.
    std::optional<Id> id;

    static VideoTagFilter all() { return {Kind::all, std::nullopt}; }
    static VideoTagFilter untagged() { return {Kind::untagged, std::nullopt}; }
    static VideoTagFilter tag(const Id &id) { return {Kind::tag, id}; }

    /// Whether a video with the tag ids `ids` passes the filter.
    template <class Collection>
    bool matches(const Collection &ids) const
    {
        switch (kind) {
        case Kind::all:
            return true;
        case Kind::untagged:
            return ids.isEmpty();
        case Kind::tag:
            return std::find(ids.begin(), ids.end(), *id) != ids.end();
        }
        return false;
    }

    bool operator==(const VideoTagFilter &) const = default;
};

} // namespace kivora
