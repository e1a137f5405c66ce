#pragma once

// The journal gets the append-only attribute when the process may set it (as root, as in
// CI). Such a file cannot be deleted, not even by root, until the attribute is cleared, so
// tests clear it before their temporary folders are removed.

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kivora::test {

inline void clearAppendOnlyFlags(const QString &folder)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const int descriptor = ::open(QFile::encodeName(files.next()).constData(), O_RDONLY | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        int flags = 0;
        if (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL)) {
            flags &= ~FS_APPEND_FL;
            ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
        }
        ::close(descriptor);
    }
}

/// Clears the attribute in the test's own HOME, which the test runner keeps in the build
/// folder between runs; only when run by the test runner (which names the source folder),
/// never in a developer's real home.
inline void clearTestHomeAppendOnlyFlags()
{
    if (qEnvironmentVariableIsSet("KIVORA_TEST_SOURCE_DIR") && qEnvironmentVariableIsSet("HOME"))
        clearAppendOnlyFlags(qEnvironmentVariable("HOME"));
}

} // namespace kivora::test
