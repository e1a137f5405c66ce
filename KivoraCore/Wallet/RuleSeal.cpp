#include "KivoraCore/Wallet/RuleSeal.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletSchema.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace kivora::RuleSeal {

namespace {

/// The keys the seal covers, in the order their values enter the signed form.
const QLatin1String coveredKeys[] = {RewardState::Key::policy, RewardState::Key::catalog,
                                     RewardState::Key::learningEdit, RewardState::Key::restoredCatalogBase,
                                     RewardState::Key::clockFrozen};

const QString coveredValuesQuery = QStringLiteral(
    "SELECT key, data FROM rewardState WHERE key IN ('policy','catalog','learningEdit','restoredCatalogBase',"
    "'clockFrozen')");

bool sealRecorded(Database &database)
{
    return database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM kivora_migrations WHERE name=?)"),
                                      {QString(WalletSchema::rulesSealMigration)});
}

/// The owner (none on a seal made before the keyring recorded the ledger) and every covered
/// value, each with its length first (a missing value as "-"), so that no two rule states
/// give the same form.
QByteArray signedForm(const std::optional<QString> &owner, Database &database)
{
    QHash<QString, QByteArray> values;
    for (const Row &row : database.fetchAll(coveredValuesQuery))
        values.insert(row.text(0), storedBytes(row.value(1)).value_or(QByteArrayLiteral("\x01not-json")));
    QByteArray form = QByteArrayLiteral("rewardState.rules");
    if (owner) {
        const QByteArray name = owner->toUtf8();
        form += '@' + QByteArray::number(name.size()) + ':' + name;
    }
    for (const QLatin1String &key : coveredKeys) {
        form += ';' + QByteArray(key.data(), key.size()) + '=';
        const auto value = values.constFind(QString(key));
        form += value == values.cend() ? QByteArrayLiteral("-") : QByteArray::number(value->size()) + ':' + *value;
    }
    return form;
}

/// Empty without a ledger key.
QByteArray signatureOfForm(const QByteArray &form, Database &database)
{
    return database.fetchScalar<QByteArray>(QStringLiteral("SELECT walletSignature(?)"), {form});
}

QByteArray signatureOfState(const std::optional<QString> &owner, Database &database)
{
    return signatureOfForm(signedForm(owner, database), database);
}

struct StoredRulesSeal {
    QByteArray signature;
    std::optional<QString> owner;
};

/// The rule state a connection found intact last: everything the verdict was read from, as
/// stored (see storedState). The verdict rests on nothing else (the key and the binding
/// belong to the connection), so the same state is found intact again without signing.
struct RememberedIntactRules {
    QByteArray state;
};

const std::string stateTable = "rewardState";

/// What tells a connection that the rule state it found intact is as it was: the commits
/// of other connections, the schema, its own changes of the migrations' records, its own
/// changes of rewardState other than those of values the seal does not cover, and whether
/// the seal is there (a DELETE that SQLite runs as a truncation passes the change counts by).
using UnchangedStamp = std::array<qint64, 5>;

/// The stamp under which a connection found the rule state intact, kept once the
/// transaction that found it committed; and the connection's changes of rewardState that
/// left the rule state as found.
struct IntactSince {
    std::optional<UnchangedStamp> stamp;
    qint64 changesOutsideCover = 0;
};

UnchangedStamp unchangedStamp(Database &database)
{
    const IntactSince &since = database.attached<IntactSince>();
    return {database.dataVersion(), database.schemaVersion(),
            database.tableChanges("kivora_migrations"),
            database.tableChanges(stateTable) - since.changesOutsideCover,
            database.fetchScalar<qint64>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM rewardState WHERE key=?)"),
                                         {QString(stateKey)})};
}

/// Whether a connection found the seal's migration recorded in a transaction that committed.
struct RecordSeen {
    bool seen = false;
};

/// Whether the seal's migration is recorded, the seal and every covered value, each kind,
/// length and bytes, in one read; empty when a value is of a kind that has no stored bytes.
const QString storedStateQuery = QStringLiteral(
    "SELECT '', EXISTS(SELECT 1 FROM kivora_migrations WHERE name=?)\n"
    "UNION ALL SELECT key, data FROM rewardState WHERE key IN ('policy','catalog','learningEdit',"
    "'restoredCatalogBase','clockFrozen',?)");

QByteArray storedState(Database &database)
{
    QByteArray state;
    for (const Row &row : database.fetchAll(storedStateQuery, {QString(WalletSchema::rulesSealMigration), QString(stateKey)})) {
        const SqlValue &value = row.value(1);
        const std::optional<QByteArray> bytes =
            value.type() == SqlValue::Type::Integer ? QByteArray::number(row.integer(1)) : storedBytes(value);
        if (!bytes)
            return {};
        const QByteArray key = row.text(0).toUtf8();
        state.append(QByteArray::number(key.size())).append(':').append(key).append(char('0' + int(value.type())));
        state.append(QByteArray::number(bytes->size())).append(':').append(*bytes);
    }
    return state;
}

