#pragma once

#include "KivoraPlatform/Files/FileDescriptor.h"

#include <QString>

namespace kivora::RegularFile {

/// Opens `path` with `flags` (plus O_NOFOLLOW and O_CLOEXEC), creating it with `mode` when
/// O_CREAT is among the flags, and makes sure it is a regular file: a symbolic link in the
/// last component, a folder, a FIFO or a device is refused. Throws FileError; its
/// errorNumber() is ELOOP for a symbolic link and 0 for another kind of file.
FileDescriptor open(const QString &path, int flags, unsigned mode = 0600);

} // namespace kivora::RegularFile
