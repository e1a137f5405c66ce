/*
 * Builds a child's watch history as a flat list by merging library bookmarks with journal records
 * and resolving what each row can open. Inputs other than the two permission flags lead to
 * rebuild(), as do signals from the library, the trainer and the activity loader; it reads
 * everything again and resets the model. The resolved videos and sites are stored first because
 * makeRow() looks its destinations up in them. The permission flags are read when a view asks for
 * a row, so changing one only announces that role.
 */
#include "Kivora/ChildVideoLibrary/ChildVideoHistoryModel.h"

#include "Kivora/ChildVideoLibrary/FollowedObject.h"
#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoClock.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"
#include "Kivora/ChildVideoLibrary/VideoActivityLoader.h"

#include <QHash>
#include <QQmlEngine>
#include <QTimeZone>

namespace kivora {

namespace {

// Finished outranks the position, so a video watched to its end shows no time. Otherwise 75
// seconds give "已看 1:15", and a bookmark at 0 gives an empty text.
QString bookmarkProgressText(const VideoBookmark &bookmark)
{
    if (bookmark.finished)
        return QStringLiteral("已看完");
    if (bookmark.seconds > 0)
        return QStringLiteral("已看 ") + formatVideoClock(bookmark.seconds);
    return QString();
}

} // namespace

ChildVideoHistoryModel::ChildVideoHistoryModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_owner(MacVideoLibrary::shared())
{
    followLibrary();
    rebuild();
}

void ChildVideoHistoryModel::setProfileID(const QString &profile)
{
    if (profile == m_profile)
        return;
    m_profile = profile;
    emit inputsChanged();
    rebuild();
}

void ChildVideoHistoryModel::setActivity(VideoActivityLoader *activity)
{
    // followObject() also moves the signal connection to the new object; when it returns false
    // there is nothing to announce or rebuild.
    if (!followObject(m_activity, activity, this, &VideoActivityLoader::recordsChanged, [this] { rebuild(); }))
        return;
    emit inputsChanged();
    rebuild();
}

void ChildVideoHistoryModel::setVideoIDs(const QStringList &ids)
{
    if (ids == m_videoIDs)
        return;
    m_videoIDs = ids;
    emit inputsChanged();
    rebuild();
}

void ChildVideoHistoryModel::setTrainer(Trainer *trainer)
{
    if (!followObject(m_trainer, trainer, this, &Trainer::rulesChanged, [this] { rebuild(); }))
        return;
    emit inputsChanged();
    rebuild();
}

void ChildVideoHistoryModel::setCanWatchRewards(bool can)
{
    if (can == m_canWatchRewards)
        return;
    m_canWatchRewards = can;
    emit inputsChanged();
    // openable() reads the flag live, so the stored rows stay valid and only this role is
    // announced. An empty list has no last row to name in the range.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {OpenableRole});
}

void ChildVideoHistoryModel::setCanWatchFree(bool can)
{
    if (can == m_canWatchFree)
        return;
    m_canWatchFree = can;
    emit inputsChanged();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {OpenableRole});
}

bool ChildVideoHistoryModel::empty() const
{
    // Without a loader, or before it has loaded, this stays false, so the empty state does not
    // show while entries may still come.
    return m_rows.isEmpty() && m_activity && m_activity->loaded();
}

// The library the owner holds may be opened or replaced; its catalogue changes are followed.
void ChildVideoHistoryModel::followLibrary()
{
    followObject(m_followed, m_owner.library().get(), this, &VideoLibrary::indexChanged, [this] { rebuild(); });
}

QList<LibraryVideo> ChildVideoHistoryModel::offeredVideos(const VideoLibrary *library) const
{
    if (!library || m_videoIDs.isEmpty())
        return {};
    // Looked up by id so that the result follows the order of m_videoIDs rather than the
    // catalogue's; ids the library does not hold are skipped.
    QHash<QUuid, LibraryVideo> byID;
    for (const LibraryVideo &video : library->videos())
        byID.insert(video.id, video);
    QList<LibraryVideo> offered;
    for (const QString &id : m_videoIDs) {
        const auto found = byID.constFind(QUuid::fromString(id));
        if (found != byID.cend())
            offered.append(*found);
    }
    return offered;
}

