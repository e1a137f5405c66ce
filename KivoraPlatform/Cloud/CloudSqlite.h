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
class CloudSqlite {
public:
    /// Opens (creating) the file. Throws CloudError (local) when it cannot.
    explicit CloudSqlite(const QString &path);
    ~CloudSqlite();
    CloudSqlite(const CloudSqlite &) = delete;
    CloudSqlite &operator=(const CloudSqlite &) = delete;

    /// Runs SQL text of our own (schema, pragmas); never outside input.
    void execute(const char *sql);
    /// The cached statement for `sql`, ready to bind.
    CloudSqliteStatement prepare(const char *sql);
    qint64 lastInsertRowId() const;
    int changes() const;

    /// One transaction: immediate (write lock taken at once) or deferred; rolled back when
    /// it goes out of scope uncommitted.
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
    };

private:
    sqlite3 *m_database = nullptr;
    QHash<QByteArray, sqlite3_stmt *> m_statements;
};

} // namespace kivora
