#pragma once

#include <QString>

#include <stdexcept>

struct sqlite3;

namespace kivora {

/// A failure of the database toolkit: an SQLite error, a misuse of the toolkit, or a stored
/// value that does not have the type the caller asked for.
///
/// `what()` is the sentence shown to a person, as UTF-8: what went wrong in Chinese, chosen
/// by the result code, and the code in brackets. `detail()` names the codes, SQLite's
/// English message and the SQL text, for logs. Bound argument values are never part of
/// either (they may be private data); the SQL text only holds placeholders.
class DatabaseError : public std::runtime_error {
public:
    /// `systemError` is the errno behind an I/O failure, when known: a disk that is full
    /// (or a file that may grow no further) is then told as SQLITE_FULL is.
    DatabaseError(int extendedResultCode, const QString &message, const QString &sql = {}, int systemError = 0);

    /// The Chinese sentence for a failure with the primary result code `resultCode`.
    static QString sentence(int resultCode);

    /// The error of the connection's last failed call.
    static DatabaseError lastError(sqlite3 *connection, const QString &sql = {});
    /// The errno behind the connection's last failure of kind `extendedResultCode`: SQLite's
    /// own, or for a failed write that kept none, what the file system says of the room
    /// the database had (ENOSPC, EFBIG, or 0).
    static int systemErrorOf(sqlite3 *connection, int extendedResultCode);

    /// The primary result code (SQLITE_CONSTRAINT, SQLITE_BUSY ...).
    int resultCode() const { return m_extendedResultCode & 0xFF; }
    /// The extended result code (SQLITE_CONSTRAINT_UNIQUE ...).
    int extendedResultCode() const { return m_extendedResultCode; }
    /// SQLite's own (English) message.
    QString message() const { return m_message; }
    QString detail() const;
    QString sql() const { return m_sql; }
    /// Whether the failure came from a lack of disk space.
    bool isDiskFull() const;

private:
    int m_extendedResultCode;
    QString m_message;
    QString m_sql;
    int m_systemError;
};

} // namespace kivora
