#include "KivoraCore/Wallet/WalletLedger.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Database/RowView.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletLedgerRows.h"
#include "KivoraCore/Wallet/WalletSchema.h"

#include <algorithm>

// The wallet as the screens show it, without the ledger's older rows: each part read by an
// index (the day's rows, the last rows, a parent's latest entry of a kind) and every row
// read verified by its signature.
namespace kivora::WalletLedger {

namespace {

/// The rows `sql` selects (id, day, data, verified first), each one verified; a row that is
/// not intact fails the read, as it fails every read of the ledger.
QList<WalletEvent> verifiedLedgerRows(const QString &sql, const StatementArguments &arguments, Database &database)
{
    QList<WalletEvent> events;
    database.forEach(sql, arguments, [&events](const RowView &row) {
        std::optional<WalletEvent> event = Rows::intactEvent(row);
        if (!event)
            throw WalletIntegrityFailure();
        events.append(std::move(*event));
    });
    return events;
}

QString rowSignatureCheck(Database &database)
{
    return WalletSchema::read(database).hasSignatureColumn ? QStringLiteral("signature IS walletSignature(data)")
                                                           : QStringLiteral("1");
}

/// The last `count` rows, in append order.
QList<WalletEvent> latestLedgerEntries(qsizetype count, Database &database)
{
    QList<WalletEvent> events = verifiedLedgerRows(QStringLiteral("SELECT id, day, data, ") + rowSignatureCheck(database)
                                                 + QStringLiteral(" FROM rewardEvent ORDER BY rowid DESC LIMIT ?"),
                                             {qint64(count)}, database);
    std::reverse(events.begin(), events.end());
    return events;
}

/// A parent's latest entry of `kind` (its raw JSON value), by the index of parents' entries
/// that "wallet-ledger-figures" made; only a parent's entries (this computer's or the
/// family's commands) are of the kinds asked for.
std::optional<WalletEvent> latestParentEntry(const QString &kind, Database &database)
{
    const QList<WalletEvent> found = verifiedLedgerRows(
        QStringLiteral("SELECT id, day, data, ") + rowSignatureCheck(database)
            + QStringLiteral(" FROM rewardEvent WHERE id GLOB 'parent_*' AND ")
            + WalletSchema::parentEntryKindExpression
            + QStringLiteral("=? ORDER BY rowid DESC LIMIT 1"),
        {kind}, database);
    if (found.isEmpty())
        return std::nullopt;
    return found.constFirst();
}

} // namespace

WalletView walletView(Date date, Database &database)
{
    const ViewingState viewing = viewingState(date, database);
    const AppliedRewards applied = appliedRewards(database);
    WalletView view;
    view.day = viewing.day;
    view.dayEvents = viewing.dayEvents;
    view.ledger = viewing.ledger;
    view.latestEntries = latestLedgerEntries(WalletView::latestEntryLimit, database);
    view.latestAdjustment = latestParentEntry(QStringLiteral("adjustment"), database);
    view.latestCatalogChange = latestParentEntry(QStringLiteral("catalog"), database);
    view.orders = giftOrders(database);
    view.wish = RewardState::read<QUuid>(RewardState::Key::wish, database);
    view.revision = applied.revision;
    view.generation = applied.generation;
    return view;
}

} // namespace kivora::WalletLedger
