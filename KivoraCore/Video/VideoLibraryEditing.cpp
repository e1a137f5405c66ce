// The catalogue edits of VideoLibrary: visibility, tags, videos with their covers, reviews,
// removal and bookmarks. Each is computed on copies and committed by one save.

#include "KivoraCore/FamilyCloud/FamilyVideoCatalog.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoLibrary.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace kivora {

namespace {

/// Durations a video may carry: finite, above 0 and below 2³¹ − 1 seconds.
bool isLibraryDuration(double seconds)
{
    // Both ends are excluded: 0 and 2147483647 fail, 0.5 and 2147483646.5 pass.
    return std::isfinite(seconds) && seconds > 0 && seconds < 2147483647.0;
}

// Edits the map it is given, so callers pass the bookmarks of their copied index and the loss is
// committed with the video's own change. Every child loses the bookmark; a child left with none
// keeps an empty map.
void dropVideoBookmarks(QMap<QUuid, QMap<QUuid, VideoBookmark>> &bookmarks, const QUuid &videoID)
{
    for (auto &child : bookmarks)
        child.remove(videoID);
}

} // namespace

// Linear search; -1 means that no video has the id. A position holds only until the list changes,
// so each edit looks it up afresh.
qsizetype VideoLibrary::videoPosition(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_index.videos.size(); ++i) {
        if (m_index.videos.at(i).id == id)
            return i;
    }
    return -1;
}

bool VideoLibrary::isVisible(const LibraryVideo &video, const std::optional<QUuid> &family)
{
    // A local review decides alone, whatever family is asked for.
    if (video.localReview)
        return video.localReview->allowsPlayback();
    // Without the test for a family, two empty optionals would compare equal and an unreviewed
    // local video would show when no family is given.
    return family && video.sharedFamily == family;
}

QList<LibraryVideo> VideoLibrary::visibleVideos(const std::optional<QUuid> &family) const
{
    QList<LibraryVideo> visible;
    for (const LibraryVideo &video : m_index.videos) {
        if (isVisible(video, family))
            visible.append(video);
    }
    return visible;
}

QStringList VideoLibrary::tagNames(const LibraryVideo &video) const
{
    if (video.sharedFamily)
        return video.sharedTags;
    QStringList names;
    // Walking the tags instead of the video's ids gives the names in the catalogue's tag order and
    // passes over ids that no tag has.
    for (const LibraryTag &tag : m_index.tags) {
        if (video.tagIDs.contains(tag.id))
            names.append(tag.name);
    }
    return names;
}

void VideoLibrary::addTag(const QString &name, const std::optional<QUuid> &id)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw PairingFailure(QStringLiteral("请填写不同的标签名称。"));
    // A renamed tag may keep its own name, since only other ids count as a clash. The comparison
    // is exact after trimming: " Art " clashes with "Art", while "art" does not.
    for (const LibraryTag &tag : m_index.tags) {
        if (tag.name == trimmed && (!id || tag.id != *id))
            throw PairingFailure(QStringLiteral("请填写不同的标签名称。"));
    }
    Index changed = m_index;
    // An id that no tag has ends at end(), just as a missing id does, so the name is added under a
    // newly made id and not under the given one.
    const auto renamed = id ? std::find_if(changed.tags.begin(), changed.tags.end(), [&](const LibraryTag &t) { return t.id == *id; })
                            : changed.tags.end();
    if (renamed != changed.tags.end())
        renamed->name = trimmed;
    else
        changed.tags.append({QUuid::createUuid(), trimmed});
    save(changed);
}

void VideoLibrary::moveTag(const QUuid &id, int offset)
{
    qsizetype from = -1;
    for (qsizetype i = 0; i < m_index.tags.size() && from < 0; ++i) {
        if (m_index.tags.at(i).id == id)
            from = i;
    }
    const qsizetype to = from + offset;
    // An unknown id needs its own test: from stays -1, and an offset of 2 would then give to = 1,
    // a valid place in a list of two. A move past either end does nothing.
    if (from < 0 || to < 0 || to >= m_index.tags.size())
        return;
    Index changed = m_index;
    // The two tags trade places and those between stay: in A, B, C, moving A by 2 gives C, B, A.
    changed.tags.swapItemsAt(from, to);
    save(changed);
}

void VideoLibrary::deleteTag(const QUuid &id)
{
    Index changed = m_index;
    changed.tags.removeIf([&](const LibraryTag &tag) { return tag.id == id; });
    // The videos lose the id in the same copy, so no saved catalogue has a video naming the
    // deleted tag.
    for (LibraryVideo &video : changed.videos)
        video.tagIDs.remove(id);
    save(changed);
}

