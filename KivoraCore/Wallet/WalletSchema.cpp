#include "KivoraCore/Wallet/WalletSchema.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletLedger.h"

#include <array>

namespace kivora::WalletSchema {

namespace {

const QString stateQuery = QStringLiteral(
    "SELECT EXISTS(SELECT 1 FROM kivora_migrations WHERE name=?),\n"
    "       EXISTS(SELECT 1 FROM kivora_migrations WHERE name=?),\n"
    "       EXISTS(SELECT 1 FROM kivora_migrations WHERE name=?),\n"
    "       EXISTS(SELECT 1 FROM kivora_migrations WHERE name=?),\n"
    "       EXISTS(SELECT 1 FROM pragma_table_info('rewardEvent') WHERE name='signature'),\n"
    "       (SELECT count(*) FROM pragma_table_info('rewardEvent') WHERE name IN ('copyData','copySignature'))=2,\n"
    "       (SELECT sql FROM sqlite_master WHERE type='trigger' AND name='signReward' AND tbl_name='rewardEvent'),\n"
    "       EXISTS(SELECT 1 FROM sqlite_master WHERE type='table' AND name='ledgerFigures')");

/// The signing state a connection read last, with what tells whether it still stands: the
/// schema's version, the commits of other connections and this connection's own changes of
/// the migrations' records. Kept only once the transaction that read it committed (a
/// rolled-back change of the schema gives its version back).
struct RememberedSigningState {
    std::optional<std::array<qint64, 3>> stamp;
    SigningState state;
};

std::array<qint64, 3> schemaStamp(Database &database)
{
    // Two plain pragmas: one query over both pragmas' tables costs some fifteen times as much.
    return {database.schemaVersion(), database.dataVersion(), database.tableChanges("kivora_migrations")};
}

} // namespace

std::optional<QString> SigningState::expectedTrigger() const
{
    if (signedInsertsRecorded)
        return QString(guardedSigningTrigger);
    if (recoveryCopyRecorded)
        return QString(copyingSigningTrigger);
    if (signaturesRecorded)
        return QString(signingTrigger);
    return std::nullopt;
}

bool SigningState::isIntact() const
{
    if (!signaturesRecorded)
        return true;
    return hasSignatureColumn && (hasCopyColumns || !signedInsertsRecorded) && triggerText == expectedTrigger();
}

SigningState read(Database &database)
{
    // Read before every award: the schema's own query is the dearer part of it.
    RememberedSigningState &remembered = database.attached<RememberedSigningState>();
    const std::array<qint64, 3> stamp = schemaStamp(database);
    if (remembered.stamp == stamp)
        return remembered.state;
    const Row row = *database.fetchOne(stateQuery, {QString(signaturesMigration), QString(recoveryCopyMigration),
                                                    QString(ledgerSealMigration), QString(signedInsertsMigration)});
    const SigningState state{row.boolean(0), row.boolean(1), row.boolean(2), row.boolean(3), row.boolean(4),
                             row.boolean(5), row.get<std::optional<QString>>(6), row.boolean(7)};
    database.afterCommit([&remembered, stamp, state] { remembered = {stamp, state}; });
    return state;
}

SigningState requireIntact(Database &database)
{
    const SigningState state = read(database);
    if (!state.isIntact())
        throw WalletIntegrityFailure();
    return state;
}

std::optional<QString> ledgerOwner(Database &database)
{
    return database.fetchScalar<std::optional<QString>>(QStringLiteral("SELECT ledgerOwner()"));
}

bool ledgerRecorded(Database &database)
{
    return database.fetchScalar<bool>(QStringLiteral("SELECT ledgerRecorded()"));
}

void restoreLostSigning(Database &database, QLatin1String trigger)
{
    if (!read(database).hasSignatureColumn)
        database.execute(QStringLiteral("ALTER TABLE rewardEvent ADD COLUMN signature BLOB"));
    database.execute(QStringLiteral("DROP TRIGGER IF EXISTS signReward"));
    database.execute(QString(trigger));
    LedgerSeal::markBroken(database);
}

namespace {

void addMissingCopyColumns(Database &database)
{
    const Row present = *database.fetchOne(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM pragma_table_info('rewardEvent') WHERE name='copyData'),\n"
                       "       EXISTS(SELECT 1 FROM pragma_table_info('rewardEvent') WHERE name='copySignature')"));
    if (!present.boolean(0))
        database.execute(QStringLiteral("ALTER TABLE rewardEvent ADD COLUMN copyData BLOB"));
    if (!present.boolean(1))
        database.execute(QStringLiteral("ALTER TABLE rewardEvent ADD COLUMN copySignature BLOB"));
}

} // namespace

void migrateToSignedInserts(Database &database)
{
    // Only this migration makes the guarded trigger: found without its record, the record
    // was removed, and the ledger is damaged until a repair checks each row.
    if (read(database).triggerText == QString(guardedSigningTrigger)) {
        LedgerSeal::markBroken(database);
        return;
    }
    // A ledger that does not verify now is not given a trigger that reads as intact.
    const bool intact = WalletLedger::everyRowIntact(database);
    addMissingCopyColumns(database);
    if (!intact)
        return;
    database.execute(QStringLiteral("DROP TRIGGER IF EXISTS signReward"));
    database.execute(QString(guardedSigningTrigger));
}

bool restore(Database &database)
{
    const SigningState state = read(database);
    if (state.isIntact())
        return false;
    if (!state.hasSignatureColumn)
        database.execute(QStringLiteral("ALTER TABLE rewardEvent ADD COLUMN signature BLOB"));
    if (state.signedInsertsRecorded)
        addMissingCopyColumns(database);
    database.execute(QStringLiteral("DROP TRIGGER IF EXISTS signReward"));
    database.execute(*state.expectedTrigger());
    return true;
}

void createRunningFigures(Database &database)
{
    database.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ledgerFigures (id INTEGER PRIMARY KEY CHECK (id=1), "
                                    "data BLOB NOT NULL)"));
    database.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS rewardEventParentKind ON rewardEvent(")
                     + parentEntryKindExpression + QStringLiteral(") WHERE id GLOB 'parent_*'"));
}

} // namespace kivora::WalletSchema
