#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QJsonValue>
#include <QUuid>

namespace kivora {

/// The screening of one cached copy of a video, by version.
struct VideoReview {
    enum class State { checking, clear, pending, failed, approved, rejected };

    QUuid version;
    State state = State::checking;

    /// Whether the parents still have to decide: pending or failed.
    bool needsParentDecision() const { return state == State::pending || state == State::failed; }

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
