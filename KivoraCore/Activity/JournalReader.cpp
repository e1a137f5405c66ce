/*
 * Reads byte ranges of the locked journal and finds line starts backwards from an offset.
 * JournalTail keeps one unbroken buffer that starts at journal offset m_start and grows only at
 * its front. Callers pass journal offsets, and subtracting m_start turns them into buffer indexes.
 */
#include "KivoraCore/Activity/JournalReader.h"

#include "KivoraPlatform/Files/FileError.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace kivora {

JournalReader::JournalReader(FileDescriptor lockedFile, QString path)
    : m_file(std::move(lockedFile)), m_path(std::move(path))
{
    struct stat status {};
    if (::fstat(m_file.get(), &status) != 0)
        throw FileError::fromErrno(QStringLiteral("Cannot inspect"), m_path, errno);
    m_size = qint64(status.st_size);
}

QByteArray JournalReader::read(qint64 start, qint64 end) const
{
    QByteArray bytes(end - start, Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t result =
            ::pread(m_file.get(), bytes.data() + done, size_t(bytes.size() - done), off_t(start + done));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            throw FileError::fromErrno(QStringLiteral("Cannot read"), m_path, errno);
        // Writers only append, under the lock; a file cut short meanwhile was changed by
        // someone who ignores it.
        if (result == 0)
            throw FileError::fromErrno(QStringLiteral("Cannot read"), m_path, EIO);
        done += result;
    }
    return bytes;
}

JournalTail::JournalTail(const JournalReader &journal, qint64 end) : m_journal(journal), m_start(end) {}

bool JournalTail::readMore()
{
    if (m_start == 0)
        return false;
    // From an end of 100000 the first block starts at 67232 (32768 bytes), the next at 1696 (65536
    // bytes), and the third is cut off at 0.
    const qint64 start = std::max<qint64>(0, m_start - m_blockSize);
    m_bytes.prepend(m_journal.read(start, m_start));
    m_start = start;
    m_blockSize *= 2;
    return true;
}

qint64 JournalTail::lineStart(qint64 end)
{
    for (;;) {
        // The search includes the byte at `end` - 1, so `end` must be the offset of the line's own
        // line feed, not the one after it. In "ab\ncd\n" an `end` of 5 gives 3. Without the check,
        // `end` == m_start would pass -1, which Qt takes as the last byte of the buffer.
        const qint64 lineFeed = end > m_start ? m_bytes.lastIndexOf('\n', end - m_start - 1) : -1;
        if (lineFeed >= 0)
            return m_start + lineFeed + 1;
        if (!readMore())
            return 0;
    }
}

} // namespace kivora
