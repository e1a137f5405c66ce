#pragma once

#include "KivoraPlatform/Files/FileDescriptor.h"

#include <QByteArray>
#include <QString>

namespace kivora {

/// Parts of the journal read through its open descriptor, which holds the shared lock
/// while the reader lives: a page reads only the bytes of the lines it looks at, without
/// mapping the whole file.
class JournalReader {
public:
    /// Takes `lockedFile` (already holding LOCK_SH) and reads its size. Throws FileError.
    JournalReader(FileDescriptor lockedFile, QString path);

    qint64 size() const { return m_size; }
    const FileDescriptor &file() const { return m_file; }
    const QString &path() const { return m_path; }

    /// The bytes from `start` to `end` (excluded), within the size. Throws FileError.
    QByteArray read(qint64 start, qint64 end) const;

private:
    FileDescriptor m_file;
    QString m_path;
    qint64 m_size = 0;
};

/// The journal's bytes before some offset, read backwards a block at a time (each block
/// twice the one before), for a page read line by line from its end.
class JournalTail {
public:
    /// The bytes before `end`; nothing is read yet.
    JournalTail(const JournalReader &journal, qint64 end);

    /// The start of the line whose last byte lies just before `end` (a line feed, or the
    /// start of the journal, before it). Throws FileError.
    qint64 lineStart(qint64 end);
    /// Bytes read before: `offset` lies at or after the start of what was read.
    char at(qint64 offset) const { return m_bytes.at(offset - m_start); }
    QByteArrayView view(qint64 start, qint64 end) const
    {
        return QByteArrayView(m_bytes).sliced(start - m_start, end - start);
    }
    /// Reads the block before what was read; false at the journal's start.
    bool readMore();
    qint64 start() const { return m_start; }

private:
    const JournalReader &m_journal;
    QByteArray m_bytes;
    qint64 m_start;
    qint64 m_blockSize = 32 * 1024;
};

} // namespace kivora
