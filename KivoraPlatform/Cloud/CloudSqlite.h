#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace kivora {

/// One prepared statement of a CloudSqlite connection, with its values bound as
/// parameters (outside input never becomes SQL text). Reset when it goes out of scope.
class CloudSqliteStatement {
public:
    CloudSqliteStatement(sqlite3 *database, sqlite3_stmt *statement);
    ~CloudSqliteStatement();
    CloudSqliteStatement(const CloudSqliteStatement &) = delete;
    CloudSqliteStatement &operator=(const CloudSqliteStatement &) = delete;

    template <typename... Values>
    CloudSqliteStatement &bind(const Values &...values)
    {
        int index = 1;
        (bindValue(index++, values), ...);
        return *this;
    }

    /// Steps once: true while a row is there. Throws CloudError (local) on failure.
    bool next();
    /// Steps to the end, for statements without rows.
    void run();

    bool isNull(int column) const;
    QString text(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QByteArray blob(int column) const;

private:
    void bindValue(int index, const QString &value);
    void bindValue(int index, const char *value) { bindValue(index, QString::fromUtf8(value)); }
    void bindValue(int index, qint64 value);
    void bindValue(int index, int value) { bindValue(index, qint64(value)); }
    void bindValue(int index, double value);
    void bindValue(int index, const QByteArray &value);
    void bindValue(int index, std::nullptr_t);
    template <typename T>
    void bindValue(int index, const std::optional<T> &value)
    {
        if (value)
            bindValue(index, *value);
        else
            bindValue(index, nullptr);
    }
    void check(int result) const;

    sqlite3 *m_database;
    sqlite3_stmt *m_statement;
};

/// The cloud store's connection to its SQLite file: WAL journaling, foreign keys, a busy
/// timeout so that the processes sharing the file wait for each other's transactions.
/// Prepared statements are cached per SQL text. Used by one thread at a time.
///
/// The connection remembers which file it opened (device and inode). Every transaction
/// checks, when it begins and after it commits, that the path still names that file: a file
/// removed or replaced under a running process is never written into silently
/// (CloudError::storeUnavailable, and hasMoved() from then on). A file that is not a
/// database, or a damaged one, gives CloudError::damagedStore.
class CloudSqlite {
public:
    enum class Opening {
        /// Makes the file (0600) when it is missing.
        CreateWhenMissing,
        /// Fails with CloudError::storeUnavailable when the file is missing.
        ExistingOnly,
        /// As ExistingOnly, and the connection only reads: no table, journal mode or file
        /// is made or changed through it.
        ReadOnly,
    };

    /// Opens the file. Throws CloudError (local) when it cannot.
    CloudSqlite(const QString &path, Opening opening);
    ~CloudSqlite();
    CloudSqlite(const CloudSqlite &) = delete;
    CloudSqlite &operator=(const CloudSqlite &) = delete;

    /// Runs SQL text of our own (schema, pragmas); never outside input.
    void execute(const char *sql);
    /// Runs one statement of our own through the statement cache.
    void run(const char *sql) { prepare(sql).run(); }
    /// The cached statement for `sql`, ready to bind. `sql` is a string literal: the cache
    /// knows statements by the address of their text.
    CloudSqliteStatement prepare(const char *sql);
    qint64 lastInsertRowId() const;
    int changes() const;

    /// Whether a transaction found the path naming another file than the one opened.
    bool hasMoved() const { return m_moved; }
    /// Inside a transaction, the data version of the file as this transaction found it: it
    /// changes whenever the file changed, through this connection or another one. Nothing
    /// outside a transaction. Throws CloudError (local).
    std::optional<unsigned> readSnapshotVersion();
    /// The data version right after this connection's last write commit: the next
    /// transaction finds it unchanged unless another connection committed meanwhile.
    std::optional<unsigned> versionAfterLastCommit() const { return m_versionAfterCommit; }
    /// For a connection whose commits must not wait: a transaction that would have to wait
    /// for another connection's lock fails at once (CloudError, local) instead of waiting up
    /// to the busy timeout, and commits leave checkpoints (which sync the files) to another
    /// connection: see walPagesAfterCommit().
    void neverWait();
    /// The pages in the write-ahead log after this connection's last commit.
    int walPagesAfterCommit() const { return m_walPages; }
    /// Copies the write-ahead log into the database as far as no reader needs it, without
    /// waiting for anyone.
    void checkpoint();
    /// How many write transactions this connection committed, for telling whether a
    /// failure came before or after a commit.
    quint64 commitCount() const { return m_commits; }

    /// One transaction: immediate (write lock taken at once) or deferred; rolled back when
    /// it goes out of scope uncommitted. A transaction begun while one is open is part of
    /// that one (its commit and rollback are the outer one's); only a read may be nested in
    /// a read.
    class Transaction {
    public:
        enum class Kind { Read, Write };
        Transaction(CloudSqlite &connection, Kind kind);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        CloudSqlite &m_connection;
        bool m_open = true;
        bool m_nested = false;
    };

private:
    /// How long a connection waits for another connection's transaction.
    static constexpr int busyTimeoutMilliseconds = 15000;

    /// As execute, retrying while another connection holds a lock that SQLite does not wait for.
    void executeWaitingForLocks(const char *sql);

    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    /// The file's identity, the file made first where `opening` asks for it.
    static std::optional<FileIdentity> openedIdentity(const QByteArray &path, Opening opening);
    static std::optional<FileIdentity> identityOf(const QByteArray &path);
    /// Throws CloudError::storeUnavailable when the path no longer names the opened file.
    void requireInPlace();
    void runQuietly(const char *sql) noexcept;

    QString m_path;
    QByteArray m_encodedPath;
    sqlite3 *m_database = nullptr;
    QHash<const char *, sqlite3_stmt *> m_statements;
    /// Kind of the outermost open transaction, if any.
    std::optional<Transaction::Kind> m_openTransaction;
    /// The open transaction's data version, once asked for.
    std::optional<unsigned> m_snapshotVersion;
    std::optional<unsigned> m_versionAfterCommit;
    quint64 m_commits = 0;
    int m_walPages = 0;
    FileIdentity m_identity;
    bool m_moved = false;
};

} // namespace kivora
