/*
 * Turns an errno into an exception with two texts: a Chinese sentence for people in what() and an
 * English account for logs in m_detail. Construction ends in the three-argument constructor, where
 * shownText() builds what() from sentence(), the path and the number.
 */
#include "KivoraPlatform/Files/FileError.h"

#include <QStringList>

#include <cerrno>
#include <cstring>

namespace kivora {

namespace {

// Path and number drop out when empty or 0, and the brackets go when both do: "/a" with 28 ends in
// （/a，错误 28）.
QString shownText(const QString &path, int errorNumber)
{
    QStringList details;
    if (!path.isEmpty())
        details.append(path);
    if (errorNumber != 0)
        details.append(QStringLiteral("错误 ") + QString::number(errorNumber));
    const QString text = FileError::sentence(errorNumber);
    return details.isEmpty() ? text : text + QStringLiteral("（") + details.join(QStringLiteral("，")) + QStringLiteral("）");
}

} // namespace

FileError::FileError(const QString &detail, int errorNumber)
    : FileError(QString(), detail, errorNumber)
{
}

FileError::FileError(const QString &path, const QString &detail, int errorNumber)
    : std::runtime_error(shownText(path, errorNumber).toStdString())
    , m_detail(detail)
    , m_errorNumber(errorNumber)
{
}

FileError FileError::fromErrno(const QString &action, const QString &path, int errorNumber)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(errorNumber));
    // One arg() call fills the three places together, so a "%2" inside a path is not taken for a
    // placeholder.
    return FileError(path, QStringLiteral("%1 %2: %3").arg(action, path, reason), errorNumber);
}

QString FileError::sentence(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("磁盘空间不足，文件未能写入。");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有访问该文件的权限。");
    case EROFS:
        return QStringLiteral("文件所在的磁盘只能读取，不能写入。");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("找不到该文件或文件夹。");
    // The number with which RegularFile::open() and AtomicFile::write() refuse a link.
    case ELOOP:
        return QStringLiteral("该文件是符号链接，为安全起见未打开。");
    case EISDIR:
        return QStringLiteral("该位置是文件夹，不是文件。");
    case EAGAIN:
    case EBUSY:
        return QStringLiteral("该文件正被其他程序使用。");
    case EIO:
        return QStringLiteral("读写磁盘时出错。");
    default:
        return QStringLiteral("文件读写失败。");
    }
}

} // namespace kivora
