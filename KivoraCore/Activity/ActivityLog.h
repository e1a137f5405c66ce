#pragma once

#include "KivoraCore/Activity/ActivityFilter.h"
#include "KivoraCore/Activity/ActivityLogCursor.h"
#include "KivoraCore/Activity/ActivityLogIndex.h"
#include "KivoraCore/Activity/ActivityModule.h"
#include "KivoraCore/Activity/ActivityRecord.h"
#include "KivoraCore/Activity/ActivitySubject.h"
#include "KivoraCore/Activity/FamilyActivityEvent.h"
#include "KivoraCore/Activity/VideoWatch.h"
#include "KivoraCore/Wallet/DateInterval.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraPlatform/Files/FileDescriptor.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <stop_token>

namespace kivora {

class ActivityLineCache;
class JournalSnapshot;
struct ChildProfile;

/// The activity journal: one append-only file of JSON lines (see ActivityLine), bound to its
/// location and holding nothing else.
///
/// Every operation opens the file, takes a whole-file flock, does its work and closes the
/// file again, so any number of copies, in any thread or process, can be used side by side:
/// each call has its own open file description, and appends hold LOCK_EX (readers LOCK_SH)
/// for their whole duration. The file is never reached through a symbolic link, must be a
/// regular file, is created with mode 0600, and is only ever appended to.
class ActivityLog {
public:
    /// The journal's file name inside the data root.
    static constexpr const char *fileName = "activity.jsonl";

    /// Whether the file gets the append-only attribute (FS_APPEND_FL). Setting it is best
    /// effort (it needs CAP_LINUX_IMMUTABLE). A file that has it cannot be deleted even by its
    /// owner, so tests and the isolated mode, whose folders are removed afterwards, turn it off.
    enum class AppendOnlyFlag { bestEffort, off };

    /// What a writer records; `append` adds a fresh "eventID".
    struct Entry {
        Date date;
        /// "系统", "家长" or the child's name.
        QString actor;
        std::optional<QUuid> profile = std::nullopt;
        std::optional<QUuid> family = std::nullopt;
        std::optional<QUuid> child = std::nullopt;
        /// The entry stays on this machine and is never exported.
        bool localOnly = false;
        std::optional<QString> childName = std::nullopt;
        QString action;
        QString detail{};
        /// Required: writers always name the module of their entry.
        ActivityModule module;
        std::optional<VideoWatch> video = std::nullopt;
        std::optional<VideoWatch::Destination> videoDestination = std::nullopt;
    };

    /// Binds the journal to `file`, opening it once (and creating it when missing) to prove
    /// the location usable. Throws FileError: a symbolic link (ELOOP), a folder, a missing
    /// folder, anything but a regular file, or a failed close.
    ActivityLog(const QString &file, AppendOnlyFlag appendOnlyFlag);

    /// The journal of this installation: "activity.jsonl" in the data root, whose folder is
    /// created (0700) when missing. In isolated mode the append-only attribute stays off so
    /// that the isolated folder can be removed at exit. Throws FileError.
    static ActivityLog openStandard();

    const QString &file() const { return m_file; }
    AppendOnlyFlag appendOnlyFlag() const { return m_appendOnlyFlag; }

    /// Opens the file for reading and appending (O_RDWR | O_APPEND | O_NOFOLLOW | O_CREAT,
    /// mode 0600), checks that it is a regular file and sets the append-only attribute where
    /// it is missing (best effort). Throws FileError.
    FileDescriptor openAppendOnly() const;

    /// Appends `entry` as one complete line, durable (fsync) before it returns. A torn last
    /// line left by an interrupted write is first closed with a line feed, so it stays a line
    /// of its own. Then brings the journal's index up to date (see ActivityLogIndex; a
    /// failure there is only logged). Blocks while another writer or a reader holds the
    /// file's lock. Throws EncodingError before the file is touched, or FileError; after a
    /// throw the caller must take the entry as not recorded.
    void append(const Entry &entry) const;

    /// A batch of new entries for the family's cloud and the cursor after its last line.
    struct ExportBatch {
        /// May be empty while the cursor moved: every consumed line was skipped.
        QList<FamilyActivityEvent> events;
        ActivityLogCursor cursor;
    };

    /// Reads backwards from `before` (a byte offset; absent: the end of the file) and returns
    /// at most `limit` entries, newest first, that `filter`, `subject` and `interval` (start
    /// included, end excluded) admit. With an index that describes the journal, only the
    /// lines whose module and profile the choices admit are read; without an interval, the
    /// texts of those the index vouches for are decoded when first asked for (see
    /// ActivityRecord). A line that does not decode is listed as "日志记录不完整" when no
    /// interval is given, the subject is not one child and the filter admits `lifecycle`. Each record's id is its line's offset: passed as `before` it continues
    /// with the line before it. Checks `stop` between lines (JournalReadCancelled). Throws
    /// FileError for opening, locking or reading.
    QList<ActivityRecord> readPage(std::optional<qint64> before, const ActivityFilter &filter, qint64 limit,
                                   const ActivitySubject &subject, const std::optional<DateInterval> &interval,
                                   std::stop_token stop = {}) const;
    /// The same for one child profile (or all entries without one) and every date.
    QList<ActivityRecord> readPage(std::optional<qint64> before, const ActivityFilter &filter, qint64 limit,
                                   const std::optional<QUuid> &child) const;

    /// Reads forwards from `cursor` (from the start when it is absent or no longer fits the
    /// file) at most `limit` complete lines and makes the events of `family` out of them: a
    /// line's family is its own, else its profile's (found in `profiles`), else
    /// `firstFamily`. Undecodable, local-only and other families' lines are consumed and
    /// skipped; a last line without its line feed is left for later. Nothing when no line
    /// was consumed. Throws FileError for opening, locking or reading.
    std::optional<ExportBatch> eventsAfter(const std::optional<ActivityLogCursor> &cursor, const QUuid &family,
                                           const QUuid &installation, const QUuid &firstFamily,
                                           const QList<ChildProfile> &profiles, qint64 limit) const;

private:
    /// Opens the file read-only (never creating it) under a shared lock and maps it.
    std::unique_ptr<JournalSnapshot> snapshot() const;
    void updateIndex(const FileDescriptor &file, const ActivityLogIndex::JournalState &before) const;

    /// Takes flock `operation` (LOCK_EX or LOCK_SH) on the whole file, waiting for it;
    /// released when the descriptor is closed. Throws FileError.
    static void lockWholeFile(const FileDescriptor &file, int operation, const QString &path);

    QString m_file;
    AppendOnlyFlag m_appendOnlyFlag;
    /// Shared by the copies of this log, which the pages read on other threads.
    std::shared_ptr<ActivityLineCache> m_decodedLines;
};

} // namespace kivora
