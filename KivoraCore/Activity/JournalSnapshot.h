#pragma once

#include "KivoraPlatform/Files/FileDescriptor.h"

#include <QByteArrayView>
#include <QString>

namespace kivora {

/// The journal's bytes mapped into memory while a shared lock keeps writers out: a reader
/// sees whole lines only. The lock and the mapping end with the snapshot. Move-free.
class JournalSnapshot {
public:
    /// Maps the whole file behind `lockedFile`, which already holds LOCK_SH. Throws FileError.
    JournalSnapshot(FileDescriptor lockedFile, const QString &path);
    ~JournalSnapshot();
    JournalSnapshot(const JournalSnapshot &) = delete;
    JournalSnapshot &operator=(const JournalSnapshot &) = delete;

    QByteArrayView bytes() const { return {m_data, m_size}; }
    /// The open journal, still holding its lock.
    const FileDescriptor &file() const { return m_file; }

private:
    FileDescriptor m_file;
    const char *m_data = nullptr;
    qsizetype m_size = 0;
};

} // namespace kivora