void VideoLibrary::updateVideo(LibraryVideo video, bool free, const std::optional<QByteArray> &cover)
{
    const qsizetype at = videoPosition(video.id);
    const LibraryVideo *stored = at >= 0 ? &m_index.videos.at(at) : nullptr;
    // Both the stored video and the one handed in are tested, so clearing or setting sharedFamily
    // on the argument cannot turn a shared video into a local one or the reverse.
    if ((stored && stored->sharedFamily) || video.sharedFamily)
        throw PairingFailure(QStringLiteral("请在家庭视频库修改此视频。"));
    // The caller's localReview is never used. A stored review survives a change of name, tags or
    // cover as long as the source is the same; a new source, or a video without a review, starts a
    // pending one under a new id.
    if (!free)
        video.localReview.reset();
    else if (stored && stored->source == video.source && stored->localReview)
        video.localReview = stored->localReview;
    else
        video.localReview = VideoReview{QUuid::createUuid(), VideoReview::State::pending, {}};
    saveVideo(std::move(video), cover);
}

// The common path of updateVideo, savePreview and updateReview. The new cover is written first,
// then the catalogue is saved, then the old cover is deleted, so a saved catalogue names a cover
// that was already written and a failed save still has its earlier one.
void VideoLibrary::saveVideo(LibraryVideo video, const std::optional<QByteArray> &cover)
{
    video.name = video.name.trimmed();
    if (video.name.isEmpty())
        throw PairingFailure(QStringLiteral("请填写视频名称。"));
    if (video.duration && !isLibraryDuration(*video.duration))
        throw PairingFailure(QStringLiteral("视频时长无效。"));
    // Drops ids without a tag, for instance when a tag was deleted while the caller held an older
    // copy of the video.
    video.tagIDs.removeIf([this](const QUuid &id) {
        return std::none_of(m_index.tags.begin(), m_index.tags.end(), [&](const LibraryTag &tag) { return tag.id == id; });
    });
    const qsizetype at = videoPosition(video.id);
    const std::optional<LibraryVideo> stored = at >= 0 ? std::optional(m_index.videos.at(at)) : std::nullopt;
    const std::optional<QUuid> storedCover = stored ? stored->coverID : std::nullopt;
    // The caller's coverID is ignored: a cover is either the stored one or the one written just
    // below.
    video.coverID = storedCover;
    if (cover) {
        const QUuid coverID = QUuid::createUuid();
        writeSealed(*cover, entryPath(coverID), coverPurpose(coverID));
        video.coverID = coverID;
    }
    Index changed = m_index;
    // A bookmark is a position in the earlier source and means nothing in another one.
    if (stored && stored->source != video.source)
        dropVideoBookmarks(changed.bookmarks, video.id);
    if (at >= 0)
        changed.videos[at] = video;
    else
        changed.videos.append(video);
    try {
        save(changed);
    } catch (...) {
        // Only a cover written by this call is deleted. Without one, coverID equals storedCover,
        // which the catalogue still names.
        if (video.coverID && video.coverID != storedCover) {
            try {
                removeFile(*video.coverID);
            } catch (...) {
                // Left for the next opening, which removes unreferenced files.
            }
        }
        // The error of the save reaches the caller even when deleting the new cover failed as
        // well.
        throw;
    }
    if (storedCover && storedCover != video.coverID)
        removeFile(*storedCover);
}

bool VideoLibrary::savePreview(const LibraryVideo &video, const std::optional<QByteArray> &cover,
                               std::optional<double> duration)
{
    if (!video.usesCache())
        return false;
    const qsizetype at = videoPosition(video.id);
    if (at < 0)
        return false;
    // Starts from the stored video, because the caller's copy may be older than the latest edit of
    // name or tags. Only the cover and the length are taken over.
    LibraryVideo stored = m_index.videos.at(at);
    // With another source or family, what was found belongs to different content.
    if (stored.sharedFamily != video.sharedFamily || stored.source != video.source)
        return false;
    // Only gaps are filled: for a stored video with a cover and no length, a found cover and 95.5
    // seconds save just the length. An unusable length is dropped here, where saveVideo would
    // throw.
    const std::optional<QByteArray> newCover = stored.coverID ? std::nullopt : cover;
    const bool newDuration = !stored.duration && duration && isLibraryDuration(*duration);
    if (!newCover && !newDuration)
        return false;
    if (newDuration)
        stored.duration = duration;
    saveVideo(std::move(stored), newCover);
    return true;
}

void VideoLibrary::updateReview(const QUuid &videoID, const SharedCacheRequest &request)
{
    const qsizetype at = videoPosition(videoID);
    if (at < 0 || !m_index.videos.at(at).localReview)
        throw PairingFailure(QStringLiteral("此视频已变化，请重新打开。"));
    // The request is applied to a copy, so the catalogue keeps its present review if applying or
    // saving throws.
    LibraryVideo video = m_index.videos.at(at);
    video.localReview->apply(request);
    saveVideo(std::move(video));
}

