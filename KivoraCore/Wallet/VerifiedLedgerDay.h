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
/// A day is read by its rows' `day` column, which no signature covers: a row whose column
/// was moved away would leave its day unseen. So the column alone is taken only while the
/// whole ledger is known intact: every row and the seal were found so on this connection
/// (trustWholeLedger) and since then nothing but the ledger's own appends changed
/// rewardEvent on it and no other connection committed. After another connection
/// committed, a day read before is verified again by what is signed: each of its rows must
/// still be there, with its day, beside every other row of the day, and the seal, intact,
/// must count the rows the ledger holds. Any other day, or any other change, and the whole
/// ledger is checked first. What a transaction read is trusted only once it committed.
class VerifiedLedgerDay {
public:
    /// The verified events of `day`, in append order: the rows read before (when they can be
    /// trusted) and every row after them, each checked as `intactRow` checks it;
    /// `verification` is the SQL expression that tells whether a row's signature verifies,
    /// and `checkWholeLedger` checks every row and the seal (and calls trustWholeLedger).
    /// Throws WalletIntegrityFailure for a row that fails, a row read before that is gone
    /// from the day, or a seal that does not count the rows; nothing is then remembered.
    static QList<WalletEvent> read(Database &database, const QString &day, const QString &verification,
                                   const std::function<void()> &checkWholeLedger);

    /// Runs `insert`, the ledger's append of `event`'s row, and counts what it changed in
    /// rewardEvent as the ledger's own change; a row it added joins the day read last once
    /// the transaction commits, so that the day is checked for it after another connection
    /// committed.
    static void append(Database &database, const WalletEvent &event, const std::function<void()> &insert);

    /// Every row and the seal were found intact in this transaction: once it commits, a day
    /// is read by its column alone until something else changes the ledger.
    static void trustWholeLedger(Database &database);
    /// Whether days are read by their column alone now: every row and the seal were found
    /// intact on this connection and nothing but the ledger's own appends changed it since.
    static bool wholeLedgerTrusted(Database &database);

    /// What tells whether rewardEvent is as the connection last saw it: other connections'
    /// commits (data_version) and this connection's changes that were not the ledger's own
    /// appends.
    struct Stamp {
        qint64 foreignChanges = 0;
        qint64 dataVersion = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    static Stamp stamp(Database &database);

    /// While the check of every row that follows an opening is under way on this connection
    /// (in slices, each its own transaction), `readAsShown` reads a day by its column.
    static void setWholeCheckUnderWay(Database &database, bool underWay);
    /// `read` for what is only shown: while the check of every row is under way and the
    /// day's rows read before cannot be trusted, the rows that the day's column names, each
    /// checked as `intactRow` checks it, and nothing remembered of them, so that no award or
    /// purchase takes them as verified; the check finds a row moved to another day and
    /// breaks the seal, which the ledger announces.
    static QList<WalletEvent> readAsShown(Database &database, const QString &day, const QString &verification,
                                          const std::function<void()> &checkWholeLedger);

private:
    struct Snapshot {
        QString day;
        QList<WalletEvent> events;
        qint64 lastRowid = 0;
        Stamp stamp;
    };

    Stamp stampOf(Database &database) const;
    bool trusts(Database &database, const QString &day, const Stamp &stamp) const;
    /// `snapshot` with the rows of its day after its last row, verified.
    static Snapshot extended(Snapshot snapshot, Database &database, const QString &verification);
    /// Throws WalletIntegrityFailure unless every event of `before` is among `events` and
    /// the seal counts the ledger's rows.
    static void requireStillThere(const QList<WalletEvent> &before, const QList<WalletEvent> &events,
                                  Database &database);

    std::optional<Snapshot> m_committed;
    std::optional<Stamp> m_wholeLedgerIntact;
    qint64 m_ownChanges = 0;
    bool m_wholeCheckUnderWay = false;
};

} // namespace kivora
