#pragma once

#include "KivoraCore/Activity/ActivityRecord.h"
#include "KivoraCore/FamilyCloud/SharedCacheRequest.h"
#include "KivoraCore/Video/CatalogueRevisionRecord.h"
#include "KivoraCore/Video/VideoHistoryItem.h"
#include "KivoraCore/Video/VideoLibraryIndex.h"
#include "KivoraCore/Wallet/VideoEntry.h"
#include "KivoraPlatform/Files/FileLock.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kivora {

struct FamilyVideoCatalog;

/// The store of this computer's own video library: one folder, locked while the object
/// lives, holding "library.lock", the sealed "catalog", sealed covers and vault files (both
/// named by upper-case UUID text). The catalogue is kept in memory as `index` and changes
/// only when it is read at opening and after each successful `save`; every edit is computed
/// on copies and committed by one sealed write of the whole catalogue. GUI thread; file work
/// is synchronous. Sentences are PairingFailure; file, cipher and decoding errors pass on.
///
/// The reads the family sync uses (`videos`, `bookmarks`, `tagNames`, `cover`) are virtual
/// so that its tests can stand a catalogue in for a library folder.
class VideoLibrary : public QObject {
    Q_OBJECT

public:
    using Index = VideoLibraryIndex;

    /// Opens the library in `folder` (made 0700 when missing) with the 32-byte `key`:
    /// "无法打开视频库。" when the lock file cannot be opened, "视频库正由另一个 Kivora 进程使用。"
    /// while another library object, here or in another process, holds the folder. Files
    /// named like a UUID that the catalogue does not refer to are removed; without any
    /// catalogue those that open whole (covers, vault files whose every box opens) are moved
    /// into a folder of their own instead (see `keptAsideFolder`), the others removed.
    ///
    /// With `revisions` (the program's library) the catalogue's revision is kept there: a
    /// catalogue older than the revision recorded is moved aside with the files in the folder,
    /// and the library opens empty (see `catalogueRefusal`); the first opening without a
    /// record seals the catalogue anew under the next revision and records it. Throws what
    /// reading the record throws.
    VideoLibrary(const QString &folder, const QByteArray &key, QObject *parent = nullptr,
                 std::optional<CatalogueRevisionRecord> revisions = std::nullopt);
    ~VideoLibrary() override;

    const Index &index() const { return m_index; }
    const QList<LibraryTag> &tags() const { return m_index.tags; }
    virtual QList<LibraryVideo> videos() const { return m_index.videos; }
    /// The videos whose playable copy the library folder holds, in catalogue order.
    QList<LibraryVideo> uncachedVideos() const;
    const QString &folder() const { return m_folder; }
    const QByteArray &key() const { return m_key; }
    /// Where the opening put the vault files and covers it found beside a missing catalogue
    /// (a partial restore, a failed move) rather than deleting them; none when it did not.
    const std::optional<QString> &keptAsideFolder() const { return m_keptAside; }
    /// The sentence for the parent when the opening refused an older catalogue (kept in
    /// `keptAsideFolder`); none otherwise.
    const std::optional<QString> &catalogueRefusal() const { return m_catalogueRefusal; }
    /// What the parent is to hear of this opening: the refusal of an older catalogue, or the
    /// files found beside a missing one and kept aside; none when the opening was plain.
    std::optional<QString> openingNotice() const { return m_catalogueRefusal ? m_catalogueRefusal : m_keptAsideNotice; }

    /// Writes `index` as the new sealed catalogue, then publishes it; on failure nothing changes.
    void save(const Index &index);
    /// Seals `data` under `purpose` and replaces the file at `path` atomically (mode 0600).
    void writeSealed(const QByteArray &data, const QString &path, const QString &purpose) const;
    /// The opened content of the sealed file at `path`.
    QByteArray readSealed(const QString &path, const QString &purpose) const;
    /// The cover image of `coverID`; throws when it is missing, altered or sealed for another id.
    virtual QByteArray cover(const QUuid &coverID) const;
    /// Removes the folder entry named by `id` when there is one.
    void removeFile(const QUuid &id) const;
    /// The path of the folder entry named by `id`.
    QString entryPath(const QUuid &id) const;
    /// The purpose text a cover of `coverID` is sealed under.
    static QString coverPurpose(const QUuid &coverID);

    // Reading and editing the catalogue.

