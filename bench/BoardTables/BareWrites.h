/*
 * Gives the benchmarks a baseline for what a small durable write costs without any program logic
 * on top. The constructor prepares the schema and two statements once, so that write() times only
 * binding, stepping and committing. Calls share one connection and its statements, and each needs
 * an index not used before.
 */
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <sqlite3.h>

namespace kivora::bench {

/// One row of `size` bytes rewritten and one request row added, in one write
/// transaction of the plain SQLite library.
class BareWrites {
public:
    explicit BareWrites(const QString &path)
    {
        // The path should name a new database, since CREATE TABLE fails on a table that exists.
        // The statements are prepared last because SQLite compiles them against these tables.
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_exec(m_db,
                     "PRAGMA journal_mode=WAL; CREATE TABLE room(id TEXT PRIMARY KEY, data BLOB NOT NULL);"
                     " CREATE TABLE request(room TEXT, id TEXT, PRIMARY KEY(room, id));"
                     " INSERT INTO room VALUES('room', x'00')",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, "UPDATE room SET data = ? WHERE id = 'room'", -1, &m_update, nullptr);
        sqlite3_prepare_v2(m_db, "INSERT INTO request VALUES('room', ?)", -1, &m_request, nullptr);
    }
    ~BareWrites()
    {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        sqlite3_finalize(m_update);
        sqlite3_finalize(m_request);
        sqlite3_close(m_db);
    }

    // Returns nanoseconds, commit included. `index` becomes part of the request table's primary
    // key, so a repeated value would add no row.
    qint64 write(int index, const QByteArray &data)
    {
        QElapsedTimer timer;
        timer.start();
        // Takes the write lock at once instead of at the first UPDATE.
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_blob(m_update, 1, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        sqlite3_step(m_update);
        sqlite3_reset(m_update);
        const QByteArray id = QByteArray::number(index);
        sqlite3_bind_text(m_request, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_step(m_request);
        sqlite3_reset(m_request);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        return timer.nsecsElapsed();
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_update = nullptr;
    sqlite3_stmt *m_request = nullptr;
};

} // namespace kivora::bench
