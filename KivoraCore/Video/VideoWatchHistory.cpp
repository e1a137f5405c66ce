// The watch history, the recent pages of each allowed site and each child's last watch of a
// library video, rebuilt from journal records. Pure functions of their arguments.

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/VideoLibrary.h"

#include <QHash>

#include <algorithm>

namespace kivora {

namespace {

using HistoryRows = QHash<VideoHistoryItem::ID, VideoHistoryItem>;

/// Whether date `a` is the same as or later than `b`, an absent date being the earliest.
bool historyNotEarlier(const std::optional<Date> &a, const std::optional<Date> &b)
{
    // Two absent dates count as equal and give true; an absent `a` against a present `b` gives
    // false.
    return !b || (a && *a >= *b);
}

void mergeHistoryRow(HistoryRows &rows, const VideoHistoryItem &item)
{
    // Keeps the newest row of each id. On equal dates the row already there stays, so a bookmark's
    // row, merged before the records, wins a tie.
    const auto found = rows.constFind(item.id);
    if (found == rows.cend() || !historyNotEarlier(found->lastWatched, item.lastWatched))
        rows.insert(item.id, item);
}

VideoWatch::Source librarySourceOf(const LibraryVideo &video)
{
    return video.usesCache() ? VideoWatch::Source::free : VideoWatch::Source::reward;
}

VideoHistoryItem libraryHistoryRow(const LibraryVideo &video, const std::optional<Date> &date)
{
    // The title is the library's present name, not the one in the journal, so watches from before
    // a renaming still fall into the same row under the new name.
    return {VideoHistoryItem::ID::library(video.id), video.name, librarySourceOf(video), date,
            VideoWatch::Destination::library(video.id)};
}

/// The library video a free or reward watch refers to: by its destination, or by a title
/// that exactly one video of the watch's kind bears.
const LibraryVideo *watchedLibraryVideo(const ActivityRecord &record, const QHash<QUuid, const LibraryVideo *> &byId,
                                        const QHash<QString, QList<const LibraryVideo *>> &byName)
{
    const std::optional<VideoWatch::Destination> &destination = record.videoDestination();
    // A library destination decides alone: if its video is no longer in the list the result is
    // null, and the title is not tried.
    if (destination && destination->asLibrary())
        return byId.value(destination->asLibrary()->video, nullptr);
    const bool free = record.video()->source == VideoWatch::Source::free;
    const LibraryVideo *match = nullptr;
    for (const LibraryVideo *video : byName.value(record.video()->title)) {
        if (video->usesCache() != free)
            continue;
        // A second video of the same kind makes the title ambiguous, and the watch is dropped
        // rather than credited to the wrong one. With one cached and one uncached video named "A",
        // a free watch of "A" finds the cached one; with two cached ones it finds none.
        if (match)
            return nullptr;
        match = video;
    }
    return match;
}

void mergeWatchRecord(HistoryRows &rows, const ActivityRecord &record, const QHash<QUuid, const LibraryVideo *> &byId,
                      const QHash<QString, QList<const LibraryVideo *>> &byName)
{
    const VideoWatch &watch = *record.video();
    if (watch.source == VideoWatch::Source::website) {
        const std::optional<VideoWatch::Destination> &destination = record.videoDestination();
        std::optional<QString> page;
        if (destination && destination->asWebsite())
            page = destination->asWebsite()->page;
        // Title and page together form the key, so two pages with one title stay two rows, while
        // repeated watches of one page merge. A watch without a website destination gets a key
        // without a page, which dropPagelessWebRows() may remove later.
        mergeHistoryRow(rows, {VideoHistoryItem::ID::website(watch.title, page), watch.title, VideoWatch::Source::website,
                               record.date(), destination});
        return;
    }
    if (const LibraryVideo *video = watchedLibraryVideo(record, byId, byName))
        mergeHistoryRow(rows, libraryHistoryRow(*video, record.date()));
}

/// Removes the page-less web rows that a row of the same title with a page, no older, replaces.
void dropPagelessWebRows(HistoryRows &rows)
{
    // Collected first and removed afterwards, because removing from the hash during the loop would
    // upset the iteration. An id may be listed once for each page of its title; removing it again
    // does nothing.
    QList<VideoHistoryItem::ID> replaced;
    for (const VideoHistoryItem &item : std::as_const(rows)) {
        const auto *web = std::get_if<VideoHistoryItem::ID::Website>(&item.id.value);
        if (!web || !web->page)
            continue;
        const auto pageless = rows.constFind(VideoHistoryItem::ID::website(web->title, std::nullopt));
        // With a page-less row of 10:00, a page row of 10:00 or 11:00 replaces it. A page-less row
        // of 12:00 survives a page row of 11:00, as it is the later watch.
        if (pageless != rows.cend() && historyNotEarlier(item.lastWatched, pageless->lastWatched))
            replaced.append(pageless->id);
    }
    for (const VideoHistoryItem::ID &id : replaced)
        rows.remove(id);
}

bool historyRowBefore(const VideoHistoryItem &a, const VideoHistoryItem &b)
{
    // Newest first, rows without a date last. The later keys settle ties, as the rows come out of
    // a hash in no fixed order.
    if (a.lastWatched != b.lastWatched)
        return !historyNotEarlier(b.lastWatched, a.lastWatched);
    if (a.title != b.title)
        return a.title.toUcs4() < b.title.toUcs4();
    return a.id.sortText() < b.id.sortText();
}

std::optional<Date> newestOf(const std::optional<Date> &a, const std::optional<Date> &b)
{
    return historyNotEarlier(a, b) ? a : b;
}

} // namespace

QString VideoHistoryItem::ID::sortText() const
{
    if (const auto *library = std::get_if<Library>(&value))
        return uuidText(library->video);
    return std::get<Website>(value).page.value_or(QString());
}

size_t qHash(const VideoHistoryItem::ID &id, size_t seed)
{
    if (const auto *library = std::get_if<VideoHistoryItem::ID::Library>(&id.value))
        return qHashMulti(seed, 0, library->video);
    const auto &web = std::get<VideoHistoryItem::ID::Website>(id.value);
    // The leading 0 or 1 separates library from web ids; the later 1 or 0 separates a page, even
    // an empty one, from none.
    return web.page ? qHashMulti(seed, 1, web.title, 1, *web.page) : qHashMulti(seed, 1, web.title, 0);
}

QList<VideoHistoryItem> VideoLibrary::watchHistory(const QList<LibraryVideo> &videos,
                                                   const QMap<QUuid, VideoBookmark> &bookmarks,
                                                   const QList<ActivityRecord> &records)
{
    // Both indexes point into `videos` and are used only during this call. Of videos with the same
    // id, the last one is found by id.
    QHash<QUuid, const LibraryVideo *> byId;
    QHash<QString, QList<const LibraryVideo *>> byName;
    for (const LibraryVideo &video : videos) {
        byId.insert(video.id, &video);
        byName[video.name].append(&video);
    }
    HistoryRows rows;
    for (auto it = bookmarks.cbegin(); it != bookmarks.cend(); ++it) {
        const LibraryVideo *video = byId.value(it.key(), nullptr);
        // A finished bookmark counts even at position 0; an unfinished one at 0 means that nothing
        // was watched. Bookmarks of videos outside the list are skipped.
        if (video && (it->finished || it->seconds > 0))
            mergeHistoryRow(rows, libraryHistoryRow(*video, it->updatedAt));
    }
    for (const ActivityRecord &record : records) {
        if (record.video() && record.video()->seconds > 0)
            mergeWatchRecord(rows, record, byId, byName);
    }
    // Has to wait until all records are merged, since a page row may come from a later record than
    // the page-less row it replaces.
    dropPagelessWebRows(rows);
    QList<VideoHistoryItem> history = rows.values();
    std::stable_sort(history.begin(), history.end(), historyRowBefore);
    return history;
}

QMap<QUuid, QList<RecentWebsitePage>> VideoLibrary::recentWebPages(const QList<VideoEntry> &entries,
                                                                    const QList<ActivityRecord> &records)
{
    QHash<QUuid, const VideoEntry *> entryById;
    for (const VideoEntry &entry : entries) {
        if (!entryById.contains(entry.id))
            entryById.insert(entry.id, &entry);
    }
    QList<const ActivityRecord *> webWatches;
    for (const ActivityRecord &record : records) {
        if (record.video() && record.video()->source == VideoWatch::Source::website)
            webWatches.append(&record);
    }
    // Newest first, undated watches last and the greater id first on equal dates; the loop below
    // relies on this to meet each page's latest watch first.
    std::stable_sort(webWatches.begin(), webWatches.end(), [](const ActivityRecord *a, const ActivityRecord *b) {
        if (a->date() != b->date())
            return !historyNotEarlier(b->date(), a->date());
        return a->id > b->id;
    });
    QMap<QUuid, QList<RecentWebsitePage>> pages;
    for (const ActivityRecord *record : std::as_const(webWatches)) {
        const std::optional<VideoWatch::Destination> &destination = record->videoDestination();
        const VideoWatch::Destination::Website *web = destination ? destination->asWebsite() : nullptr;
        const VideoEntry *entry = web ? entryById.value(web->entry, nullptr) : nullptr;
        if (!entry || record->video()->seconds <= 0)
            continue;
        // Builds up to three different addresses per site, each with the title of its latest
        // watch. Watches p1, p2, p1, p3, p4, newest first, give p1, p2, p3 if the entry accepts
        // them all.
        QList<RecentWebsitePage> &list = pages[web->entry];
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const RecentWebsitePage &p) { return p.url == web->page; });
        if (list.size() < 3 && entry->isAcceptableURL(QUrl(web->page)) && !known)
            list.append({web->page, record->video()->title});
        // The lookup above creates a list even when its page is then refused; without this the
        // result would hold sites with no pages.
        if (list.isEmpty())
            pages.remove(web->entry);
    }
    return pages;
}

