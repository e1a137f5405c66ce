// The two readers of the activity journal: pages for the parent, batches for the cloud; and
// the records the pages hand out.
#include "KivoraCore/Activity/ActivityLog.h"

#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraCore/Activity/ActivityLineCache.h"
#include "KivoraCore/Activity/ActivityLogIndex.h"
#include "KivoraCore/Activity/ActivityRecord.h"
#include "KivoraCore/Activity/JournalReadCancelled.h"
#include "KivoraCore/Activity/JournalReader.h"
#include "KivoraCore/Activity/JournalSnapshot.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Files/RegularFile.h"

#include <algorithm>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>

namespace kivora {

/// The texts of one record, decoded at most once for all its copies.
struct ActivityRecord::Decoding {
    std::once_flag decoded;
    /// The line's bytes until they are decoded: `length` from `offset`.
    QByteArray bytes;
    qsizetype offset = 0;
    qsizetype length = 0;
    Texts texts;

    void setTexts(const ActivityLine &line)
    {
        texts = {.date = line.date,
                 .actor = line.actor,
                 .action = line.action,
                 .detail = line.detail,
                 .video = line.video,
                 .videoDestination = line.videoDestination};
    }

    void setUnreadable()
    {
        texts = {.date = std::nullopt,
                 .actor = QStringLiteral("系统"),
                 .action = QStringLiteral("日志记录不完整"),
                 .detail = QStringLiteral("原始记录已保留。"),
                 .video = std::nullopt,
                 .videoDestination = std::nullopt};
    }

    void decode()
    {
        if (const std::optional<ActivityLine> line = ActivityLine::decode(QByteArrayView(bytes).sliced(offset, length)))
            setTexts(*line);
        else
            setUnreadable();
        bytes = QByteArray(); // shared with the other lines read with it
    }
};

ActivityRecord::ActivityRecord(qint64 id, ActivityModule module, const std::optional<QUuid> &profile,
                               std::shared_ptr<Decoding> decoding)
    : id(id), module(module), profileID(profile), m_decoding(std::move(decoding))
{
}

ActivityRecord::ActivityRecord()
{
    static const std::shared_ptr<Decoding> empty = [] {
        auto decoding = std::make_shared<Decoding>();
        std::call_once(decoding->decoded, [] {});
        return decoding;
    }();
    m_decoding = empty;
}

ActivityRecord::ActivityRecord(qint64 id, const ActivityLine &line)
    : ActivityRecord(id, line.module(), line.profileID, std::make_shared<Decoding>())
{
    std::call_once(m_decoding->decoded, [&] { m_decoding->setTexts(line); });
}

ActivityRecord ActivityRecord::unreadable(qint64 id)
{
    ActivityRecord record(id, ActivityModule::lifecycle, std::nullopt, std::make_shared<Decoding>());
    std::call_once(record.m_decoding->decoded, [&] { record.m_decoding->setUnreadable(); });
    return record;
}

ActivityRecord::UndecodedLines::UndecodedLines(qsizetype count)
    : m_decodings(new Decoding[std::size_t(count)]), m_count(count)
{
}

ActivityRecord ActivityRecord::UndecodedLines::record(qint64 id, ActivityModule module,
                                                      const std::optional<QUuid> &profile, const QByteArray &bytes,
                                                      qsizetype offset, qsizetype length)
{
    Q_ASSERT(m_used < m_count);
    Decoding &decoding = m_decodings[std::size_t(m_used++)];
    decoding.bytes = bytes;
    decoding.offset = offset;
    decoding.length = length;
    // Shares the ownership of the whole block.
    return ActivityRecord(id, module, profile, std::shared_ptr<Decoding>(m_decodings, &decoding));
}

const ActivityRecord::Texts &ActivityRecord::texts() const
{
    Decoding &decoding = *m_decoding;
    std::call_once(decoding.decoded, [&] { decoding.decode(); });
    return decoding.texts;
}

namespace {

/// Whether an unreadable line may show under these choices: it has no date, no profile and
/// counts as `lifecycle`.
bool showsUnreadableLines(const ActivityFilter &filter, const ActivitySubject &subject,
                          const std::optional<DateInterval> &interval)
{
    return !interval && subject.kind() != ActivitySubject::Kind::child && filter.admits(ActivityModule::lifecycle);
}

std::optional<ActivityRecord> recordOf(const ActivityLine &line, qint64 offset, const ActivityFilter &filter,
                                       const ActivitySubject &subject, const std::optional<DateInterval> &interval)
{
    if (!filter.admits(line.module()) || !subject.admits(line.profileID))
        return std::nullopt;
    if (interval && (line.date < interval->start || !(line.date < interval->end())))
        return std::nullopt;
    return ActivityRecord(offset, line);
}

/// One page of the parent's log, read backwards from the journal.
struct JournalPageRead {
    const JournalReader &journal;
    ActivityLineCache &decodedLines;
    const ActivityFilter &filter;
    const ActivitySubject &subject;
    const std::optional<DateInterval> &interval;
    qint64 limit;
    std::stop_token stop;
    bool unreadableShown = showsUnreadableLines(filter, subject, interval);

