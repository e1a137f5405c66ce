/*
 * Keeps a side file of fixed-size records, one per complete journal line, so that lines can be
 * chosen by module and profile without decoding the journal. `update` extends the records when the
 * index still describes the journal as it was before the append, and rebuilds them otherwise.
 * `open` hands out an index only when its header, file size and last record agree with the
 * journal. From there `linesBefore` turns a byte offset into a record position, `line` reads
 * records in blocks suited to walking backwards, and `describes` ties a record to the text it was
 * made from.
 */
#include "KivoraCore/Activity/ActivityLogIndex.h"

#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraCore/Activity/JournalReader.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Files/RegularFile.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivora {

namespace {

// The file: a header, then one record per journal line, in journal order. Numbers are in
// the machine's byte order: the index never leaves the machine.
constexpr char indexMagic[8] = {'K', 'I', 'V', 'A', 'I', 'D', 'X', '2'};
// Fixed sizes let record n be reached directly at 48 + 40 * n: record 3 starts at byte 168.
constexpr qint64 indexHeaderSize = 48; // magic, device, inode, size, modified seconds and nanoseconds
constexpr qint64 indexRecordSize = 40; // start, length, module, flags, 2 spare, profile (16), check
constexpr quint8 indexUnreadableFlag = 1;
constexpr quint8 indexProfileFlag = 2;

// Copies the bytes out because a number inside a byte buffer need not be aligned for its type.
template <typename T>
T indexNumberAt(const char *data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <typename T>
void putIndexNumber(char *data, T value)
{
    std::memcpy(data, &value, sizeof value);
}

QByteArray encodedIndexHeader(const ActivityLogIndex::JournalState &state)
{
    QByteArray header(indexHeaderSize, '\0');
    std::memcpy(header.data(), indexMagic, sizeof indexMagic);
    putIndexNumber(header.data() + 8, state.device);
    putIndexNumber(header.data() + 16, state.inode);
    putIndexNumber(header.data() + 24, state.size);
    putIndexNumber(header.data() + 32, state.modifiedSeconds);
    putIndexNumber(header.data() + 40, state.modifiedNanoseconds);
    return header;
}

/// The journal state a header names, or nothing when `header` is not one.
std::optional<ActivityLogIndex::JournalState> decodedIndexHeader(QByteArrayView header)
{
    // The size test also covers a failed or short read, which arrives here as fewer than 48 bytes.
    if (header.size() < indexHeaderSize || std::memcmp(header.data(), indexMagic, sizeof indexMagic) != 0)
        return std::nullopt;
    return ActivityLogIndex::JournalState{indexNumberAt<std::uint64_t>(header.data() + 8),
                                          indexNumberAt<std::uint64_t>(header.data() + 16),
                                          indexNumberAt<std::uint64_t>(header.data() + 24),
                                          indexNumberAt<std::int64_t>(header.data() + 32),
                                          indexNumberAt<std::int64_t>(header.data() + 40)};
}

/// One step of the line check: a bijection of `state` for every `word`, so that lines that
/// differ in one word always get different checks.
quint64 checkStep(quint64 state, quint64 word)
{
    // Multiplying by an odd number can be undone modulo 2^64, and so can the shifted xor below;
    // that is what makes the step a bijection.
    state = (state ^ word) * 0x9E3779B97F4A7C15ULL;
    return state ^ (state >> 29);
}

void appendIndexRecord(QByteArray &records, const ActivityLogIndex::Line &line)
{
    // Zeroed first, so the spare bytes and the profile field of a line without a profile have a
    // fixed content.
    char record[indexRecordSize] = {};
    putIndexNumber(record, std::uint64_t(line.start));
    putIndexNumber(record + 8, line.length);
    record[12] = char(line.module.value());
    record[13] = char((line.unreadable ? indexUnreadableFlag : 0) | (line.profile ? indexProfileFlag : 0));
    if (line.profile)
        std::memcpy(record + 16, line.profile->toRfc4122().constData(), 16);
    putIndexNumber(record + 32, line.check);
    records.append(record, indexRecordSize);
}

/// The records of the complete lines in `bytes`, which start at offset `base` of the journal
/// at a line start.
QByteArray indexRecordsOf(QByteArrayView bytes, qint64 base)
{
    // Bytes after the last line feed get no record. For "a\n\nb\n" at base 100 the records start
    // at 100, 102 and 103 with lengths 1, 0 and 1.
    QByteArray records;
    qint64 start = 0;
    for (qint64 lineFeed = bytes.indexOf('\n', start); lineFeed >= 0; lineFeed = bytes.indexOf('\n', start)) {
        ActivityLogIndex::Line line{.start = base + start, .length = quint32(lineFeed - start)};
        // An empty line is not decoded but still gets a record: positions count every line, and
        // the last record must reach the journal's end.
        if (line.length != 0) {
            if (const std::optional<ActivityLine> decoded = ActivityLine::decode(bytes.sliced(start, line.length))) {
                line.module = decoded->module();
                line.profile = decoded->profileID;
            } else {
                line.unreadable = true;
            }
        }
        // Computed last, because the check also covers the module, the unreadable flag and the
        // profile set above.
        line.check = line.checkOf(bytes.sliced(start, line.length));
        appendIndexRecord(records, line);
        start = lineFeed + 1;
    }
    return records;
}

qint64 indexedFileSize(const FileDescriptor &file, const QString &path)
{
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw FileError::fromErrno(QStringLiteral("Cannot inspect"), path, errno);
    return qint64(status.st_size);
}

void writeIndexBytes(const FileDescriptor &file, QByteArrayView bytes, qint64 offset, const QString &path)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t result =
            ::pwrite(file.get(), bytes.data() + written, size_t(bytes.size() - written), off_t(offset + written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            throw FileError::fromErrno(QStringLiteral("Cannot write"), path, errno);
        written += result;
    }
}

// Returns fewer bytes than asked for at the end of the file and none after an error; callers
// compare the size instead of catching an exception.
QByteArray readIndexBytes(const FileDescriptor &file, qint64 offset, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    ssize_t result = 0;
    do {
        result = ::pread(file.get(), bytes.data(), size_t(size), off_t(offset));
    } while (result < 0 && errno == EINTR);
    bytes.truncate(result < 0 ? 0 : result);
    return bytes;
}

/// Whether the index file `index` of `indexSize` bytes describes exactly `state`: its
/// header names it and its records reach the journal's end.
bool indexDescribes(const FileDescriptor &index, qint64 indexSize, const ActivityLogIndex::JournalState &state)
{
    // A size that is not 48 plus a multiple of 40 means a record was only partly written.
    if (indexSize < indexHeaderSize || (indexSize - indexHeaderSize) % indexRecordSize != 0)
        return false;
    // A header that does not decode gives an empty optional, which differs from every state and is
    // rejected here too.
    if (decodedIndexHeader(readIndexBytes(index, 0, indexHeaderSize)) != state)
        return false;
    // Without records the index can only describe an empty journal.
    if (indexSize == indexHeaderSize)
        return state.size == 0;
    const QByteArray last = readIndexBytes(index, indexSize - indexRecordSize, indexRecordSize);
    // The 1 is the line feed, which the length leaves out: a last line at 100 with length 49 ends
    // a journal of 150 bytes.
    return last.size() == indexRecordSize
           && indexNumberAt<std::uint64_t>(last.data()) + indexNumberAt<quint32>(last.data() + 8) + 1 == state.size;
}

} // namespace

QString ActivityLogIndex::pathFor(const QString &journalPath)
{
    return journalPath + QStringLiteral(".index");
}

// With `m_firstCached` at `count` and no cached bytes, the first `line` call for any valid
// position misses the cache and reads a block.
ActivityLogIndex::ActivityLogIndex(FileDescriptor file, QString path, qint64 count)
    : m_file(std::move(file)), m_path(std::move(path)), m_count(count), m_firstCached(count)
{
}

std::unique_ptr<ActivityLogIndex> ActivityLogIndex::open(const JournalReader &journal)
{
    try {
        const QString path = pathFor(journal.path());
        FileDescriptor file = RegularFile::open(path, O_RDONLY);
        const qint64 size = indexedFileSize(file, path);
        const JournalState state = stateOf(journal.file(), journal.path());
        // The journal must have the same size for the reader as for fstat, or records could point
        // past what the reader covers.
        if (state.size != std::uint64_t(journal.size()) || !indexDescribes(file, size, state))
            return nullptr;
        return std::unique_ptr<ActivityLogIndex>(
            new ActivityLogIndex(std::move(file), path, (size - indexHeaderSize) / indexRecordSize));
    } catch (const FileError &) {
        // An index that cannot be opened or inspected counts as no index, not as an error of the
        // journal.
        return nullptr;
    }
}

// `position` must lie in 0 to `m_count` - 1. Gives nothing for a record with an unknown module and
// throws when the record cannot be read in full.
std::optional<ActivityLogIndex::Line> ActivityLogIndex::line(qint64 position)
{
    if (position < m_firstCached || position >= m_firstCached + m_cached.size() / indexRecordSize) {
        // Walking backwards: the block that ends with this line.
        const qint64 first = std::max<qint64>(0, position + 1 - m_blockRecords);
        // With a block of 16 records, position 99 loads records 84 to 99, so the next 15 steps
        // backwards need no read.
        m_cached = readIndexBytes(m_file, indexHeaderSize + first * indexRecordSize,
                                  (position + 1 - first) * indexRecordSize);
        if (m_cached.size() != (position + 1 - first) * indexRecordSize)
            throw FileError::fromErrno(QStringLiteral("Cannot read"), m_path, EIO);
        m_firstCached = first;
        // Each miss makes the next block four times larger, up to 65536 records: a short page
        // reads little, a long walk needs few reads.
        m_blockRecords = std::min<qint64>(m_blockRecords * 4, 64 * 1024);
    }
    const char *record = m_cached.constData() + (position - m_firstCached) * indexRecordSize;
    const quint8 flags = quint8(record[13]);
    const quint8 module = quint8(record[12]);
    // Tested before the byte is used as an index into `allCases`.
    if (module >= ActivityModule::caseCount)
        return std::nullopt;
    Line line{.start = qint64(indexNumberAt<std::uint64_t>(record)),
              .length = indexNumberAt<quint32>(record + 8),
              .module = ActivityModule::allCases()[module],
              .unreadable = (flags & indexUnreadableFlag) != 0};
    if (flags & indexProfileFlag)
        line.profile = QUuid::fromRfc4122(QByteArrayView(record + 16, 16));
    line.check = indexNumberAt<quint64>(record + 32);
    return line;
}

quint64 ActivityLogIndex::Line::checkOf(QByteArrayView text) const
{
    // The length goes in first, so a text and the same text with trailing zero bytes differ even
    // though the last word is padded with zeros.
    quint64 state = checkStep(0x6A09E667F3BCC909ULL, quint64(text.size()));
    const char *bytes = text.data();
    qsizetype left = text.size();
    for (; left >= 8; bytes += 8, left -= 8)
        state = checkStep(state, indexNumberAt<quint64>(bytes));
    if (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, bytes, size_t(left));
        state = checkStep(state, word);
    }
    // The module takes the low 8 bits, the flags bits 8 and 9: module 3 with a profile gives 3 +
    // 512 = 515.
    state = checkStep(state, quint64(module.value()) | quint64(unreadable) << 8 | quint64(profile.has_value()) << 9);
    if (profile) {
        state = checkStep(state, quint64(profile->data1) << 32 | quint64(profile->data2) << 16 | profile->data3);
        state = checkStep(state, indexNumberAt<quint64>(reinterpret_cast<const char *>(profile->data4)));
    }
    return state;
}