QMap<QUuid, Date> VideoLibrary::lastWatchedByProfile(const LibraryVideo &video, const QList<LibraryVideo> &videos,
                                                      const QList<ActivityRecord> &records)
{
    // Without a destination a watch can be matched only by title and kind, which is sound only
    // when no other video shares both.
    const bool unambiguous = std::none_of(videos.cbegin(), videos.cend(), [&](const LibraryVideo &other) {
        return other.id != video.id && other.name == video.name && other.usesCache() == video.usesCache();
    });
    QMap<QUuid, Date> latest;
    for (const ActivityRecord &record : records) {
        const std::optional<VideoWatch> &watch = record.video();
        if (!record.profileID || !record.date() || !watch || watch->seconds <= 0 || watch->source == VideoWatch::Source::website)
            continue;
        const std::optional<VideoWatch::Destination> &destination = record.videoDestination();
        // A present destination settles the matter, even when it names another video or a website;
        // the title is tried only for watches that carry none.
        const bool counts = destination ? destination->asLibrary() && destination->asLibrary()->video == video.id
                                        : unambiguous && watch->title == video.name
                                              && (watch->source == VideoWatch::Source::free) == video.usesCache();
        if (counts) {
            const std::optional<Date> current = latest.contains(*record.profileID) ? std::optional(latest.value(*record.profileID)) : std::nullopt;
            // The result holds a value because the record's date was checked above. Comparing with
            // the stored date makes the order of the records irrelevant.
            latest.insert(*record.profileID, *newestOf(current, record.date()));
        }
    }
    return latest;
}

} // namespace kivora
