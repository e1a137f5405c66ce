#include "KivoraCore/Wallet/LedgerSeal.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletSchema.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace kivora::LedgerSeal {

namespace {

const QString contextQuery = QStringLiteral(
    "SELECT EXISTS(SELECT 1 FROM kivora_migrations WHERE name=?),\n"
    "       walletSignature('rewardEvent.id:'||?),\n"
    "       (SELECT data FROM rewardState WHERE key=?),\n"
    "       EXISTS(SELECT 1 FROM rewardEvent WHERE id IS NOT ?)");

/// What an update of the seal starts from.
struct Context {
    bool applies = false;
    QByteArray idCode;
    std::optional<QByteArray> stored;
    bool othersInLedger = false;
};

QByteArray signedForm(const Digest &digest)
{
    return QByteArrayLiteral("rewardEvent.seal:") + QByteArray::number(digest.count) + ':' + digest.codes;
}

/// The stored seal's bytes; a value of the wrong kind gives bytes that do not parse.
std::optional<QByteArray> sealBytes(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return storedBytes(value).value_or(QByteArray());
}

Context context(const SqlValue &id, Database &database)
{
    const Row row = *database.fetchOne(contextQuery, {QString(WalletSchema::ledgerSealMigration), id, QString(stateKey), id});
    const QByteArray idCode = row.get<std::optional<QByteArray>>(1).value_or(QByteArray());
    return {row.boolean(0) && !idCode.isEmpty(), idCode, sealBytes(row.value(2)), row.boolean(3)};
}

struct StoredSeal {
    Digest digest;
    QByteArray signature;
};

std::optional<StoredSeal> parsed(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QJsonValue count = object.value(QStringLiteral("count"));
    const QJsonValue codes = object.value(QStringLiteral("digest"));
    const QJsonValue signature = object.value(QStringLiteral("signature"));
    if (!count.isDouble() || !codes.isString() || !signature.isString())
        return std::nullopt;
    StoredSeal seal{{count.toInteger(), QByteArray::fromBase64(codes.toString().toLatin1())},
                    QByteArray::fromBase64(signature.toString().toLatin1())};
    if (seal.digest.count < 0 || seal.digest.codes.size() != Digest().codes.size())
        return std::nullopt;
    return seal;
}

/// The two signatures in one statement: of what was stored and of what is to be stored.
std::pair<QByteArray, QByteArray> signaturesOf(const Digest &first, const Digest &second, Database &database)
{
    const Row row = *database.fetchOne(QStringLiteral("SELECT walletSignature(?), walletSignature(?)"),
                                       {signedForm(first), signedForm(second)});
    return {row.blob(0), row.blob(1)};
}

/// Empty without a ledger key.
QByteArray signatureOf(const Digest &digest, Database &database)
{
    return database.fetchScalar<QByteArray>(QStringLiteral("SELECT walletSignature(?)"), {signedForm(digest)});
}

void store(const Digest &digest, const QByteArray &signature, Database &database)
{
    const QJsonObject object{{QStringLiteral("count"), digest.count},
                             {QStringLiteral("digest"), QString::fromLatin1(digest.codes.toBase64())},
                             {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
    RewardState::writeData(QJsonDocument(object).toJson(QJsonDocument::Compact), stateKey, database);
}

/// The seal an update starts from: the stored one, or an empty one when the first row of
/// a ledger without a seal is added; nothing when there is no seal to go on.
std::optional<StoredSeal> startingSeal(const Context &context, qint64 countChange)
{
    if (context.stored)
        return parsed(*context.stored);
    if (countChange > 0 && !context.othersInLedger)
        return StoredSeal{};
    return std::nullopt;
}

/// Folds one id into the seal; false when the seal could not be trusted and was left alone.
bool update(const SqlValue &id, qint64 countChange, Database &database)
{
    const Context start = context(id, database);
    if (!start.applies)
        return true;
    const std::optional<StoredSeal> seal = startingSeal(start, countChange);
    if (!seal)
        return false;
    Digest next = seal->digest;
    next.fold(start.idCode, countChange);
    const auto [storedSignature, signature] = signaturesOf(seal->digest, next, database);
    if (start.stored && !Crypto::constantTimeEquals(storedSignature, seal->signature))
        return false;
    store(next, signature, database);
    return true;
}

Digest ledgerDigest(Database &database)
{
    Digest digest;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT ") + idCodeColumn + QStringLiteral(" FROM rewardEvent")))
        digest.fold(row.get<std::optional<QByteArray>>(0).value_or(QByteArray()), 1);
    return digest;
}

bool sealRecorded(Database &database)
{
    return database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM kivora_migrations WHERE name=?)"),
                                      {QString(WalletSchema::ledgerSealMigration)});
}

} // namespace

void Digest::fold(QByteArrayView code, qint64 countChange)
{
    count += countChange;
    char *folded = codes.data();
    for (qsizetype index = 0; index < codes.size() && index < code.size(); ++index)
        folded[index] = char(folded[index] ^ code[index]);
}

void added(const QString &id, bool movesTickets, Database &database)
{
    if (!update(id, 1, database) && movesTickets)
        throw WalletIntegrityFailure();
}

void removed(const SqlValue &id, Database &database)
{
    update(id, -1, database);
}

bool vouchesFor(const Digest &digest, Database &database)
{
    const std::optional<QByteArray> stored = sealBytes(
        database.fetchOne(QStringLiteral("SELECT (SELECT data FROM rewardState WHERE key=?)"), {QString(stateKey)})->value(0));
    const std::optional<StoredSeal> seal = stored ? parsed(*stored) : std::nullopt;
    const QByteArray signature = signatureOf(digest, database);
    if (signature.isEmpty())
        return true;
    if (!stored)
        return digest.count == 0;
    return seal && seal->digest == digest && Crypto::constantTimeEquals(signature, seal->signature);
}

bool isIntact(Database &database)
{
    return !sealRecorded(database) || vouchesFor(ledgerDigest(database), database);
}

void reseal(Database &database)
{
    if (sealRecorded(database))
        migrate(database);
}

void migrate(Database &database)
{
    const Digest digest = ledgerDigest(database);
    const QByteArray signature = signatureOf(digest, database);
    if (!signature.isEmpty())
        store(digest, signature, database);
}

} // namespace kivora::LedgerSeal
