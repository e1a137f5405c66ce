/*
 * Holds the review state of one video version with its list of time segments, and converts them to
 * and from JSON. A decision must name this version and be allowed from the current state; the
 * state is written only after both checks, so a refused decision changes nothing.
 */
#include "KivoraCore/Video/VideoReview.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kivora {

namespace {

/// The state a decision leads to from `state`, or none when the state does not take it.
std::optional<VideoReview::State> reviewDecisionTarget(SharedCacheAction action, VideoReview::State state)
{
    using S = VideoReview::State;
    const auto from = [state](std::initializer_list<S> allowed) {
        return std::find(allowed.begin(), allowed.end(), state) != allowed.end();
    };
    switch (action) {
    case SharedCacheAction::approve:
        // Approving what is already approved succeeds without a change, so a repeated request does
        // not fail; reject works alike, but a second rescan finds checking and is refused.
        return from({S::pending, S::failed, S::approved}) ? std::optional(S::approved) : std::nullopt;
    case SharedCacheAction::reject:
        return from({S::pending, S::failed, S::rejected}) ? std::optional(S::rejected) : std::nullopt;
    case SharedCacheAction::rescan:
        return from({S::failed}) ? std::optional(S::checking) : std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

ReviewSegment ReviewSegment::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<double>("start"), json.required<double>("end")};
}

QJsonValue ReviewSegment::toJson() const
{
    return Json::ObjectWriter().set("start", start).set("end", end).object();
}

void VideoReview::apply(const SharedCacheRequest &request)
{
    if (!request.version || *request.version != version)
        throw PairingFailure(QStringLiteral("视频版本已变化。"));
    const std::optional<State> target = reviewDecisionTarget(request.action, state);
    if (!target)
        throw PairingFailure(QStringLiteral("审核状态已变化。"));
    state = *target;
}

// Widens time by 2 on both sides, within 0 and duration, and joins the last segment if they touch.
// With duration 100, times 10 and 13 give 8 to 12, then 8 to 15; time 20 starts a new 18 to 22.
// Only the last segment is compared, so merging relies on ascending times.
void VideoReview::mergeSegment(double time, double duration)
{
    double start = std::max(time - 2, 0.0);
    // std::max returns its first argument when that is NaN, so NaN needs its own test.
    if (std::isnan(start))
        start = 0;
    const double end = std::min(time + 2, duration);
    if (!segments.isEmpty() && !(start > segments.last().end)) {
        segments.last().end = std::max(segments.last().end, end);
        return;
    }
    segments.append({start, end});
}

VideoReview VideoReview::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("version"), json.required<State>("state"),
            json.required<QList<ReviewSegment>>("segments"), json.optional<int>("videoTrack")};
}

QJsonValue VideoReview::toJson() const
{
    return Json::ObjectWriter()
        .set("version", version)
        .set("state", state)
        .set("segments", segments)
        .setOptional("videoTrack", videoTrack)
        .object();
}

} // namespace kivora
