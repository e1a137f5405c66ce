#pragma once

#include "KivoraCore/Activity/ActivityModule.h"
#include "KivoraPlatform/Files/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <optional>

namespace kivora {

class JournalReader;

/// The index kept beside the activity journal ("activity.jsonl.index"): for every line of
/// the journal where it starts, how long it is, its module and its child profile, so that a
/// filtered page decodes only the lines it may show instead of the whole journal.
///
/// Only the journal's writer changes the index, under the journal's exclusive lock and
/// right after each line, so a reader holding the shared lock sees it whole. The index names
/// the journal it describes (device, inode, size and modification time); any other change of
/// the journal (an older program, an editor, a torn write) makes it stale, readers then scan
/// the journal as if there were none, and the next line written builds it afresh. Readers
/// show a line the index offers without decoding it only when its bytes still match the
/// entry's check, and decode and filter it otherwise, so a wrong entry can only hide a
/// line, never show a wrong one. A cache: it may be deleted at any time.
class ActivityLogIndex {
public:
    /// One line of the journal as the index describes it.
    struct Line {
        qint64 start = 0;
        /// Bytes without the line feed.
        quint32 length = 0;
        ActivityModule module = ActivityModule::lifecycle;
        /// The line does not decode.
        bool unreadable = false;
        std::optional<QUuid> profile = std::nullopt;
        /// A check of the line's bytes together with what the index says of them.
        quint64 check = 0;

        qint64 end() const { return start + length; }
        /// Whether `text`, the journal's bytes where this line lies, are the bytes the index
        /// described: then the line decodes (unless `unreadable`) with this module and
        /// profile. Catches a journal or index changed by hand or damaged behind the
        /// writer's back; it proves nothing against someone forging both.
        bool describes(QByteArrayView text) const;
        /// The check of `text` with what this line says of it.
        quint64 checkOf(QByteArrayView text) const;
    };

    /// The index's file beside the journal `journalPath`.
    static QString pathFor(const QString &journalPath);

    /// The index of `journal` (open, holding at least a shared lock), or nothing when the
    /// index is missing, unreadable or describes another state of the journal. Never throws.
    static std::unique_ptr<ActivityLogIndex> open(const JournalReader &journal);

    qint64 count() const { return m_count; }
    /// The line at `position` (0 is the journal's first line) as the index gives it, or
    /// nothing when its record cannot be one. Lines are read in blocks, best walked from
    /// the last one backwards. Throws FileError.
    std::optional<Line> line(qint64 position);
    /// The number of lines that start before `offset`. Throws FileError.
    qint64 linesBefore(qint64 offset);

    /// What the index records of the journal it describes.
    struct JournalState {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;

        bool operator==(const JournalState &) const = default;
    };

    /// The state of the open journal. Throws FileError.
    static JournalState stateOf(const FileDescriptor &journal, const QString &journalPath);
    /// Brings the index of `journal` (open, holding the exclusive lock) up to date after its
    /// writer appended to it; `stateBefore` is the journal's state taken before that write.
    /// Adds the new lines when the index described exactly that state, builds it afresh
    /// from every line otherwise. Throws FileError.
    static void update(const QString &journalPath, const FileDescriptor &journal, const JournalState &stateBefore);

private:
    ActivityLogIndex(FileDescriptor file, QString path, qint64 count);

    FileDescriptor m_file;
    QString m_path;
    qint64 m_count = 0;
    /// The records read last: from `m_firstCached` on.
    QByteArray m_cached;
    qint64 m_firstCached = 0;
    qint64 m_blockRecords = 128;
};

} // namespace kivora
