/*
 * Exchanges folders by renames that fail on an occupied destination, and works out from which
 * folders exist how far an earlier swap got, so that it can be undone.
 */
#include "KivoraCore/Migration/MigrationReplacement.h"

#include "KivoraPlatform/Files/FileError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>

namespace kivora {

namespace {

/// A rename that refuses an existing destination, as a careful move does.
void moveFolder(const QString &from, const QString &to)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                    RENAME_NOREPLACE)
        != 0)
        throw FileError::fromErrno(QStringLiteral("Move ") + from + QStringLiteral(" to"), to, errno);
}

bool pathExists(const QString &path)
{
    // exists() follows links and reports a dangling one as missing, though its name is still
    // taken.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

} // namespace

void MigrationReplacement::swap(bool hadLive, const std::function<void()> &then) const
{
    // The live name must be vacated first, since the second move refuses an existing destination.
    if (hadLive)
        moveFolder(live, backup);
    moveFolder(staged, live);
    then();
}

void MigrationReplacement::restore(bool hadLive, const std::function<void()> &then) const
{
    // With old data but no backup, the first move never happened or the undo is already complete.
    // Otherwise the new folder goes back to staged if it had reached live, and the backup returns
    // after that.
    if (!(hadLive && !pathExists(backup))) {
        if (pathExists(live) && !pathExists(staged))
            moveFolder(live, staged);
        if (hadLive)
            moveFolder(backup, live);
    }
    then();
}

} // namespace kivora