void ChildVideoHistoryModel::rebuild()
{
    followLibrary();
    // The shared pointer keeps this library alive until the rows are built, even if the owner
    // replaces it meanwhile.
    const std::shared_ptr<VideoLibrary> library = m_owner.library();
    // m_videos and m_sites must be current before the loop below, since destinationOf() searches
    // them for each row.
    m_videos = offeredVideos(library.get());
    m_sites = m_trainer ? m_trainer->rules().allowedSites() : QList<VideoEntry>();
    const QUuid child = QUuid::fromString(m_profile);
    // Without a library or a readable profile id there are no bookmarks, but journal records can
    // still produce rows.
    const QMap<QUuid, VideoBookmark> bookmarks =
        library && !child.isNull() ? library->bookmarks(child) : QMap<QUuid, VideoBookmark>();
    // Before the journal was read, the rows from bookmarks show on their own.
    const QList<ActivityRecord> records =
        m_activity && m_activity->records() ? *m_activity->records() : QList<ActivityRecord>();
    // All inputs are gathered before the reset begins, so views see the old rows until the new
    // ones are ready to fill in. rowsChanged follows the end of the reset, when `empty` can be
    // read against the new rows.
    beginResetModel();
    m_rows.clear();
    for (const VideoHistoryItem &item : VideoLibrary::watchHistory(m_videos, bookmarks, records))
        m_rows.append(makeRow(item, bookmarks));
    endResetModel();
    emit rowsChanged();
}

ChildVideoHistoryModel::Row ChildVideoHistoryModel::makeRow(const VideoHistoryItem &item,
                                                            const QMap<QUuid, VideoBookmark> &bookmarks) const
{
    Row row{item, destinationOf(item), QString(), false, QString()};
    // Only library items carry progress; a web page's row keeps an empty text.
    if (const auto *library = std::get_if<VideoHistoryItem::ID::Library>(&item.id.value)) {
        if (bookmarks.contains(library->video))
            row.progress = bookmarkProgressText(bookmarks.value(library->video));
    }
    // Null for a website selection or a row that opens nothing, and then no cover shows.
    const LibraryVideo *video = row.selection ? row.selection->video() : nullptr;
    // A video without a cover picture still counts as showing a cover; its address just stays
    // empty.
    row.showsCover = video && m_owner.library();
    if (row.showsCover && video->coverID)
        row.cover = LibraryCoverProvider::address(*video->coverID);
    return row;
}

std::optional<RewardSelection> ChildVideoHistoryModel::destinationOf(const VideoHistoryItem &item) const
{
    if (!item.destination)
        return std::nullopt;
    if (const VideoWatch::Destination::Website *web = item.destination->asWebsite()) {
        const QUrl page(web->page);
        for (const VideoEntry &site : m_sites) {
            // The id alone is not enough: a site may keep its id while its rules stop admitting
            // the page watched earlier, and the row then opens nothing.
            if (site.id == web->entry && site.isAcceptableURL(page))
                return RewardSelection::website(site, page);
        }
        return std::nullopt;
    }
    // A destination that is not a website is taken as a library one, so a third kind would need
    // its own branch before this line.
    const QUuid videoID = item.destination->asLibrary()->video;
    // Should an id occur twice, its first video is the one opened.
    for (const LibraryVideo &video : m_videos) {
        if (video.id == videoID)
            return RewardSelection::library(video);
    }
    return std::nullopt;
}

bool ChildVideoHistoryModel::openable(const Row &row) const
{
    if (!row.selection)
        return false;
    // Free videos depend on the free permission; every other source, websites included, depends on
    // the reward permission.
    return row.item.source == VideoWatch::Source::free ? m_canWatchFree : m_canWatchRewards;
}

int ChildVideoHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChildVideoHistoryModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, so at() below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.item.title;
    case SourceTextRole:
        return VideoWatch::sourceTitle(row.item.source);
    case ProgressTextRole:
        return row.progress;
    case TimeTextRole:
        return row.item.lastWatched ? chineseFormatted(*row.item.lastWatched, DateStyle::Abbreviated,
                                                       TimeStyle::Shortened, QTimeZone::systemTimeZone())
                                    : QString();
    case ShowsCoverRole:
        return row.showsCover;
    case CoverSourceRole:
        // The address names an image provider that the view's engine may not have yet.
        LibraryCoverProvider::installIn(qmlEngine(this));
        return row.cover;
    case HasSelectionRole:
        return row.selection.has_value();
    case OpenableRole:
        // Computed on each read, which is why the permission setters need no rebuild.
        return openable(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> ChildVideoHistoryModel::roleNames() const
{
    return {{TitleRole, "title"},           {SourceTextRole, "sourceText"},     {ProgressTextRole, "progressText"},
            {TimeTextRole, "timeText"},     {ShowsCoverRole, "showsCover"},     {CoverSourceRole, "coverSource"},
            {HasSelectionRole, "hasSelection"}, {OpenableRole, "openable"}};
}

QVariant ChildVideoHistoryModel::selection(int row) const
{
    // QML may pass any row number. One out of range, or a row with nothing to open, yields an
    // invalid value that QML sees as undefined.
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).selection)
        return {};
    return selectionValue(*m_rows.at(row).selection);
}

} // namespace kivora
