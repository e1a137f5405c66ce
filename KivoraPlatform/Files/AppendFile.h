#pragma once

#include "KivoraPlatform/Files/FileDescriptor.h"

#include <QString>

namespace kivora::AppendFile {

/// Opens `path` for writing at its end (O_WRONLY | O_APPEND | O_CLOEXEC), creating it
/// with `mode` when missing. The last path component is never followed as a symbolic
/// link, and the file must be a regular file. Throws FileError (see RegularFile::open).
FileDescriptor open(const QString &path, unsigned mode = 0600);

/// Sets the file's append-only attribute (FS_APPEND_FL) when it is missing. Best effort:
/// it needs CAP_LINUX_IMMUTABLE and a file system that has the attribute. Returns whether
/// the attribute is set afterwards; a failure is only logged. A file with the attribute
/// cannot be rewritten, shortened or deleted, even by its owner, until it is cleared.
bool setAppendOnlyFlag(int fd);

/// Whether the file has the append-only attribute (false when it cannot be read).
bool hasAppendOnlyFlag(int fd);

} // namespace kivora::AppendFile
