/*
 * Clears a folder of what an earlier run left, sparing the names the caller keeps, and counts the
 * outcome. Each direct entry is measured, then removed whole; a failure is counted and the loop
 * goes on. A link is an entry of its own: it adds no bytes, and its target stays untouched.
 */
#include "KivoraPlatform/Paths/TemporaryLeftovers.h"

#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace kivora::TemporaryLeftovers {

namespace {

KIVORA_LOGGING_CATEGORY(lcTemporaryLeftovers, "TemporaryLeftovers")

constexpr QDir::Filters everyLeftover = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

/// The bytes of the regular files at and below `entry`, links not followed.
qint64 leftoverBytes(const QFileInfo &entry)
{
    // This test comes first because isDir() and size() look through a link to its target.
    if (entry.isSymLink())
        return 0;
    if (!entry.isDir())
        return entry.isFile() ? entry.size() : 0;
    qint64 bytes = 0;
    // Without the FollowSymlinks flag the iterator does not enter linked folders, so a cycle of
    // links cannot trap it.
    QDirIterator below(entry.filePath(), everyLeftover, QDirIterator::Subdirectories);
    while (below.hasNext()) {
        const QFileInfo found = below.nextFileInfo();
        if (found.isFile() && !found.isSymLink())
            bytes += found.size();
    }
    return bytes;
}

bool removeLeftover(const QFileInfo &entry)
{
    // A link to a folder must go to QFile::remove, which deletes the link itself; this branch
    // would act on the target.
    if (entry.isDir() && !entry.isSymLink()) {
        // A step may have left a folder it had made read-only; its owner may open it again.
        QFile::setPermissions(entry.filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return QDir(entry.filePath()).removeRecursively();
    }
    return QFile::remove(entry.filePath());
}

} // namespace

Removed remove(const QString &folder, const QStringList &kept)
{
    Removed removed;
    const QFileInfoList entries = QDir(folder).entryInfoList(everyLeftover);
    for (const QFileInfo &entry : entries) {
        // Compares bare names of direct entries. A kept folder is spared with its contents, but
        // the same name deeper in another folder is not.
        if (kept.contains(entry.fileName()))
            continue;
        // Measured before removal, when the sizes can still be read. The bytes count only if the
        // entry goes completely, so a partly emptied folder adds only to `failed`.
        const qint64 bytes = leftoverBytes(entry);
        if (removeLeftover(entry)) {
            ++removed.entries;
            removed.bytes += bytes;
        } else {
            ++removed.failed;
        }
    }
    if (removed.entries > 0)
        qCInfo(lcTemporaryLeftovers).noquote()
            << QStringLiteral("Removed %1 entries (%2 bytes) an earlier run left in %3")
                   .arg(removed.entries)
                   .arg(removed.bytes)
                   .arg(folder);
    if (removed.failed > 0)
        qCWarning(lcTemporaryLeftovers).noquote()
            << QStringLiteral("Could not remove %1 entries an earlier run left in %2").arg(removed.failed).arg(folder);
    return removed;
}

} // namespace kivora::TemporaryLeftovers