/// The stored seal; an empty signature for one that does not parse.
std::optional<StoredRulesSeal> storedSeal(Database &database)
{
    const std::optional<Row> row =
        database.fetchOne(QStringLiteral("SELECT data FROM rewardState WHERE key=?"), {QString(stateKey)});
    if (!row)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(storedBytes(row->value(0)).value_or(QByteArray())).object();
    const QJsonValue signature = object.value(QStringLiteral("signature"));
    const QJsonValue owner = object.value(QStringLiteral("ledger"));
    if (!signature.isString() || !(owner.isUndefined() || owner.isString()))
        return StoredRulesSeal{{}, std::nullopt};
    return StoredRulesSeal{QByteArray::fromBase64(signature.toString().toLatin1()),
                           owner.isString() ? std::optional<QString>(owner.toString()) : std::nullopt};
}

void storeSignature(const QByteArray &signature, const std::optional<QString> &owner, Database &database)
{
    QJsonObject object{{QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
    if (owner)
        object.insert(QStringLiteral("ledger"), *owner);
    RewardState::writeData(QJsonDocument(object).toJson(QJsonDocument::Compact), stateKey, database);
}

void markBroken(Database &database)
{
    RewardState::writeData(QByteArrayLiteral("{\"broken\":true}"), stateKey, database);
}

/// The verdict on the rule state as stored now, from the stored values and the seal.
bool isIntactAsStored(Database &database);

} // namespace

bool covers(const QString &key)
{
    return std::find(std::begin(coveredKeys), std::end(coveredKeys), key) != std::end(coveredKeys);
}

bool isIntact(Database &database)
{
    // Read before every award: nothing changed since the rules were found intact, on this
    // connection or by another, and they are intact still.
    IntactSince &since = database.attached<IntactSince>();
    const UnchangedStamp stamp = unchangedStamp(database);
    if (since.stamp == stamp)
        return true;
    const bool intact = isIntactAsStored(database);
    if (intact)
        database.afterCommit([&since, stamp] { since.stamp = stamp; });
    return intact;
}

void changeOutsideCover(Database &database, const std::function<void()> &write)
{
    IntactSince &since = database.attached<IntactSince>();
    const qint64 before = database.tableChanges(stateTable);
    write();
    since.changesOutsideCover += database.tableChanges(stateTable) - before;
}

namespace {

bool isIntactAsStored(Database &database)
{
    // The same stored state found intact before is intact again.
    RememberedIntactRules &remembered = database.attached<RememberedIntactRules>();
    const QByteArray state = storedState(database);
    if (!state.isEmpty() && state == remembered.state)
        return true;
    // A record that this connection saw go, or that a ledger the keyring records lacks, the
    // next opening makes again and marks the seal broken: the verdict is that opening's.
    // (Before the first such opening, it seals the rules as found.)
    RecordSeen &record = database.attached<RecordSeen>();
    if (!sealRecorded(database))
        return !(record.seen || WalletSchema::ledgerRecorded(database)) || signatureOfForm({}, database).isEmpty();
    if (!record.seen)
        database.afterCommit([&record] { record.seen = true; });
    const std::optional<StoredRulesSeal> stored = storedSeal(database);
    const std::optional<QString> owner = stored ? stored->owner : std::nullopt;
    const QByteArray form = signedForm(owner, database);
    const QByteArray signature = signatureOfForm(form, database);
    if (signature.isEmpty())
        return true; // no ledger key: nothing is sealed
    if (!stored)
        return false;
    // A bound seal counts only for its own ledger; an unbound one only until the keyring
    // records the ledger (its first opening since, which binds it).
    const bool belongs = stored->owner ? stored->owner == WalletSchema::ledgerOwner(database)
                                       : !WalletSchema::ledgerRecorded(database);
    const bool intact = belongs && Crypto::constantTimeEquals(signature, stored->signature);
    if (intact)
        remembered = {state};
    return intact;
}

} // namespace

void requireIntact(Database &database)
{
    if (!isIntact(database))
        throw WalletIntegrityFailure();
}

void change(Database &database, const std::function<void()> &write)
{
    const bool wasIntact = isIntact(database);
    write();
    if (wasIntact && sealRecorded(database))
        sealAsFound(database);
}

void sealAsFound(Database &database)
{
    const std::optional<QString> owner = WalletSchema::ledgerOwner(database);
    const QByteArray signature = signatureOfState(owner, database);
    if (!signature.isEmpty())
        storeSignature(signature, owner, database);
}

void migrate(Database &database)
{
    if (WalletSchema::ledgerRecorded(database))
        markBroken(database);
    else
        sealAsFound(database);
}

void bindToOwner(Database &database)
{
    if (sealRecorded(database) && isIntact(database))
        sealAsFound(database);
}

qint64 restoreDefaults(Database &database, Date now)
{
    if (isIntact(database))
        return 0;
    const auto rows = database.fetchAll(coveredValuesQuery);
    for (const Row &row : rows) {
        database.execute(QStringLiteral("INSERT INTO walletQuarantine VALUES (?,?,NULL,?)"),
                         {QStringLiteral("rewardState:") + row.text(0), row.value(1), now});
    }
    database.execute(QStringLiteral("DELETE FROM rewardState WHERE key IN ('policy','catalog','learningEdit',"
                                    "'restoredCatalogBase','clockFrozen')"));
    RewardState::write(AppliedRewards{}, RewardState::Key::policy, database);
    // A record removed while the program ran is made again, as the next opening would.
    if (!sealRecorded(database))
        database.execute(QStringLiteral("INSERT INTO kivora_migrations (name) VALUES (?)"),
                         {QString(WalletSchema::rulesSealMigration)});
    sealAsFound(database);
    return rows.size();
}

} // namespace kivora::RuleSeal
