#pragma once

#include "KivoraCore/FamilyCloud/SharedCacheRequest.h"
#include "KivoraCore/Foundation/JsonCoding.h"

#include <QJsonValue>
#include <QList>
#include <QUuid>

#include <optional>

namespace kivora {

/// One stretch of a video that the screening flagged, in seconds from the start.
struct ReviewSegment {
    double start = 0;
    double end = 0;

    bool operator==(const ReviewSegment &) const = default;

    static ReviewSegment fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

/// The review of one stored copy of a video, by version: the screening's result, the
/// stretches it flagged and the parent's decision. A plain value.
struct VideoReview {
    enum class State { checking, clear, pending, failed, approved, rejected };

    QUuid version;
    State state = State::checking;
    /// In the order they were added.
    QList<ReviewSegment> segments{};
    /// The video track the screening judged and the player shows, numbered as the player numbers
    /// them (from 1); absent in reviews made before tracks were told apart, whose copy plays its
    /// player's own choice.
    std::optional<int> videoTrack{};

    /// A child may play the copy: clear or approved.
    bool allowsPlayback() const { return state == State::clear || state == State::approved; }
    /// Whether the parents still have to decide: pending or failed.
    bool needsParentDecision() const { return state == State::pending || state == State::failed; }

    /// Applies a parent's approve, reject or rescan for this version. PairingFailure
    /// "视频版本已变化。" for another or no version, "审核状态已变化。" for a decision the
    /// state does not take (or no review decision); the review is then unchanged.
    void apply(const SharedCacheRequest &request);
    /// Flags the frame at `time` seconds of a video of `duration` seconds: widens the last
    /// segment when the frame's window reaches it, else adds the window as a new segment.
    void mergeSegment(double time, double duration);

    bool operator==(const VideoReview &) const = default;

    static VideoReview fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

constexpr auto jsonRawValues(VideoReview::State)
{
    using S = VideoReview::State;
    return Json::rawValues<S>({{S::checking, "checking"},
                               {S::clear, "clear"},
                               {S::pending, "pending"},
                               {S::failed, "failed"},
                               {S::approved, "approved"},
                               {S::rejected, "rejected"}});
}

} // namespace kivora
