#include "KivoraCore/Wallet/VerifiedLedgerDay.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Database/RowView.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletLedgerRows.h"

namespace kivora {

namespace {

const std::string ledgerTable = "rewardEvent";

} // namespace

qint64 VerifiedLedgerDay::foreignChanges(Database &database) const
{
    return database.tableChanges(ledgerTable) - m_ownChanges;
}

void VerifiedLedgerDay::append(Database &database, const std::function<void()> &insert)
{
    VerifiedLedgerDay &memo = database.attached<VerifiedLedgerDay>();
    const qint64 before = database.tableChanges(ledgerTable);
    insert();
    memo.m_ownChanges += database.tableChanges(ledgerTable) - before;
}

bool VerifiedLedgerDay::trusts(Database &database, const QString &day, qint64 foreign, qint64 dataVersion) const
{
    if (!m_committed || m_committed->day != day || m_committed->foreignChanges != foreign
        || m_committed->dataVersion != dataVersion)
        return false;
    // A DELETE that SQLite runs as a truncation passes the change count by; it takes every
    // row, so the last one read tells.
    return m_committed->events.isEmpty()
        || database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM rewardEvent WHERE rowid=? AND day=?)"),
                                      {m_committed->lastRowid, day});
}

VerifiedLedgerDay::Snapshot VerifiedLedgerDay::extended(Snapshot snapshot, Database &database,
                                                        const QString &verification)
{
    const QString sql = QStringLiteral("SELECT id, day, data, ") + verification
        + QStringLiteral(" AS verified, rowid FROM rewardEvent WHERE day=? AND rowid>? ORDER BY rowid");
    database.forEach(sql, {snapshot.day, snapshot.lastRowid}, [&snapshot](const RowView &row) {
        std::optional<WalletEvent> event = WalletLedger::Rows::intactEvent(row);
        if (!event)
            throw WalletIntegrityFailure();
        snapshot.events.append(std::move(*event));
        constexpr int rowidColumn = 4;
        snapshot.lastRowid = row.integer(rowidColumn);
    });
    return snapshot;
}

QList<WalletEvent> VerifiedLedgerDay::read(Database &database, const QString &day, const QString &verification)
{
    VerifiedLedgerDay &memo = database.attached<VerifiedLedgerDay>();
    const qint64 foreign = memo.foreignChanges(database);
    const qint64 dataVersion = database.dataVersion();
    // Taken, not copied: the day's events grow by one row without copying the others. Until
    // this transaction commits nothing is trusted, as after a rollback.
    Snapshot start = memo.trusts(database, day, foreign, dataVersion) ? std::move(*memo.m_committed)
                                                                        : Snapshot{day, {}, 0, 0, 0};
    memo.m_committed.reset();
    start.foreignChanges = foreign;
    start.dataVersion = dataVersion;
    Snapshot next = extended(std::move(start), database, verification);
    QList<WalletEvent> events = next.events;
    // What a transaction read is trusted only once it committed: rolled back, its rows may
    // be gone and their rowids given to others.
    database.afterCommit([&memo, next = std::move(next)]() mutable { memo.m_committed = std::move(next); });
    return events;
}

} // namespace kivora
