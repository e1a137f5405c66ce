/*
 * Keeps one shelf's files on disk, with the index as the record of what is listed or removed and a
 * folder per id for the content. Content reaches its final place through promote, which compares
 * size and digest before renaming; both imports and resumed uploads go through it. Removal saves
 * the index first and deletes the folder second, so an interruption leaves a recorded removal
 * whose folder can still be deleted. Only the root path is held in memory, so each call looks at
 * the disk anew.
 */
#include "KivoraCore/Files/FileShelf.h"

#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Files/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kivora {

namespace {

QString shelfIdText(const QUuid &id)
{
    return uuidText(id);
}

void makeShelfFolder(const QString &path)
{
    // mkpath reports only success or failure, so the cause is taken from errno, with EIO standing
    // in when that is zero.
    if (!QDir().mkpath(path))
        throw FileError::fromErrno(QStringLiteral("create folder"), path, errno ? errno : EIO);
}

// Deletes a file, ignoring every failure: the callers only tidy up.
void removeShelfFileQuietly(const QString &path)
{
    ::unlink(QFile::encodeName(path).constData());
}

} // namespace

FileShelf::FileShelf(const QString &base, const QUuid &family, const QUuid &child)
    : m_root(base + QLatin1Char('/') + shelfIdText(family) + QLatin1Char('/') + shelfIdText(child))
{
    makeShelfFolder(m_root);
}

QString FileShelf::folder(const QUuid &file) const
{
    return m_root + QLatin1Char('/') + shelfIdText(file);
}

QString FileShelf::receivingURL(const QUuid &file) const
{
    return folder(file) + QStringLiteral("/receiving");
}

QString FileShelf::originalURL(const StudyFile &file) const
{
    return folder(file.id) + QStringLiteral("/original/") + StudyFile::safeName(file.name);
}

QString FileShelf::indexURL() const
{
    return m_root + QStringLiteral("/index.json");
}

FileIndex FileShelf::loadIndex() const
{
    QByteArray bytes;
    try {
        bytes = AtomicFile::read(indexURL());
    } catch (const FileError &error) {
        // Only a missing file counts as an empty index. Treating another read error that way would
        // let the next save replace the whole list with an almost empty one.
        if (error.errorNumber() == ENOENT)
            return FileIndex();
        throw;
    }
    return FileIndex::fromJson(Json::parse(bytes));
}

void FileShelf::saveIndex(const FileIndex &index) const
{
    AtomicFile::write(indexURL(), Json::serialize(index.toJson()));
}

FileIndex FileShelf::commitIndex(FileIndex index) const
{
    // Removals win over the caller's items: if `index` lists A and B while the disk records B as
    // removed, only A is written. Without this merge, an index loaded before a removal would bring
    // the file back.
    const FileIndex stored = loadIndex();
    index.removed.unite(stored.removed);
    for (const QUuid &id : std::as_const(index.removed))
        index.items.remove(id);
    saveIndex(index);
    return index;
}

void FileShelf::removeFile(const QUuid &file) const
{
    FileIndex index = loadIndex();
    // An id already recorded as removed passes, so a removal can be repeated when deleting the
    // folder failed the first time.
    if (!index.items.contains(file) && !index.removed.contains(file))
        throw PairingFailure(QStringLiteral("这份文件已不在当前档案中。"));
    index.items.remove(file);
    index.removed.insert(file);
    saveIndex(index);
    deleteFolder(file);
}

void FileShelf::deleteFolder(const QUuid &file) const
{
    QDir folderDir(folder(file));
    if (folderDir.exists() && !folderDir.removeRecursively())
        throw FileError::fromErrno(QStringLiteral("remove folder"), folderDir.path(), errno ? errno : EIO);
}