    /// Adds the record of the line at `start` whose bytes are `text` when the choices
    /// admit it.
    void take(QList<ActivityRecord> &records, qint64 start, QByteArrayView text) const
    {
        if (stop.stop_requested())
            throw JournalReadCancelled();
        const std::optional<ActivityLine> line = decodedLines.decode(text);
        if (!line) {
            if (unreadableShown)
                records.append(ActivityRecord::unreadable(start));
        } else if (std::optional<ActivityRecord> record = recordOf(*line, start, filter, subject, interval)) {
            records.append(std::move(*record));
        }
    }

    /// Decodes every line before `end`, newest first, until the page is full.
    QList<ActivityRecord> lineByLine(qint64 end) const
    {
        QList<ActivityRecord> records;
        JournalTail tail(journal, end);
        while (records.size() < limit && end >= 1) {
            if (end <= tail.start())
                tail.readMore();
            if (tail.at(end - 1) == '\n') {
                --end;
                continue;
            }
            const qint64 start = tail.lineStart(end);
            take(records, start, tail.view(start, end));
            end = start;
        }
        return records;
    }

    /// Decodes only the lines before `end` (a line start) whose module and profile the
    /// index admits, reading each run of neighbouring ones at once; nothing when the index
    /// turns out not to fit the journal.
    std::optional<QList<ActivityRecord>> throughIndex(ActivityLogIndex &index, qint64 end) const
    {
        QList<ActivityRecord> records;
        qint64 position = index.linesBefore(end) - 1;
        records.reserve(std::min(limit, position + 1));
        // Lines follow each other without a gap up to the journal's end.
        qint64 nextStart = position + 1 == index.count() ? journal.size() : end;
        while (records.size() < limit && position >= 0) {
            // The newest lines that may show, as many as the page still lacks.
            QList<ActivityLogIndex::Line> wanted;
            wanted.reserve(std::min(limit - records.size(), position + 1));
            for (; position >= 0 && wanted.size() < limit - records.size(); --position) {
                const std::optional<ActivityLogIndex::Line> line = index.line(position);
                if (!line || line->end() + 1 != nextStart)
                    return std::nullopt;
                nextStart = line->start;
                if (mayShow(*line))
                    wanted.append(*line);
            }
            if (!takeRuns(records, wanted))
                return std::nullopt;
        }
        return records;
    }

    /// Reads the lines of `wanted` (newest first), neighbours in one read, and takes them.
    bool takeRuns(QList<ActivityRecord> &records, const QList<ActivityLogIndex::Line> &wanted) const
    {
        for (qsizetype first = 0; first < wanted.size();) {
            qsizetype last = first;
            while (last + 1 < wanted.size() && wanted[last + 1].end() + 1 == wanted[last].start)
                ++last;
            const qint64 runStart = wanted[last].start;
            const QByteArray run = journal.read(runStart, wanted[first].end() + 1);
            ActivityRecord::UndecodedLines undecoded(std::min<qint64>(last - first + 1, limit - records.size()));
            for (qsizetype i = first; i <= last && records.size() < limit; ++i) {
                const ActivityLogIndex::Line &line = wanted[i];
                if (run.at(line.end() - runStart) != '\n')
                    return false;
                const QByteArrayView text = QByteArrayView(run).sliced(line.start - runStart, line.length);
                // A line the index vouches for shows without being decoded here: the choices
                // need only its module and profile. Dates are in its text.
                if (!interval && line.describes(text))
                    takeUndecoded(records, line, undecoded, run, runStart);
                else
                    take(records, line.start, text);
            }
            first = last + 1;
        }
        return true;
    }

    /// Adds the record of `line` (which lies in `run`, read from `runStart`), admitted by
    /// the index and matching its check.
    void takeUndecoded(QList<ActivityRecord> &records, const ActivityLogIndex::Line &line,
                       ActivityRecord::UndecodedLines &undecoded, const QByteArray &run, qint64 runStart) const
    {
        if (stop.stop_requested())
            throw JournalReadCancelled();
        if (line.unreadable)
            records.append(ActivityRecord::unreadable(line.start));
        else
            records.append(
                undecoded.record(line.start, line.module, line.profile, run, line.start - runStart, line.length));
    }

