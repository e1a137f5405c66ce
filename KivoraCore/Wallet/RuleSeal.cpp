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
#include <optional>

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

/// The owner and every covered value, each with its length first (a missing value as "-"),
/// so that no two rule states give the same form.
QByteArray signedForm(Database &database)
{
    QHash<QString, QByteArray> values;
    for (const Row &row : database.fetchAll(coveredValuesQuery))
        values.insert(row.text(0), storedBytes(row.value(1)).value_or(QByteArrayLiteral("\x01not-json")));
    const QByteArray owner = WalletSchema::ledgerOwner(database).value_or(QString()).toUtf8();
    QByteArray form = QByteArrayLiteral("rewardState.rules@") + QByteArray::number(owner.size()) + ':' + owner;
    for (const QLatin1String &key : coveredKeys) {
        form += ';' + QByteArray(key.data(), key.size()) + '=';
        const auto value = values.constFind(QString(key));
        form += value == values.cend() ? QByteArrayLiteral("-") : QByteArray::number(value->size()) + ':' + *value;
    }
    return form;
}

/// Empty without a ledger key.
QByteArray signatureOfState(Database &database)
{
    return database.fetchScalar<QByteArray>(QStringLiteral("SELECT walletSignature(?)"), {signedForm(database)});
}

std::optional<QByteArray> storedSignature(Database &database)
{
    const std::optional<Row> row =
        database.fetchOne(QStringLiteral("SELECT data FROM rewardState WHERE key=?"), {QString(stateKey)});
    if (!row)
        return std::nullopt;
    const std::optional<QByteArray> stored = storedBytes(row->value(0));
    if (!stored)
        return QByteArray();
    const QJsonValue signature = QJsonDocument::fromJson(*stored).object().value(QStringLiteral("signature"));
    if (!signature.isString())
        return QByteArray();
    return QByteArray::fromBase64(signature.toString().toLatin1());
}

void storeSignature(const QByteArray &signature, Database &database)
{
    const QJsonObject object{{QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
    RewardState::writeData(QJsonDocument(object).toJson(QJsonDocument::Compact), stateKey, database);
}

void markBroken(Database &database)
{
    RewardState::writeData(QByteArrayLiteral("{\"broken\":true}"), stateKey, database);
}

} // namespace

bool covers(const QString &key)
{
    return std::find(std::begin(coveredKeys), std::end(coveredKeys), key) != std::end(coveredKeys);
}

bool isIntact(Database &database)
{
    if (!sealRecorded(database))
        return true;
    const QByteArray signature = signatureOfState(database);
    if (signature.isEmpty())
        return true; // no ledger key: nothing is sealed
    const std::optional<QByteArray> stored = storedSignature(database);
    return stored && Crypto::constantTimeEquals(signature, *stored);
}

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
    const QByteArray signature = signatureOfState(database);
    if (!signature.isEmpty())
        storeSignature(signature, database);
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
    sealAsFound(database);
    return rows.size();
}

} // namespace kivora::RuleSeal
