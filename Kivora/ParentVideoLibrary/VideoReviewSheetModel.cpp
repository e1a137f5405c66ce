/*
 * Drives the preview and the decision buttons of one video. The entry is held as it was when the
 * sheet was made, while the library and cache are asked afresh for the review, so the answers
 * follow its current state. loadPreview records the version it opened, canApprove requires that
 * version to be the current one still, and decide passes it on for a second check. Standard
 * exceptions while loading, toggling playback or deciding become the error text.
 */
#include "Kivora/ParentVideoLibrary/VideoReviewSheetModel.h"

#include "Kivora/LibraryMedia/FrameScreening.h"
#include "Kivora/LibraryMedia/LibraryMovie.h"
#include "Kivora/WebVideo/VideoWebPlayer.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/Video/VideoClock.h"
#include "Kivora/ParentVideoLibrary/VideoReviewDecision.h"

#include <algorithm>

namespace kivora {

VideoReviewSheetModel::VideoReviewSheetModel(MacVideoLibrary &owner, std::shared_ptr<VideoLibrary> library,
                                             LibraryVideo video, Journal journal, QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    , m_library(std::move(library))
    , m_video(std::move(video))
    , m_journal(std::move(journal))
{
    connect(m_library.get(), &VideoLibrary::indexChanged, this, &VideoReviewSheetModel::reviewsChanged);
}

void VideoReviewSheetModel::reviewsChanged()
{
    // A new version of the review (or of the entry) takes the preview's place.
    if (currentVersion() != m_previewedVersion)
        loadPreview();
    emit stateChanged();
}

VideoReviewSheetModel::~VideoReviewSheetModel()
{
    // Movie and web player are children of this object; they are stopped here while the members
    // are still alive, before QObject deletes its children.
    closePreview();
}

QString VideoReviewSheetModel::title() const
{
    return QStringLiteral("审核《") + m_video.name + QStringLiteral("》");
}

std::optional<VideoReview> VideoReviewSheetModel::cacheReview() const
{
    const VideoCache *cache = m_owner.cache();
    return cache ? cache->reviewForVideo(m_video) : std::nullopt;
}

std::optional<LibraryVideo> VideoReviewSheetModel::currentVideo() const
{
    for (const LibraryVideo &video : m_library->videos()) {
        if (video.id == m_video.id)
            return video;
    }
    return std::nullopt;
}

std::optional<QUuid> VideoReviewSheetModel::currentVersion() const
{
    // The cached copy's review goes before the entry's own, just as loadPreview prefers the cached
    // copy, so the version belongs to what is shown.
    if (const std::optional<VideoReview> cached = cacheReview())
        return cached->version;
    const std::optional<LibraryVideo> current = currentVideo();
    return current && current->localReview ? std::optional(current->localReview->version) : std::nullopt;
}

double VideoReviewSheetModel::movieLength() const
{
    return m_movie ? std::max(m_movie->duration(), 1.0) : 1.0;
}

void VideoReviewSheetModel::setError(const QString &error)
{
    m_error = error;
    emit stateChanged();
}

void VideoReviewSheetModel::closePreview()
{
    if (m_movie) {
        m_movie->close();
        // Deletion waits for the event loop, so code still running in the movie, or a binding that
        // holds it, does not lose it mid-call.
        m_movie->deleteLater();
    }
    if (m_web) {
        m_web->stop();
        m_web->deleteLater();
    }
    // A QPointer clears itself only at the actual deletion, so both are nulled by hand before
    // previewChanged makes the bindings read them again.
    m_movie = nullptr;
    m_web = nullptr;
    // With no previewed version canApprove stays false until a load succeeds.
    m_previewedVersion.reset();
    emit previewChanged();
}

void VideoReviewSheetModel::loadPreview()
{
    closePreview();
    m_error.clear();
    m_paused = false;
    try {
        const std::optional<LibraryVideo> current = currentVideo();
        // Caught below and shown as the error; the preview stays closed.
        if (!current || current->source != m_video.source)
            throw PairingFailure(QStringLiteral("视频已变化，请重新打开。"));
        const VideoCache *cache = m_owner.cache();
        if (const std::optional<VideoReview> cached = cacheReview(); cache && cached) {
            // The screened copy itself, never the page or the library's own file instead; one
            // waiting for the parent is not yet one a child may play.
            const CachedPlayback copy = cache->reviewInput(*current, cached->version);
            // The copy's own duration comes first, then the entry's, then 0 when neither is known.
            m_movie = new LibraryMovie(copy.input, copy.duration.value_or(current->duration.value_or(0)), 0,
                                       FrameScreening::judgedVideoTrack(copy), this);
            connect(m_movie, &LibraryMovie::loadedChanged, this, &VideoReviewSheetModel::stateChanged);
        } else if (const auto *page = std::get_if<LibraryWebPage>(&current->source)) {
            m_web = new VideoWebPlayer(*page, VideoWebPlayer::Options{true, false}, this);
            connect(m_web, &VideoWebPlayer::readyChanged, this, &VideoReviewSheetModel::stateChanged);
            connect(m_web, &VideoWebPlayer::noticeChanged, this, &VideoReviewSheetModel::stateChanged);
        } else {
            const VaultInput input{std::get<VaultMedia>(current->source), m_library->folder(), m_library->key()};
            m_movie = new LibraryMovie(input, current->duration.value_or(0), 0, std::nullopt, this);
            connect(m_movie, &LibraryMovie::loadedChanged, this, &VideoReviewSheetModel::stateChanged);
        }
        // Set last: if opening the preview throws, the version stays empty, so nothing can be
        // approved, and the next reviewsChanged tries again when a review exists.
        m_previewedVersion = currentVersion();
    } catch (const std::exception &failure) {
        m_error = QString::fromUtf8(failure.what());
    }
    emit previewChanged();
    emit stateChanged();
}

void VideoReviewSheetModel::togglePlayback()
{
    if (!m_movie)
        return;
    try {
        // At the end, the button starts over from the beginning whatever m_paused says.
        if (m_movie->ended()) {
            m_movie->seek(0);
            m_movie->setPaused(false);
            m_paused = false;
        } else {
            // The flag flips only after the movie took the change, so a throw leaves m_paused as
            // it was.
            m_movie->setPaused(!m_paused);
            m_paused = !m_paused;
        }
        emit stateChanged();
    } catch (const std::exception &failure) {
        setError(QString::fromUtf8(failure.what()));
    }
}

void VideoReviewSheetModel::seek(double seconds)
{
    if (m_movie)
        m_movie->seek(seconds);
}

QString VideoReviewSheetModel::reviewNotice() const
{
    const std::optional<VideoReview> cached = cacheReview();
    if (!cached)
        return {};
    switch (cached->state) {
    case VideoReview::State::checking:
        return QStringLiteral("正在检查下载的视频…");
    case VideoReview::State::failed:
        return QStringLiteral("自动检查失败，请预览后决定，或重新检查。");
    case VideoReview::State::rejected:
        return QStringLiteral("此缓存版本已拒绝，孩子无法观看。");
    default:
        return {};
    }
}

bool VideoReviewSheetModel::checking() const
{
    const std::optional<VideoReview> cached = cacheReview();
    return cached && cached->state == VideoReview::State::checking;
}

bool VideoReviewSheetModel::canRescan() const
{
    const std::optional<VideoReview> cached = cacheReview();
    return cached && cached->state == VideoReview::State::failed;
}

QVariantList VideoReviewSheetModel::segments() const
{
    QVariantList segments;
    if (const std::optional<VideoReview> cached = cacheReview()) {
        for (const ReviewSegment &segment : cached->segments)
            segments << QVariantMap{{QStringLiteral("title"), formatVideoClock(segment.start) + QStringLiteral(" – ")
                                                                  + formatVideoClock(segment.end)},
                                    {QStringLiteral("start"), segment.start}};
    }
    return segments;
}

bool VideoReviewSheetModel::canApprove() const
{
    const std::optional<QUuid> version = currentVersion();
    // Without any review there is no version and nothing to approve; two empty versions must not
    // pass as a match.
    if (!version || m_previewedVersion != version)
        return false;
    // The parent must have something to look at: a movie that has loaded or a page that is ready.
    // With neither open the answer is false.
    if (!(m_movie ? m_movie->loaded() : m_web && m_web->ready()))
        return false;
    const std::optional<VideoReview> cached = cacheReview();
    // A failed check can still be approved after the preview, and without a cached review the
    // entry's own version is enough.
    return !cached || (cached->state != VideoReview::State::checking && cached->state != VideoReview::State::rejected);
}

void VideoReviewSheetModel::approve()
{
    decide(int(SharedCacheAction::approve));
}

void VideoReviewSheetModel::reject()
{
    decide(int(SharedCacheAction::reject));
}

void VideoReviewSheetModel::rescan()
{
    decide(int(SharedCacheAction::rescan));
}

void VideoReviewSheetModel::decide(int action)
{
    try {
        // The entry as first taken is passed, not the current one, so that a source or review
        // changed while the sheet was open is noticed.
        VideoReviewDecision::decide(*m_library, m_owner.cache(), m_video, m_previewedVersion, SharedCacheAction(action),
                                    m_journal);
    } catch (const std::exception &failure) {
        setError(QString::fromUtf8(failure.what()));
        return;
    }
    // Reached even when the decision returned false: the sheet closes also if no review was
    // waiting.
    closePreview();
    emit finished();
}

} // namespace kivora