StudyFile FileShelf::importFile(const QString &path, const QString &type) const
{
    const QByteArray native = QFile::encodeName(path);
    char *resolvedPath = ::realpath(native.constData(), nullptr);
    if (!resolvedPath)
        throw FileError::fromErrno(QStringLiteral("resolve"), path, errno);
    const QString resolved = QFile::decodeName(resolvedPath);
    ::free(resolvedPath);
    struct stat status {};
    if (::stat(QFile::encodeName(resolved).constData(), &status) != 0)
        throw FileError::fromErrno(QStringLiteral("inspect"), resolved, errno);
    if (!S_ISREG(status.st_mode))
        throw PairingFailure(QStringLiteral("请选择单个文件或多份文件。"));

    // The temporary copy sits under the shelf's root because rename cannot cross file systems. Its
    // random name is unrelated to the id the file gets below.
    const QString copy = m_root + QLatin1Char('/') + shelfIdText(QUuid::createUuid());
    if (!QFile::copy(resolved, copy)) {
        removeShelfFileQuietly(copy);
        throw FileError(copy, QStringLiteral("copy %1 to %2 failed").arg(resolved, copy), EIO);
    }
    try {
        // Measuring the copy rather than the source makes size and digest describe the bytes being
        // shelved, even if the source changes meanwhile.
        const StudyFile::Measurement measured = StudyFile::measure(copy);
        const StudyFile file{QUuid::createUuid(), StudyFile::shownName(QFileInfo(path).fileName()), type,
                             measured.count, measured.digest, Date::now(), {}};
        promote(copy, file);
        removeShelfFileQuietly(copy);
        return file;
    } catch (...) {
        removeShelfFileQuietly(copy);
        throw;
    }
}

void FileShelf::promote(const QString &source, const StudyFile &file) const
{
    StudyFile::Measurement measured;
    try {
        measured = StudyFile::measure(source);
    } catch (...) {
        removeShelfFileQuietly(source);
        throw;
    }
    promote(source, file, measured);
}

void FileShelf::promote(const QString &source, const StudyFile &file, const StudyFile::Measurement &measured) const
{
    struct stat status {};
    if (::stat(QFile::encodeName(source).constData(), &status) != 0) {
        // Saved first, because the unlink in the clean-up may overwrite errno.
        const int error = errno;
        removeShelfFileQuietly(source);
        throw FileError::fromErrno(QStringLiteral("inspect"), source, error);
    }
    if (measured.count != file.size || measured.digest != file.digest || qint64(status.st_size) != measured.count) {
        removeShelfFileQuietly(source);
        throw PairingFailure(QStringLiteral("文件校验失败，请重新传输。"));
    }
    const QString target = originalURL(file);
    makeShelfFolder(QFileInfo(target).path());
    const QByteArray nativeSource = QFile::encodeName(source);
    // Content under this id and name is already filed, so only the source has to go; a failure to
    // delete it is reported, unlike in the clean-up paths.
    if (QFileInfo::exists(target)) {
        if (::unlink(nativeSource.constData()) != 0)
            throw FileError::fromErrno(QStringLiteral("remove"), source, errno);
        return;
    }
    if (::rename(nativeSource.constData(), QFile::encodeName(target).constData()) != 0)
        throw FileError::fromErrno(QStringLiteral("move"), source, errno);
}

qint64 FileShelf::receivedBytes(const StudyFile &file) const
{
    if (QFileInfo::exists(originalURL(file)))
        return file.size;
    struct stat status {};
    if (::stat(QFile::encodeName(receivingURL(file.id)).constData(), &status) != 0)
        return 0;
    return qint64(status.st_size);
}

// For a size of 3,000,000, a partial file of 1,500,000 bytes is cut by the remainder 451,424 to
// 1,048,576, while one of exactly 1,048,576 is kept as it is. A partial file longer than the size
// is cut to 0, since its content cannot belong to this file.
qint64 FileShelf::resumePoint(const StudyFile &file) const
{
    const qint64 received = receivedBytes(file);
    // The strict comparison matters when the size is itself a multiple of the step: 2,097,152 of
    // 2,097,152 bytes must go on to be filed, not be returned as a partial upload.
    if (received % resumeStep == 0 && received < file.size)
        return received;
    if (received == file.size) {
        if (!QFileInfo::exists(originalURL(file)))
            promote(receivingURL(file.id), file);
        return file.size;
    }
    const qint64 cut = received < file.size ? received - received % resumeStep : 0;
    const QString receiving = receivingURL(file.id);
    if (::truncate(QFile::encodeName(receiving).constData(), off_t(cut)) != 0)
        throw FileError::fromErrno(QStringLiteral("truncate"), receiving, errno);
    return cut;
}

} // namespace kivora
