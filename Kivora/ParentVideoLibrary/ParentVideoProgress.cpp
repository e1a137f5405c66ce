/*
 * Joins the child profiles, the library's bookmarks and the journal's watch dates into one row per
 * child for a single video. Rows are computed at each read, but the journal dates come from
 * m_lastViewed, which the asynchronous loadLastViewed fills. reload raises m_generation and starts
 * such a reading; one whose number is no longer current ends without touching the state. Library
 * and profile changes just emit changed, while a new journal revision starts another reading.
 */
#include "Kivora/ParentVideoLibrary/ParentVideoProgress.h"

#include "Kivora/ParentVideoLibrary/ChildWatchProgress.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Video/VideoLibrary.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTimeZone>
#include <QVariantMap>

#include <utility>

namespace kivora {

namespace {

// Gives a copy, which stays valid when the library's list changes. Callers look the id up each
// time because the video can leave the library while the sheet is open.
std::optional<LibraryVideo> findVideo(const VideoLibrary &library, const QUuid &id)
{
    for (const LibraryVideo &video : library.videos()) {
        if (video.id == id)
            return video;
    }
    return std::nullopt;
}

/// A child sees this computer's own videos, and a family's shared ones when it is of that family.
bool isListed(const ChildProfile &profile, const LibraryVideo &video)
{
    // Availability comes first: an unavailable profile gets no row, not even for a video without a
    // shared family.
    return profile.available && (!video.sharedFamily || video.sharedFamily == profile.family);
}

} // namespace

ParentVideoProgress *ParentVideoProgress::make(std::shared_ptr<VideoLibrary> library, const QUuid &videoID,
                                               QObject *parent)
{
    ChildSession &session = ChildSession::shared();
    MacActivityLog &log = MacActivityLog::shared();
    // Both lambdas capture references, so the session and the log must outlive the sheet.
    Sources sources{[&session] { return session.profiles(); },
                    [&log](const QUuid &child) { return log.videoRecords(child); }};
    auto *progress = new ParentVideoProgress(std::move(library), videoID, std::move(sources), parent);
    connect(&session, &ChildSession::profilesChanged, progress, &ParentVideoProgress::changed);
    connect(&log, &MacActivityLog::videoRevisionChanged, progress, &ParentVideoProgress::reload);
    return progress;
}

ParentVideoProgress::ParentVideoProgress(std::shared_ptr<VideoLibrary> library, const QUuid &videoID, Sources sources,
                                         QObject *parent)
    : QObject(parent)
    , m_library(std::move(library))
    , m_videoID(videoID)
    , m_sources(std::move(sources))
{
    connect(m_library.get(), &VideoLibrary::indexChanged, this, &ParentVideoProgress::changed);
    // With no listed child this reading ends without suspending, so its signals fire before a
    // caller can connect.
    reload();
}

bool ParentVideoProgress::removed() const
{
    return !findVideo(*m_library, m_videoID);
}

QString ParentVideoProgress::videoName() const
{
    const std::optional<LibraryVideo> video = findVideo(*m_library, m_videoID);
    return video ? video->name : QString();
}

QVariantList ParentVideoProgress::rows() const
{
    QVariantList rows;
    const std::optional<LibraryVideo> video = findVideo(*m_library, m_videoID);
    if (!video)
        return rows;
    for (const ChildProfile &child : m_sources.profiles()) {
        if (!isListed(child, *video))
            continue;
        const QMap<QUuid, VideoBookmark> bookmarks = m_library->bookmarks(child.id);
        // QMap::value gives a default bookmark for a missing key; contains keeps "no bookmark"
        // apart from a saved one. The journal date below is handled the same way.
        const std::optional<VideoBookmark> bookmark =
            bookmarks.contains(m_videoID) ? std::optional(bookmarks.value(m_videoID)) : std::nullopt;
        const std::optional<Date> journalDate = m_lastViewed && m_lastViewed->contains(child.id)
                                                    ? std::optional(m_lastViewed->value(child.id))
                                                    : std::nullopt;
        // journalDate is empty both before a successful reading and for a child without a record;
        // loaded() and the problem flag tell these cases apart.
        const ChildWatchProgress progress =
            ChildWatchProgress::make(bookmark, video->duration, journalDate, loaded(), m_problem.has_value());
        const QString caption = progress.latest
                                    ? QStringLiteral("最近观看 ")
                                          + chineseFormatted(*progress.latest, DateStyle::Abbreviated,
                                                             TimeStyle::Shortened, QTimeZone::systemTimeZone())
                                    : QString();
        rows << QVariantMap{{QStringLiteral("id"), uuidText(child.id)},
                            {QStringLiteral("name"), child.name},
                            {QStringLiteral("status"), progress.status},
                            {QStringLiteral("position"), progress.position},
                            {QStringLiteral("showsBar"), progress.bar.has_value()},
                            {QStringLiteral("bar"), progress.bar.value_or(0)},
                            {QStringLiteral("caption"), caption}};
    }
    return rows;
}

void ParentVideoProgress::reload()
{
    // The number rises before the new reading starts: reading 1, still waiting, then finds
    // m_generation at 2 and gives up.
    loadLastViewed(++m_generation);
}

// Started by reload and not awaited; `generation` tells whether a newer reading overtook it.
QCoro::Task<void> ParentVideoProgress::loadLastViewed(int generation)
{
    const std::optional<LibraryVideo> video = findVideo(*m_library, m_videoID);
    if (!video)
        co_return;
    // The list is copied before the first suspension, so the video and the list evaluated at the
    // end belong to the same moment.
    const QList<LibraryVideo> videos = m_library->videos();
    const QPointer<ParentVideoProgress> self(this);
    QList<QUuid> children;
    for (const ChildProfile &child : m_sources.profiles()) {
        if (isListed(child, *video))
            children << child.id;
    }
    QList<ActivityRecord> records;
    std::optional<QString> failure;
    for (const QUuid &child : std::as_const(children)) {
        // Covers a throw from the records call itself as well as a future that fails while
        // awaited.
        try {
            QFuture<QList<ActivityRecord>> reading = self->m_sources.records(child);
            records += co_await reading;
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // The sheet may have been destroyed or reloaded during the wait, so this test precedes any
        // further use of a member. The failure stays in a local until then, which keeps an
        // overtaken reading from showing its error.
        if (!self || self->m_generation != generation)
            co_return;
        if (failure)
            break;
    }
    // A failure leaves m_lastViewed alone: the rows keep the dates of the last good reading beside
    // the problem, and records already gathered from other children are discarded.
    if (failure) {
        m_problem = QStringLiteral("观看历史读取失败：") + *failure;
    } else {
        m_lastViewed = VideoLibrary::lastWatchedByProfile(*video, videos, records);
        m_problem.reset();
    }
    emit changed();
    emit loadFinished();
}

} // namespace kivora
