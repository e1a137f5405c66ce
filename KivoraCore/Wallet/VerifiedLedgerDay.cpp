#include "KivoraCore/Wallet/VerifiedLedgerDay.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Database/RowView.h"
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletLedgerRows.h"

#include <QSet>

namespace kivora {

namespace {

const std::string ledgerTable = "rewardEvent";

} // namespace

VerifiedLedgerDay::Stamp VerifiedLedgerDay::stampOf(Database &database) const
{
    return {database.tableChanges(ledgerTable) - m_ownChanges, database.dataVersion()};
}

void VerifiedLedgerDay::append(Database &database, const WalletEvent &event, const std::function<void()> &insert)
{
    VerifiedLedgerDay &memo = database.attached<VerifiedLedgerDay>();
    const qint64 before = database.tableChanges(ledgerTable);
    insert();
    memo.m_ownChanges += database.tableChanges(ledgerTable) - before;
    if (database.changes() != 1)
        return;
    // After the day's read in this transaction, if there was one: it commits first.
    database.afterCommit([&memo, event, rowid = database.lastInsertRowId()] {
        if (memo.m_committed && memo.m_committed->day == event.day && memo.m_committed->lastRowid < rowid) {
            memo.m_committed->events.append(event);
            memo.m_committed->lastRowid = rowid;
        }
    });
}

void VerifiedLedgerDay::trustWholeLedger(Database &database)
{
    VerifiedLedgerDay &memo = database.attached<VerifiedLedgerDay>();
    database.afterCommit([&memo, stamp = memo.stampOf(database)] { memo.m_wholeLedgerIntact = stamp; });
}

bool VerifiedLedgerDay::wholeLedgerTrusted(Database &database)
{
    VerifiedLedgerDay &memo = database.attached<VerifiedLedgerDay>();
    return memo.m_wholeLedgerIntact == memo.stampOf(database);
}

VerifiedLedgerDay::Stamp VerifiedLedgerDay::stamp(Database &database)
{
    return database.attached<VerifiedLedgerDay>().stampOf(database);
}

void VerifiedLedgerDay::setWholeCheckUnderWay(Database &database, bool underWay)
{
    database.attached<VerifiedLedgerDay>().m_wholeCheckUnderWay = underWay;
}

QList<WalletEvent> VerifiedLedgerDay::readAsShown(Database &database, const QString &day, const QString &verification,
                                                  const std::function<void()> &checkWholeLedger)
{
    VerifiedLedgerDay &memo = database.attached<VerifiedLedgerDay>();
    const Stamp now = memo.stampOf(database);
    if (!memo.m_wholeCheckUnderWay || memo.m_wholeLedgerIntact == now || memo.trusts(database, day, now))
        return read(database, day, verification, checkWholeLedger);
    return extended(Snapshot{day, {}, 0, {}}, database, verification).events;
}

bool VerifiedLedgerDay::trusts(Database &database, const QString &day, const Stamp &stamp) const
{
    if (!m_committed || m_committed->day != day || m_committed->stamp != stamp)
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

void VerifiedLedgerDay::requireStillThere(const QList<WalletEvent> &before, const QList<WalletEvent> &events,
                                          Database &database)
{
    QSet<QString> ids;
    ids.reserve(events.size());
    for (const WalletEvent &event : events)
        ids.insert(event.id);
    // A row whose day column was moved, or that was deleted or taken out to be put back
    // later, is missing here; its signed data said it was of this day.
    for (const WalletEvent &event : before) {
        if (!ids.contains(event.id))
            throw WalletIntegrityFailure();
    }
    if (!LedgerSeal::countsRows(database))
        throw WalletIntegrityFailure();
}

QList<WalletEvent> VerifiedLedgerDay::read(Database &database, const QString &day, const QString &verification,
                                           const std::function<void()> &checkWholeLedger)
{
    VerifiedLedgerDay &memo = database.attached<VerifiedLedgerDay>();
    const Stamp stamp = memo.stampOf(database);
    const bool trusted = memo.trusts(database, day, stamp);
    // Taken, not copied: the day's events grow by one row without copying the others. Until
    // this transaction commits nothing is trusted, as after a rollback.
    std::optional<Snapshot> before = std::exchange(memo.m_committed, std::nullopt);
    std::optional<QList<WalletEvent>> toVerify;
    if (!trusted && memo.m_wholeLedgerIntact != stamp) {
        // Only another connection's commit since this day was read: what it held is checked
        // against its rows now. Anything else: the whole ledger first.
        if (before && before->day == day && before->stamp.foreignChanges == stamp.foreignChanges)
            toVerify = std::move(before->events);
        else
            checkWholeLedger();
    }
    Snapshot start = trusted ? std::move(*before) : Snapshot{day, {}, 0, {}};
    start.stamp = stamp;
    Snapshot next = extended(std::move(start), database, verification);
    if (toVerify)
        requireStillThere(*toVerify, next.events, database);
    QList<WalletEvent> events = next.events;
    // What a transaction read is trusted only once it committed: rolled back, its rows may
    // be gone and their rowids given to others.
    database.afterCommit([&memo, next = std::move(next)]() mutable { memo.m_committed = std::move(next); });
    return events;
}

} // namespace kivora