bool ActivityLogIndex::Line::describes(QByteArrayView text) const
{
    // The cheap length comparison comes first and spares hashing a text that cannot match.
    return text.size() == length && checkOf(text) == check;
}

// Counts the records whose line starts before `offset`, which is also the position of the first
// line at or after it. This relies on starts ascending in journal order.
qint64 ActivityLogIndex::linesBefore(qint64 offset)
{
    // A page usually starts at the journal's end: then the block read here holds the
    // first lines the page walks.
    if (m_count > 0) {
        // A last record with an unknown module only loses this shortcut; the search below reads
        // nothing but the starts.
        const std::optional<Line> last = line(m_count - 1);
        if (last && last->start < offset)
            return m_count;
    }
    qint64 low = 0;
    qint64 high = m_count;
    // Records below `low` start before `offset`, those from `high` on do not. With starts 0, 50
    // and 120 and offset 120, the middles 1 and 2 are read and the result is 2.
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        const QByteArray start = readIndexBytes(m_file, indexHeaderSize + middle * indexRecordSize, 8);
        if (start.size() != 8)
            throw FileError::fromErrno(QStringLiteral("Cannot read"), m_path, EIO);
        if (qint64(indexNumberAt<std::uint64_t>(start.constData())) < offset)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

ActivityLogIndex::JournalState ActivityLogIndex::stateOf(const FileDescriptor &journal, const QString &journalPath)
{
    struct stat status {};
    if (::fstat(journal.get(), &status) != 0)
        throw FileError::fromErrno(QStringLiteral("Cannot inspect"), journalPath, errno);
    // Device and inode tell a replaced journal apart, size and modification time a changed one.
    return {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), std::uint64_t(status.st_size),
            std::int64_t(status.st_mtim.tv_sec), std::int64_t(status.st_mtim.tv_nsec)};
}

