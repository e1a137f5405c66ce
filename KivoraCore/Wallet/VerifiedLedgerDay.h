#pragma once

#include "KivoraCore/Wallet/WalletEvent.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kivora {

class Database;

/// The verified events of the family day that a connection read last, kept with the
/// connection (Database::attached) so that the next read of that day verifies only the rows
/// added since: a learning award reads its whole day before it is settled.
///
/// What was read is trusted again only while nothing but the ledger's own appends changed
/// rewardEvent on this connection, no other connection committed a change, the rows it
/// covers are still all there, and only once the transaction that read them committed. Any
/// other change makes the next read verify the whole day again, as a first read does.
class VerifiedLedgerDay {
public:
    /// The verified events of `day`, in append order: the rows read before (when they can be
    /// trusted) and every row after them, each checked as `intactRow` checks it; `verification`
    /// is the SQL expression that tells whether a row's signature verifies. Throws
    /// WalletIntegrityFailure for a row that fails; nothing is then remembered.
    static QList<WalletEvent> read(Database &database, const QString &day, const QString &verification);

    /// Runs `insert`, the ledger's append of one row, and counts what it changed in
    /// rewardEvent as the ledger's own change.
    static void append(Database &database, const std::function<void()> &insert);

private:
    struct Snapshot {
        QString day;
        QList<WalletEvent> events;
        qint64 lastRowid = 0;
        qint64 foreignChanges = 0;
        qint64 dataVersion = 0;
    };

    /// rewardEvent changes of this connection that were not the ledger's own appends.
    qint64 foreignChanges(Database &database) const;
    bool trusts(Database &database, const QString &day, qint64 foreign, qint64 dataVersion) const;
    /// `snapshot` with the rows of its day after its last row, verified.
    static Snapshot extended(Snapshot snapshot, Database &database, const QString &verification);

    std::optional<Snapshot> m_committed;
    qint64 m_ownChanges = 0;
};

} // namespace kivora
