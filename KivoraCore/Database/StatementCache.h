#pragma once

#include <QString>

#include <memory>
#include <unordered_map>

struct sqlite3_stmt;

namespace kivora {

/// The prepared statements of one connection, kept by SQL text for the next run of the same
/// text (internal to the toolkit). A statement is taken out while it runs and put back reset,
/// so a text run again while it is already running simply gets a new statement. Holds at
/// most `capacity` statements and drops the one used longest ago. Finalises what it holds
/// when cleared or destroyed, which must happen before its connection closes.
class StatementCache {
public:
    struct Finalizer {
        void operator()(sqlite3_stmt *statement) const;
    };
    using Prepared = std::unique_ptr<sqlite3_stmt, Finalizer>;

    static constexpr std::size_t capacity = 64;

    /// The statement kept for `sql`, taken out of the cache; empty when there is none.
    Prepared take(const QString &sql);
    /// Keeps `statement`, which has been reset and has no bindings, for `sql`.
    void put(const QString &sql, Prepared statement);
    void clear() { m_statements.clear(); }

private:
    struct Entry {
        Prepared statement;
        quint64 lastUse = 0;
    };
    /// Every statement run looks its text up twice: texts are hashed by their length and
    /// their last characters, where SQL texts of the same length differ most, not by all of
    /// them. Equal hashes are still told apart by the whole text.
    struct TextHash {
        std::size_t operator()(const QString &sql) const noexcept;
    };
    void dropLeastRecentlyUsed();

    std::unordered_map<QString, Entry, TextHash> m_statements;
    quint64 m_uses = 0;
};

} // namespace kivora