    bool mayShow(const ActivityLogIndex::Line &line) const
    {
        if (line.length == 0)
            return false;
        if (line.unreadable)
            return unreadableShown;
        return filter.admits(line.module) && subject.admits(line.profile);
    }
};

/// The event id of a line without "eventID": the SHA-256 of its offset in decimal followed
/// by its bytes, as lower-case hex, so that the same line always gets the same id.
QString derivedEventID(qint64 lineStart, QByteArrayView text)
{
    return QString::fromLatin1(Crypto::sha256(QByteArray::number(lineStart) + text.toByteArray()).toHex());
}

const ChildProfile *profileOf(const QList<ChildProfile> &profiles, const std::optional<QUuid> &id)
{
    if (!id)
        return nullptr;
    const auto found = std::find_if(profiles.begin(), profiles.end(), [&](const ChildProfile &p) { return p.id == *id; });
    return found == profiles.end() ? nullptr : &*found;
}

std::optional<QString> exportedChildName(const ActivityLine &line, const ChildProfile *profile)
{
    if (line.childName)
        return line.childName;
    if (profile)
        return profile->name;
    if (line.profileID)
        return line.actor;
    return std::nullopt;
}

FamilyActivityEvent eventOf(const ActivityLine &line, const ChildProfile *profile, qint64 lineStart,
                            QByteArrayView text, const QUuid &family, const QUuid &installation)
{
    std::optional<QUuid> child = line.child;
    if (!child && profile && profile->family == family)
        child = profile->child;
    return {.id = line.eventID ? uuidText(*line.eventID) : derivedEventID(lineStart, text),
            .family = family,
            .device = installation,
            .profile = line.profileID,
            .child = child,
            .childName = exportedChildName(line, profile),
            .date = line.date,
            .actor = line.actor,
            .action = line.action,
            .detail = line.detail,
            .loggedModule = line.module(),
            .video = line.video};
}

} // namespace

std::unique_ptr<JournalSnapshot> ActivityLog::snapshot() const
{
    FileDescriptor file = RegularFile::open(m_file, O_RDONLY);
    lockWholeFile(file, LOCK_SH, m_file);
    return std::make_unique<JournalSnapshot>(std::move(file), m_file);
}

QList<ActivityRecord> ActivityLog::readPage(std::optional<qint64> before, const ActivityFilter &filter, qint64 limit,
                                            const ActivitySubject &subject,
                                            const std::optional<DateInterval> &interval, std::stop_token stop) const
{
    FileDescriptor file = RegularFile::open(m_file, O_RDONLY);
    lockWholeFile(file, LOCK_SH, m_file);
    const JournalReader journal(std::move(file), m_file);
    const JournalPageRead read{journal, *m_decodedLines, filter, subject, interval, limit, stop};
    const qint64 end = std::min<qint64>(before.value_or(journal.size()), journal.size());
    if (limit <= 0 || end <= 0)
        return {};
    // The index lists whole lines: a page that starts inside a line is read line by line.
    if (end == journal.size() || journal.read(end - 1, end).front() == '\n') {
        if (const std::unique_ptr<ActivityLogIndex> index = ActivityLogIndex::open(journal)) {
            if (std::optional<QList<ActivityRecord>> records = read.throughIndex(*index, end))
                return *records;
        }
    }
    return read.lineByLine(end);
}

QList<ActivityRecord> ActivityLog::readPage(std::optional<qint64> before, const ActivityFilter &filter, qint64 limit,
                                            const std::optional<QUuid> &child) const
{
    const ActivitySubject subject = child ? ActivitySubject::child(*child) : ActivitySubject::all();
    return readPage(before, filter, limit, subject, std::nullopt);
}

std::optional<ActivityLog::ExportBatch> ActivityLog::eventsAfter(const std::optional<ActivityLogCursor> &cursor,
                                                                 const QUuid &family, const QUuid &installation,
                                                                 const QUuid &firstFamily,
                                                                 const QList<ChildProfile> &profiles,
                                                                 qint64 limit) const
{
    const std::unique_ptr<JournalSnapshot> journal = snapshot();
    const QByteArrayView bytes = journal->bytes();
    const qint64 first = cursor && cursor->fits(bytes) ? cursor->offset : 0;
    qint64 position = first;
    ExportBatch batch;
    for (qint64 consumed = 0; consumed < limit; ++consumed) {
        const qint64 lineFeed = bytes.indexOf('\n', position);
        if (lineFeed < 0)
            break; // a torn or growing last line waits for its line feed
        const qint64 lineStart = position;
        const QByteArrayView text = bytes.sliced(lineStart, lineFeed - lineStart);
        position = lineFeed + 1;
        const std::optional<ActivityLine> line = ActivityLine::decode(text);
        if (!line || line->localOnly)
            continue;
        const ChildProfile *profile = profileOf(profiles, line->profileID);
        const QUuid lineFamily = line->family.value_or(profile && profile->family ? *profile->family : firstFamily);
        if (lineFamily != family)
            continue;
        batch.events.append(eventOf(*line, profile, lineStart, text, family, installation));
    }
    if (position == first)
        return std::nullopt;
    batch.cursor = ActivityLogCursor::at(bytes, position);
    return batch;
}

} // namespace kivora
