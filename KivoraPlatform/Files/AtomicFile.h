#pragma once

#include <QByteArray>
#include <QString>

namespace kivora::AtomicFile {

/// Owner read and write only: the mode of everything private to this user.
inline constexpr unsigned privateMode = 0600;
/// Readable by everyone, writable by the owner: for files meant to be shared.
inline constexpr unsigned sharedMode = 0644;

struct WriteOptions {
    /// Permission bits of the written file (only 0777 counts); replaces the old file's mode.
    unsigned mode = privateMode;
    /// Creates missing parent folders: 0700, or opened for reading to the classes `mode`
    /// lets read the file. Existing folders are left as they are.
    bool createParentFolder = false;
};

/// Replaces the file at `path` with `bytes`, all or nothing: the bytes go to a temporary
/// file beside it that is synced and renamed over `path` only when complete, so a reader
/// sees the old or the new file, and a failure leaves the old file untouched.
/// A symbolic link at `path` is refused (FileError with errorNumber() ELOOP) and left as
/// it is, so a write never lands outside the folder it names. Throws FileError.
void write(const QString &path, const QByteArray &bytes, const WriteOptions &options = {});

/// The whole content of the file at `path`. Throws FileError; its errorNumber() is
/// ENOENT when the file does not exist.
QByteArray read(const QString &path);

} // namespace kivora::AtomicFile
