/*
 * Keeps single values in the rewardState table as JSON bytes under text keys. The typed readers
 * and writers differ only in the type they name: they convert through the header's templates and
 * end in readData or writeData. Writes and removals pick their path by key, so that the rule seal
 * follows a change of the values it covers. The sealed pair adds a seal for the single record on
 * top of the same storage.
 */
#include "KivoraCore/Wallet/RewardState.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Wallet/RecordSeal.h"
#include "KivoraCore/Wallet/RuleSeal.h"
#include "KivoraCore/Wallet/StoredBytes.h"

namespace kivora::RewardState {

std::optional<QByteArray> readData(const QString &key, Database &database)
{
    const std::optional<Row> row = database.fetchOne(QStringLiteral("SELECT data FROM rewardState WHERE key=?"), {key});
    if (!row)
        return std::nullopt;
    std::optional<QByteArray> json = storedBytes(row->value(0));
    if (!json)
        throw DecodingError(QString(), QStringLiteral("The stored value of \"%1\" is neither JSON text nor JSON bytes.").arg(key));
    return json;
}

void writeData(const QByteArray &json, const QString &key, Database &database)
{
    const auto write = [&] {
        // An update in place where the key is stored: a replacement would delete and insert
        // the row and write its key's index page again (every award writes the ledger's seal).
        database.execute(QStringLiteral("INSERT INTO rewardState VALUES (?,?) ON CONFLICT(key) DO UPDATE SET "
                                        "data=excluded.data"),
                         {key, json});
    };
    // The key decides what else happens. For "policy", change checks the old rules, writes, and
    // seals the new ones only if the old were intact; storing that seal comes back here with
    // "rulesSeal" and must take the bare write, or it would be counted as outside the cover. A key
    // such as "wish" is counted there, so isIntact can keep its earlier verdict without reading
    // the rules again.
    if (RuleSeal::covers(key))
        RuleSeal::change(database, write);
    else if (key != RuleSeal::stateKey)
        RuleSeal::changeOutsideCover(database, write);
    else
        write();
}

void writeSealedData(const QByteArray &json, const QString &key, Database &database)
{
    writeData(json, key, database);
    RecordSeal::seal(RecordSeal::Store::rewardState, key, json, database);
}

std::optional<QByteArray> readSealedData(const QString &key, Database &database)
{
    const std::optional<QByteArray> json = readData(key, database);
    // The check runs on the raw bytes, before any parsing; a missing key returns nothing and needs
    // no seal.
    if (json && !RecordSeal::vouchesFor(RecordSeal::Store::rewardState, key, *json, database))
        throw DecodingError(QString(), QStringLiteral("The seal of \"%1\" does not vouch for it.").arg(key));
    return json;
}

void remove(const QString &key, Database &database)
{
    RecordSeal::forget(RecordSeal::Store::rewardState, key, database);
    const auto write = [&] { database.execute(QStringLiteral("DELETE FROM rewardState WHERE key=?"), {key}); };
    // A removed rule still counts in the signed form, as "-", so removing "clockFrozen" needs a
    // new seal just as a write does.
    if (RuleSeal::covers(key))
        RuleSeal::change(database, write);
    else
        write();
}

std::optional<AppliedRewards> readAppliedRewards(const QString &key, Database &database)
{
    return read<AppliedRewards>(key, database);
}

std::optional<RewardCatalog> readRewardCatalog(const QString &key, Database &database)
{
    return read<RewardCatalog>(key, database);
}

std::optional<LearningRewardEdit> readLearningRewardEdit(const QString &key, Database &database)
{
    return read<LearningRewardEdit>(key, database);
}

// Tells the stored flag, not whether the key exists: a stored false gives false, a missing key
// gives nothing.
std::optional<bool> contains(const QString &key, Database &database)
{
    return read<bool>(key, database);
}

std::optional<QString> readString(const QString &key, Database &database)
{
    return read<QString>(key, database);
}

std::optional<qint64> readInt(const QString &key, Database &database)
{
    return read<qint64>(key, database);
}

// Expects the object writeLetterRainResult stores; the bare integer of writeLetterRainBest is what
// readInt decodes.
std::optional<GameRewardResult> readLetterRainBest(const QString &key, Database &database)
{
    return read<GameRewardResult>(key, database);
}

void writeString(const QString &value, const QString &key, Database &database)
{
    write(value, key, database);
}

void writeLetterRainBest(qint64 value, const QString &key, Database &database)
{
    write(value, key, database);
}

void writeLetterRainResult(const GameRewardResult &value, const QString &key, Database &database)
{
    write(value, key, database);
}

void markLocalWalletDamaged(bool flag, const QString &key, Database &database)
{
    write(flag, key, database);
}

void writeCatalog(const RewardCatalog &value, const QString &key, Database &database)
{
    write(value, key, database);
}

void writeLearningEdit(const LearningRewardEdit &value, const QString &key, Database &database)
{
    write(value, key, database);
}

bool isLocalWalletDamaged(Database &database)
{
    return contains(Key::localWalletDamaged, database).value_or(false);
}

} // namespace kivora::RewardState
