#include "KivoraCore/Files/ShelfRemovals.h"

#include "KivoraPlatform/Files/FileError.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace kivora {

namespace {

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool ShelfRemovals::Stamp::operator==(const Stamp &other) const
{
    return device == other.device && inode == other.inode && size == other.size
        && sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

ShelfRemovals::Stamp ShelfRemovals::stampOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return {};
        throw FileError::fromErrno(QStringLiteral("inspect"), path, errno);
    }
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool ShelfRemovals::contains(const FileShelf &shelf, const QUuid &file)
{
    // The status is taken before the index is read: an index replaced in between is read
    // again at the next question, never taken for the one of a newer status.
    const Stamp stamp = stampOf(shelf.indexURL());
    auto seen = m_shelves.find(shelf.root());
    if (seen == m_shelves.end() || !(seen->stamp == stamp))
        seen = m_shelves.insert(shelf.root(), Seen{stamp, shelf.loadIndex().removed});
    return seen->removed.contains(file);
}

} // namespace kivora