    /// The videos a child may see: a reviewed video when its review allows playback, a
    /// family-shared one when it is `family`'s.
    QList<LibraryVideo> visibleVideos(const std::optional<QUuid> &family) const;
    static bool isVisible(const LibraryVideo &video, const std::optional<QUuid> &family);
    /// A family-shared video's own tag names, else the library's tags of the video in tag order.
    virtual QStringList tagNames(const LibraryVideo &video) const;
    /// Adds a tag, or renames `id`'s. "请填写不同的标签名称。" for an empty or taken name.
    void addTag(const QString &name, const std::optional<QUuid> &id = std::nullopt);
    /// Swaps the tag with the one `offset` places away; nothing when either is missing.
    void moveTag(const QUuid &id, int offset);
    /// Removes the tag and its id from every video.
    void deleteTag(const QUuid &id);
    /// Adds or edits a video of this computer's own; `free` gives it a review (kept while the
    /// source stays). "请在家庭视频库修改此视频。" for a family-shared video.
    void updateVideo(LibraryVideo video, bool free, const std::optional<QByteArray> &cover = std::nullopt);
    /// Checks and stores a video with an optional new cover. "请填写视频名称。", "视频时长无效。".
    void saveVideo(LibraryVideo video, const std::optional<QByteArray> &cover = std::nullopt);
    /// Fills in a missing cover or duration of a cache-managed video that has not changed
    /// meanwhile; whether something was saved.
    bool savePreview(const LibraryVideo &video, const std::optional<QByteArray> &cover,
                     std::optional<double> duration);
    /// Applies a parent's decision to the video's own review. "此视频已变化，请重新打开。" and the
    /// review's sentences.
    void updateReview(const QUuid &videoID, const SharedCacheRequest &request);
    /// Removes the video, its bookmarks, then its vault file and cover.
    void removeVideo(const QUuid &videoID);
    /// Merges the family's shared-video catalogue: this computer's own videos keep their
    /// order, followed by one web video per entry at the work's player page, in catalogue
    /// order. An entry whose video was already shared by the same family with the same page
    /// keeps its cover, duration, resume flag and bookmarks; every other shared video goes,
    /// with its bookmarks and then its cover file. Whether anything changed (nothing is
    /// written otherwise). "家庭视频目录中存在重复项目。" for an id listed twice or held by one
    /// of this computer's own videos; VideoShareError for a work that fails its check; the
    /// library is then unchanged.
    bool applyFamilyCatalog(const FamilyVideoCatalog &catalog);
    /// The child's bookmark of the video; 0 s, unfinished, when none is stored.
    VideoBookmark bookmark(const QUuid &profile, const QUuid &videoID) const;
    /// The bookmarks of the child profile `profile`, by video id.
    virtual QMap<QUuid, VideoBookmark> bookmarks(const QUuid &profile) const;
    /// Stores where the child is, stamped with the current time when it moved; makes the
    /// video resumable and takes a valid `duration`. Writes only what changed.
    void saveBookmark(const QUuid &profile, const QUuid &videoID, const VideoBookmark &bookmark,
                      std::optional<double> duration = std::nullopt);

    // Rebuilt from the journal; pure functions of their arguments.

    /// A child's watch history, newest first: the videos it has bookmarks in and the watches
    /// of `records` (the child's journal records), one row per video or web page.
    static QList<VideoHistoryItem> watchHistory(const QList<LibraryVideo> &videos, const QMap<QUuid, VideoBookmark> &bookmarks,
                                                const QList<ActivityRecord> &records);
    /// The pages of each allowed site watched most recently, newest first, at most 3 a site.
    static QMap<QUuid, QList<RecentWebsitePage>> recentWebPages(const QList<VideoEntry> &entries,
                                                                const QList<ActivityRecord> &records);
    /// When each child last watched `video`, from `records`.
    static QMap<QUuid, Date> lastWatchedByProfile(const LibraryVideo &video, const QList<LibraryVideo> &videos,
                                                  const QList<ActivityRecord> &records);

signals:
    /// The published catalogue was replaced.
    void indexChanged();

protected:
    /// An empty catalogue without a folder, for stand-ins in tests.
    VideoLibrary();

private:
    void readCatalogue();
    // The catalogue's revision (VideoLibraryRevision.cpp).
    void checkCatalogueRevision();
    qint64 revisionAfter(const Index &index) const;
    void recordCatalogueRevision(qint64 revision);
    void removeUnreferencedEntries();
    void keepEntriesAside(const QStringList &entries);
    void removeEntries(const QStringList &entries) const;
    /// Whether the folder entry `entry` (named like a UUID) is a sealed cover or a vault
    /// file each of whose boxes opens.
    bool entryOpensWhole(const QString &entry) const;
    bool vaultFileOpensWhole(const QString &path, const QUuid &id) const;
    /// The index of the first video with `id`, or -1.
    qsizetype videoPosition(const QUuid &id) const;

    std::optional<FileLock> m_ownership;
    Index m_index;
    QString m_folder;
    QByteArray m_key;
    std::optional<QString> m_keptAside;
    std::optional<QString> m_keptAsideNotice;
    std::optional<CatalogueRevisionRecord> m_revisions;
    /// The revision sealed in the catalogue in force (0 for one written without).
    qint64 m_revision = 0;
    /// The record holds `m_revision` (or a later one was recorded before this opening).
    bool m_revisionRecorded = false;
    std::optional<QString> m_catalogueRefusal;
};

} // namespace kivora
