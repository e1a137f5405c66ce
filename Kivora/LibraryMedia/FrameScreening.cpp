#include "Kivora/LibraryMedia/FrameScreening.h"

#include "Kivora/LibraryMedia/ScreeningModel.h"
#include "Kivora/LibraryMedia/VideoFrameSampler.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"

#include <algorithm>
#include <cmath>

namespace kivora::FrameScreening {

namespace {

constexpr double frameSpacing = 1.0;
constexpr double lastFrameMargin = 1.0 / 30.0;

} // namespace

VideoReview screenFile(const VaultInput &copy, const QUuid &version, const QByteArray &model,
                       const std::optional<CancellationToken> &stop)
{
    ScreeningModel classifier(model);
    VideoFrameSampler sampler(copy);
    const double duration = sampler.duration();
    if (!std::isfinite(duration) || duration <= 0)
        throw PairingFailure(QStringLiteral("无法读取视频时长。"));
    VideoReview review{version, VideoReview::State::clear, {}};
    const double last = std::max(duration - lastFrameMargin, 0.0);
    for (double second = 0;; second += frameSpacing) {
        if (stop && stop->isCancelled())
            throw OperationCancelled();
        const SampledFrame frame = sampler.frameAt(std::min(second, last));
        if (classifier.score(frame.image) >= scoreThreshold) {
            review.state = VideoReview::State::pending;
            review.mergeSegment(frame.time, duration);
        }
        if (second >= last)
            return review;
    }
}

VideoCacheServices::FileScreener shippedScreener()
{
    return [](const VaultInput &copy, const QUuid &version, const CancellationToken &stop) {
        return screenFile(copy, version, ScreeningModel::shipped(), stop);
    };
}

} // namespace kivora::FrameScreening
