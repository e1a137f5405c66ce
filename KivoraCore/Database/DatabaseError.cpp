/*
 * Turns SQLite result codes into an exception with two texts: what() carries a sentence for the
 * person, detail() the codes, message and SQL for diagnosis. The system error travels along
 * because a full disk may show up as a mere I/O error, and it decides which sentence is chosen.
 */
#include "KivoraCore/Database/DatabaseError.h"

#include "KivoraPlatform/Files/DiskRoom.h"

#include <sqlite3.h>

#include <cerrno>

namespace kivora {

namespace {

/// An I/O failure whose cause is a full disk (or a file size limit): SQLite reports some of
/// them, such as growing the shared-memory file, as I/O errors only.
bool diskFull(int extendedResultCode, int systemError)
{
    // The low eight bits of an extended code are its primary code: SQLITE_IOERR_WRITE, 778, gives
    // 10, SQLITE_IOERR.
    const int resultCode = extendedResultCode & 0xFF;
    if (resultCode == SQLITE_FULL)
        return true;
    return resultCode == SQLITE_IOERR && (systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG);
}

// Compares whole extended codes, so failed reads such as SQLITE_IOERR_READ give false and
// systemErrorOf does not ask about disk room for them.
bool isWriteFailure(int extendedResultCode)
{
    switch (extendedResultCode) {
    case SQLITE_IOERR:
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_SHMSIZE:
        return true;
    default:
        return false;
    }
}

// Takes plain values because it runs for the base class, before the members are set.
// SQLITE_IOERR_WRITE with ENOSPC shows the full-disk sentence but still the number 778.
std::string shownText(int extendedResultCode, int systemError)
{
    const int shownCode = diskFull(extendedResultCode, systemError) ? SQLITE_FULL : extendedResultCode & 0xFF;
    return (DatabaseError::sentence(shownCode) + QStringLiteral("（SQLite 错误 ") + QString::number(extendedResultCode)
            + QStringLiteral("）"))
        .toStdString();
}

} // namespace

DatabaseError::DatabaseError(int extendedResultCode, const QString &message, const QString &sql, int systemError)
    : std::runtime_error(shownText(extendedResultCode, systemError))
    , m_extendedResultCode(extendedResultCode)
    , m_message(message)
    , m_sql(sql)
    , m_systemError(systemError)
{
}

bool DatabaseError::isDiskFull() const
{
    return diskFull(m_extendedResultCode, m_systemError);
}

QString DatabaseError::detail() const
{
    // The message is filled in last, so percent signs in it are not taken for placeholders.
    QString text = QStringLiteral("SQLite error %1 (extended %2): %3").arg(resultCode()).arg(m_extendedResultCode).arg(m_message);
    if (m_systemError != 0)
        text += QStringLiteral(" (errno %1)").arg(m_systemError);
    if (!m_sql.isEmpty())
        text += QStringLiteral(" - while executing: ") + m_sql;
    return text;
}

// Expects a primary code; an extended one would fall through to the general sentence.
QString DatabaseError::sentence(int resultCode)
{
    switch (resultCode) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被其他程序使用，请稍后再试。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足，数据未能保存。请删除不需要的文件、腾出磁盘空间后再试，已保存的记录不会丢失。");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据库文件已损坏。");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有写入数据库的权限。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件。");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库时出错。");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据与已有记录冲突，未能保存。");
    default:
        return QStringLiteral("数据库操作失败。");
    }
}

// Call it right after the failure: the next call on the connection may replace the code and
// message read here.
DatabaseError DatabaseError::lastError(sqlite3 *connection, const QString &sql)
{
    const int code = sqlite3_extended_errcode(connection);
    return DatabaseError(code, QString::fromUtf8(sqlite3_errmsg(connection)), sql, systemErrorOf(connection, code));
}

int DatabaseError::systemErrorOf(sqlite3 *connection, int extendedResultCode)
{
    const int reported = sqlite3_system_errno(connection);
    if (reported != 0 || !isWriteFailure(extendedResultCode))
        return reported;
    // SQLite does not always keep the errno of a failed write (a commit reports none): the
    // file system is asked whether there was room for the database to grow.
    const char *file = sqlite3_db_filename(connection, "main");
    // The name is null or empty for a database without a file, which leaves the system error at 0.
    // A shortage reported as ENOSPC makes isDiskFull true for the I/O failure.
    return file && *file ? DiskRoom::shortageAt(QString::fromUtf8(file)) : 0;
}

} // namespace kivora
