#pragma once

#include <QtGlobal>

#include <optional>

namespace kivora {

class CloudSqlite;

/// The store's change numbers: every change (a record saved or deleted, a zone made, a zone
/// appearing in or leaving an account's database) takes the next one, so that change feeds
/// page by them without losing or repeating anything.
///
/// Inside one write transaction the counter is read once, counted on in memory and written
/// back by store() just before the commit; numbers taken by work that is rolled back are
/// simply never used. The value committed last is not read again while the file stays as
/// that commit left it (no other connection committed since).
class CloudSequence {
public:
    explicit CloudSequence(CloudSqlite &database) : m_database(database) {}

    /// The next change number; only inside a write transaction.
    qint64 next();
    /// Writes the counter back; call before the transaction commits.
    void store();
    /// Call once the transaction committed: its counter is the stored one from now on.
    void committed();
    /// Forgets the counter read in this transaction (after its commit or rollback).
    void forget() { m_value.reset(); m_stored = true; }

private:
    struct Committed {
        qint64 value = 0;
        unsigned version = 0;
    };

    CloudSqlite &m_database;
    std::optional<qint64> m_value;
    bool m_stored = true;
    std::optional<Committed> m_committed;
};

} // namespace kivora
