/*
 * Signs a summary of the AI settings and usage rows and later tells whether the rows still match
 * it. Both sides use `signatureOfState`: `seal` stores its result, `isIntact` computes it afresh
 * and compares. The signing happens in SQL functions that must be installed on the connection
 * before anything here runs. Reads and writes belong in one transaction, or the signature could
 * cover a state that never existed as a whole.
 */
#include "KivoraAI/Store/AILimitsSeal.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace kivora::AILimitsSeal {

namespace {

// The keyed code of one usage row: every column, each quoted, so that no two rows give the
// same input and a changed day, cost or token count gives another code.
const QString usageCodesQuery = QStringLiteral(
    "SELECT walletSignature('usage.row:'||quote(id)||'|'||quote(child)||'|'||quote(profile)||'|'||quote(day)||'|'"
    "||quote(cost)||'|'||quote(input)||'|'||quote(output)) FROM usage");

const QString createSealTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS limitsSeal (singleton INTEGER PRIMARY KEY, data BLOB NOT NULL)");

// A signature of some length shows that the connection has a key.
bool signs(Database &database)
{
    return database.fetchScalar<qint64>(QStringLiteral("SELECT length(walletSignature('assistant.limits'))")) > 0;
}

LedgerSeal::Digest usageDigest(Database &database)
{
    LedgerSeal::Digest digest;
    // The query needs no ORDER BY: the codes are combined by XOR, which gives the same result in
    // any row order.
    for (const Row &row : database.fetchAll(usageCodesQuery))
        digest.fold(row.get<std::optional<QByteArray>>(0).value_or(QByteArray()), 1);
    return digest;
}

std::optional<QByteArray> settingsBytes(Database &database)
{
    const std::optional<Row> row = database.fetchOne(QStringLiteral("SELECT data FROM settings WHERE singleton=1"));
    if (!row)
        return std::nullopt;
    // A value that is neither text nor bytes gets a marker, so it signs differently from a missing
    // row.
    return storedBytes(row->value(0)).value_or(QByteArrayLiteral("\x01not-bytes"));
}

/// The settings (a missing row as "-", else its length first) and the usage digest.
QByteArray signedForm(const std::optional<QByteArray> &settings, const LedgerSeal::Digest &usage)
{
    // The length keeps settings that contain ";usage=" from passing for the next part. Settings of
    // "{}" with three usage rows give "assistant.limits;settings=2:{};usage=3:" and then the
    // codes.
    QByteArray form = QByteArrayLiteral("assistant.limits;settings=");
    form += settings ? QByteArray::number(settings->size()) + ':' + *settings : QByteArrayLiteral("-");
    return form + ";usage=" + QByteArray::number(usage.count) + ':' + usage.codes;
}

QByteArray signatureOfState(Database &database)
{
    return database.fetchScalar<QByteArray>(QStringLiteral("SELECT walletSignature(?)"),
                                            {signedForm(settingsBytes(database), usageDigest(database))});
}

bool sealTableExists(Database &database)
{
    return database.fetchScalar<bool>(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type='table' AND name='limitsSeal')"));
}

/// The stored signature: nothing without a seal row, empty for one that does not parse.
std::optional<QByteArray> storedSignature(Database &database)
{
    // Asked first because a SELECT on a table that does not exist is an error in SQLite, not an
    // empty result.
    if (!sealTableExists(database))
        return std::nullopt;
    const std::optional<Row> row = database.fetchOne(QStringLiteral("SELECT data FROM limitsSeal WHERE singleton=1"));
    if (!row)
        return std::nullopt;
    // A broken seal and a missing one must stay apart: the empty signature returned here matches
    // no real one, while a missing seal may still be allowed by `mayGoUnsealed`.
    const QJsonValue signature =
        QJsonDocument::fromJson(storedBytes(row->value(0)).value_or(QByteArray())).object().value(QStringLiteral("signature"));
    return signature.isString() ? QByteArray::fromBase64(signature.toString().toLatin1()) : QByteArray();
}

/// A store the keyring does not record yet and that holds no limits needs no seal.
bool mayGoUnsealed(Database &database)
{
    return database.fetchScalar<bool>(QStringLiteral(
        "SELECT NOT ledgerRecorded() AND NOT EXISTS(SELECT 1 FROM settings) AND NOT EXISTS(SELECT 1 FROM usage)"));
}

void storeSeal(const QByteArray &data, Database &database)
{
    database.execute(createSealTable);
    database.execute(QStringLiteral("INSERT OR REPLACE INTO limitsSeal VALUES (1,?)"), {data});
}

} // namespace

QString damageSentence()
{
    return QStringLiteral("AI 使用限制记录校验失败，请家长重新保存 AI 设置。");
}

void migrate(Database &database)
{
    // Created with or without a key, so the schema is the same either way.
    database.execute(createSealTable);
    if (!signs(database))
        return;
    if (database.fetchScalar<bool>(QStringLiteral("SELECT ledgerRecorded()")))
        storeSeal(QByteArrayLiteral("{\"broken\":true}"), database);
    else
        seal(database);
}

bool isIntact(Database &database)
{
    if (!signs(database))
        return true; // no key: nothing is sealed
    const std::optional<QByteArray> stored = storedSignature(database);
    if (!stored)
        return mayGoUnsealed(database);
    return Crypto::constantTimeEquals(signatureOfState(database), *stored);
}

void requireIntact(Database &database)
{
    if (!isIntact(database))
        throw PairingFailure(damageSentence());
}

// Vouches for whatever the rows hold now, without looking at the old seal. A caller that is not
// the parents' save must check `isIntact` first, in the same transaction.
void seal(Database &database)
{
    if (!signs(database))
        return;
    const QJsonObject object{{QStringLiteral("signature"), QString::fromLatin1(signatureOfState(database).toBase64())}};
    storeSeal(QJsonDocument(object).toJson(QJsonDocument::Compact), database);
}

void change(Database &database, const std::function<void()> &write)
{
    // Asked before the write, since the old seal cannot match the changed rows. When it is false
    // the write still happens and the old seal stays, so the damage remains visible.
    const bool wasIntact = isIntact(database);
    write();
    if (wasIntact)
        seal(database);
}

} // namespace kivora::AILimitsSeal