void ActivityLogIndex::update(const QString &journalPath, const FileDescriptor &journal,
                              const JournalState &stateBefore)
{
    const QString path = pathFor(journalPath);
    const FileDescriptor index = RegularFile::open(path, O_RDWR | O_CREAT, 0600);
    const qint64 indexSize = indexedFileSize(index, path);
    // The duplicate shares the journal's open file description, so closing it leaves the caller's
    // descriptor and its flock in place.
    const JournalReader reader(FileDescriptor(::fcntl(journal.get(), F_DUPFD_CLOEXEC, 0)), journalPath);
    const JournalState stateAfter = stateOf(journal, journalPath);
    // Compared with the state before the append, since the header on disk cannot name the new one
    // yet. If that journal had 150 bytes, only the lines from offset 150 on are decoded.
    const bool extends = indexDescribes(index, indexSize, stateBefore);
    const qint64 from = extends ? qint64(stateBefore.size) : 0;
    const QByteArray added = reader.read(from, reader.size());
    // Readers take the index only when its header names the journal as it is; the header
    // is written last, after the records.
    if (!extends || (!added.isEmpty() && added.back() != '\n')) {
        // Old records must go before a rebuild: a shorter new set would otherwise be followed by
        // leftovers.
        if (::ftruncate(index.get(), 0) != 0)
            throw FileError::fromErrno(QStringLiteral("Cannot truncate"), path, errno);
        // A torn last line cannot be recorded, so the index stays empty; `open` then refuses it
        // and a later update rebuilds it from offset 0.
        if (!added.isEmpty() && added.back() != '\n')
            return;
    }
    // In a rebuild this leaves the header's 48 bytes as zeros, which fail the magic test until the
    // header is written.
    writeIndexBytes(index, indexRecordsOf(added, from), extends ? indexSize : indexHeaderSize, path);
    writeIndexBytes(index, encodedIndexHeader(stateAfter), 0, path);
}

} // namespace kivora