void VideoLibrary::removeVideo(const QUuid &videoID)
{
    const qsizetype at = videoPosition(videoID);
    if (at < 0)
        return;
    // Copied because its media and cover ids are needed after the video has left the catalogue.
    const LibraryVideo removed = m_index.videos.at(at);
    Index changed = m_index;
    changed.videos.removeIf([&](const LibraryVideo &video) { return video.id == videoID; });
    dropVideoBookmarks(changed.bookmarks, videoID);
    // Saved before the files are deleted: if this throws, the catalogue still lists the video and
    // its files are still there.
    save(changed);
    if (const VaultMedia *media = removed.vaultMedia())
        removeFile(media->id);
    if (removed.coverID)
        removeFile(*removed.coverID);
}

VideoBookmark VideoLibrary::bookmark(const QUuid &profile, const QUuid &videoID) const
{
    // value() inserts nothing, so asking for an unknown child or video leaves the index as it is
    // and gives a default bookmark.
    return m_index.bookmarks.value(profile).value(videoID, VideoBookmark{});
}

QMap<QUuid, VideoBookmark> VideoLibrary::bookmarks(const QUuid &profile) const
{
    return m_index.bookmarks.value(profile);
}

void VideoLibrary::saveBookmark(const QUuid &profile, const QUuid &videoID, const VideoBookmark &bookmark,
                                std::optional<double> duration)
{
    // Unusable positions, like unknown videos below, are ignored without an error.
    if (!std::isfinite(bookmark.seconds) || bookmark.seconds < 0)
        return;
    const qsizetype at = videoPosition(videoID);
    if (at < 0)
        return;
    Index changed = m_index;
    LibraryVideo &video = changed.videos[at];
    // A usable length replaces the stored one, whereas savePreview only fills a missing one.
    if (duration && isLibraryDuration(*duration))
        video.duration = duration;
    video.resumable = true;
    const VideoBookmark current = this->bookmark(profile, videoID);
    // -0 counts as 0: seconds are compared as numbers.
    if (current.seconds != bookmark.seconds || current.finished != bookmark.finished) {
        // Adding 0.0 turns -0 into 0 and leaves other values alone. The [] creates the child's map
        // at its first bookmark.
        changed.bookmarks[profile].insert(videoID, VideoBookmark{bookmark.seconds + 0.0, bookmark.finished, Date::now()});
        save(changed);
    } else if (video != m_index.videos.at(at)) {
        // For an unchanged position only a new length or the resumable mark is worth a save; the
        // bookmark then keeps its old date.
        save(changed);
    }
}

} // namespace kivora

namespace kivora {

// Rebuilds the list as the local videos in their present order, then the family's in catalogue
// order, and saves only if the result differs. With local L and shared A and B, a catalogue of B
// and C gives L, B, C: B keeps its cover and length, A loses its bookmarks and cover.
bool VideoLibrary::applyFamilyCatalog(const FamilyVideoCatalog &catalog)
{
    const QString duplicate = QStringLiteral("家庭视频目录中存在重复项目。");
    if (catalog.hasDuplicates())
        throw PairingFailure(duplicate);
    QSet<QUuid> listed;
    for (const SharedVideo &entry : catalog.videos)
        listed.insert(entry.id);
    QHash<QUuid, LibraryVideo> previous;
    QList<LibraryVideo> merged;
    for (const LibraryVideo &video : std::as_const(m_index.videos)) {
        if (video.sharedFamily) {
            previous.insert(video.id, video);
        } else if (listed.contains(video.id)) {
            // Bookmarks are keyed by video id alone, so a local and a shared video must not have
            // the same one. Nothing has been changed yet.
            throw PairingFailure(duplicate);
        } else {
            merged.append(video);
        }
    }

    QSet<QUuid> kept;
    for (const SharedVideo &entry : catalog.videos) {
        const DouyinVideo work = DouyinVideo::make(entry.work.id, entry.work.title);
        LibraryVideo shared = LibraryVideo::make(entry.id, work.title, {}, LibraryWebPage::make(work.playerURL()),
                                                 std::nullopt, false);
        shared.sharedFamily = catalog.family;
        shared.sharedTags = entry.tags;
        const auto before = previous.constFind(entry.id);
        // What this computer added is carried over only for the same family and source. Without
        // this, an unchanged catalogue would differ from the stored list and drop known covers.
        if (before != previous.cend() && before->sharedFamily == catalog.family && before->source == shared.source) {
            shared.coverID = before->coverID;
            shared.duration = before->duration;
            shared.resumable = before->resumable;
            kept.insert(entry.id);
        }
        merged.append(shared);
    }
    if (merged == m_index.videos)
        return false;

    Index changed = m_index;
    changed.videos = merged;
    QList<LibraryVideo> removed;
    for (const LibraryVideo &video : std::as_const(previous)) {
        // This covers videos the catalogue no longer lists and those listed again under the same
        // id with another family or source; the latter start without cover or bookmarks.
        if (!kept.contains(video.id)) {
            removed.append(video);
            dropVideoBookmarks(changed.bookmarks, video.id);
        }
    }
    save(changed);
    // Covers go last, so a failed save leaves every file the stored catalogue names.
    for (const LibraryVideo &video : std::as_const(removed)) {
        if (video.coverID)
            removeFile(*video.coverID);
    }
    return true;
}

} // namespace kivora
