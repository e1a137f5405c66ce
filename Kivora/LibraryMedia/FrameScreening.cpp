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
/// The most video tracks a copy may hold: each is screened in full.
constexpr int screenedTrackLimit = 4;

/// The classifier's scores of a track's samples: a picture alike to the one before scores as it
/// did, so a still video costs its decoding, not a run of the model per second.
class TrackScores {
public:
    explicit TrackScores(ScreeningModel &classifier) : m_classifier(classifier) {}

    double score(const QImage &picture)
    {
        if (!m_lastScore || picture != m_lastPicture) {
            m_lastScore = m_classifier.score(picture);
            m_lastPicture = picture;
        }
        return *m_lastScore;
    }

private:
    ScreeningModel &m_classifier;
    QImage m_lastPicture;
    std::optional<double> m_lastScore;
};

/// The review of the track `sampler` reads: one sample a second (0, 1, 2, … while below the
/// length less 1/30 s, then that last time), but none that would show the frame sampled last:
/// the sampling goes on at the first whole second of the next frame. So the work follows the
/// frames the file holds, not the length it states.
VideoReview screenTrack(VideoFrameSampler &sampler, ScreeningModel &classifier, const QUuid &version,
                        const std::optional<CancellationToken> &stop)
{
    const double duration = sampler.duration();
    if (!std::isfinite(duration) || duration <= 0)
        throw PairingFailure(QStringLiteral("无法读取视频时长。"));
    VideoReview review{version, VideoReview::State::clear, {}, sampler.videoTrack()};
    const double last = std::max(duration - lastFrameMargin, 0.0);
    TrackScores scores(classifier);
    std::optional<qint64> sampled;
    for (double second = 0;;) {
        if (stop && stop->isCancelled())
            throw OperationCancelled();
        const SampledFrame frame = sampler.frameAt(std::min(second, last));
        // The same frame again scores the same, and its stretch is merged already.
        if (frame.sequence != sampled && scores.score(frame.image) >= scoreThreshold) {
            review.state = VideoReview::State::pending;
            review.mergeSegment(frame.time, duration);
        }
        sampled = frame.sequence;
        if (second >= last)
            return review;
        second = std::max(second + frameSpacing, std::ceil(frame.nextFrameTime));
    }
}

} // namespace

VideoReview screenFile(const VaultInput &copy, const QUuid &version, const QByteArray &model,
                       const std::optional<CancellationToken> &stop)
{
    ScreeningModel classifier(model);
    int tracks = 0;
    int bestTrack = 0;
    VideoReview review;
    {
        // FFmpeg's best track first: the one the cover shows.
        VideoFrameSampler best(copy);
        tracks = best.videoTracks();
        bestTrack = best.videoTrack();
        if (tracks > screenedTrackLimit)
            throw PairingFailure(QStringLiteral("视频的画面轨道过多。"));
        review = screenTrack(best, classifier, version, stop);
    }
    // Every other track a player could show is screened too, and the first flagged one stands:
    // the player is held to the track of the review, so the parents watch the flagged picture
    // and a child plays nothing else.
    for (int track = 1; track <= tracks && review.state == VideoReview::State::clear; ++track) {
        if (track == bestTrack)
            continue;
        VideoFrameSampler other(copy, track);
        VideoReview verdict = screenTrack(other, classifier, version, stop);
        if (verdict.state != VideoReview::State::clear)
            review = std::move(verdict);
    }
    return review;
}

int judgedVideoTrack(const CachedPlayback &copy)
{
    return copy.videoTrack ? *copy.videoTrack : VideoFrameSampler(copy.input).videoTrack();
}

VideoCacheServices::FileScreener shippedScreener()
{
    return [](const VaultInput &copy, const QUuid &version, const CancellationToken &stop) {
        return screenFile(copy, version, ScreeningModel::shipped(), stop);
    };
}

} // namespace kivora::FrameScreening
