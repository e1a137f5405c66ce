#include "KivoraCore/Wallet/LedgerSeal.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Wallet/LedgerSigner.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/SealedLedgerFigures.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"
#include "KivoraCore/Wallet/WalletSchema.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Crypto/HmacSha256Signer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <functional>
#include <optional>
#include <tuple>

namespace kivora::LedgerSeal {

namespace {

const std::string stateTable = "rewardState";
const QByteArray brokenSeal = QByteArrayLiteral("{\"broken\":true}");
const std::string migrationsTable = "kivora_migrations";

const QString contextQuery = QStringLiteral(
    "SELECT EXISTS(SELECT 1 FROM kivora_migrations WHERE name=?),\n"
    "       walletSignature('rewardEvent.id:'||?),\n"
    "       (SELECT data FROM rewardState WHERE key=?),\n"
    "       EXISTS(SELECT 1 FROM rewardEvent WHERE id IS NOT ?),\n"
    "       ledgerOwner(), ledgerRecorded()");

/// The ledger a connection holds: its owner (none without a binding) and whether the
/// keyring records it as signed.
struct Ledger {
    std::optional<QString> owner;
    bool recorded = false;
};

/// What an update of the seal starts from.
struct Context {
    bool applies = false;
    QByteArray idCode;
    std::optional<QByteArray> stored;
    bool othersInLedger = false;
    Ledger ledger;
};

struct StoredSeal {
    Digest digest;
    QByteArray signature;
    /// The owner the seal was signed for; none on a seal made before seals were bound.
    std::optional<QString> owner;
};

/// What the seal's signature covers: the digest and, on a bound seal, its owner (length
/// first, so no owner and count can be read as another).
QByteArray signedForm(const Digest &digest, const std::optional<QString> &owner)
{
    QByteArray form = QByteArrayLiteral("rewardEvent.seal:");
    if (owner) {
        const QByteArray name = owner->toUtf8();
        form = QByteArrayLiteral("rewardEvent.seal@") + QByteArray::number(name.size()) + ':' + name + ':';
    }
    return form + QByteArray::number(digest.count) + ':' + digest.codes;
}

/// The stored seal's bytes; a value of the wrong kind gives bytes that do not parse.
std::optional<QByteArray> sealBytes(const SqlValue &value)
{
    if (value.isNull())
        return std::nullopt;
    return storedBytes(value).value_or(QByteArray());
}

Ledger ledgerOf(const Row &row, int ownerColumn)
{
    return {row.get<std::optional<QString>>(ownerColumn), row.boolean(ownerColumn + 1)};
}

Context context(const SqlValue &id, Database &database)
{
    const Row row = *database.fetchOne(contextQuery, {QString(WalletSchema::ledgerSealMigration), id, QString(stateKey), id});
    const QByteArray idCode = row.get<std::optional<QByteArray>>(1).value_or(QByteArray());
    return {row.boolean(0) && !idCode.isEmpty(), idCode, sealBytes(row.value(2)), row.boolean(3), ledgerOf(row, 4)};
}

std::optional<StoredSeal> parsed(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QJsonValue count = object.value(QStringLiteral("count"));
    const QJsonValue codes = object.value(QStringLiteral("digest"));
    const QJsonValue signature = object.value(QStringLiteral("signature"));
    const QJsonValue owner = object.value(QStringLiteral("ledger"));
    if (!count.isDouble() || !codes.isString() || !signature.isString() || !(owner.isUndefined() || owner.isString()))
        return std::nullopt;
    StoredSeal seal{{count.toInteger(), QByteArray::fromBase64(codes.toString().toLatin1())},
                    QByteArray::fromBase64(signature.toString().toLatin1()),
                    owner.isString() ? std::optional<QString>(owner.toString()) : std::nullopt};
    if (seal.digest.count < 0 || seal.digest.codes.size() != Digest().codes.size())
        return std::nullopt;
    return seal;
}

/// A bound seal counts only for its own ledger; an unbound one only until the keyring
/// records the ledger (its first opening since seals were bound, which binds it).
bool belongsTo(const StoredSeal &seal, const Ledger &ledger)
{
    return seal.owner ? seal.owner == ledger.owner : !ledger.recorded;
}

/// The two signatures in one statement: of what was stored and of what is to be stored.
std::pair<QByteArray, QByteArray> signaturesOf(const QByteArray &first, const QByteArray &second, Database &database)
{
    const Row row = *database.fetchOne(QStringLiteral("SELECT walletSignature(?), walletSignature(?)"), {first, second});
    return {row.blob(0), row.blob(1)};
}

/// Empty without a ledger key. Signed as walletSignature signs a blob, without a statement
/// (every award signs two).
QByteArray signatureOf(const QByteArray &form, Database &database)
{
    Crypto::HmacSha256Signer *signer = database.attached<LedgerSigner>().signer.get();
    return signer ? signer->sign(form) : QByteArray();
}

/// Gives the stored value.
QByteArray store(const Digest &digest, const QByteArray &signature, const std::optional<QString> &owner,
                 Database &database)
{
    const QByteArray json = sealText(digest, signature, owner);
    RewardState::writeData(json, stateKey, database);
    return json;
}

/// What tells whether the seal's row and the migrations' records are as this connection
/// left them: the commits of other connections (a child's sqlite3 included) and this
/// connection's own changes of either table, counted after its last store of the seal.
using SealStamp = std::array<qint64, 3>;

/// The stamp with `version` read in this transaction (no commit of this connection's own
/// changes it).
SealStamp sealStamp(qint64 version, Database &database)
{
    return {version, database.tableChanges(stateTable), database.tableChanges(migrationsTable)};
}

/// The seal this connection stored last, in a transaction that committed, with what it
/// reads as. Its signature was made with the connection's own key over what it holds, so
/// the same stored bytes, whoever left them there, need neither parsing nor checking again;
/// while the stamp it was stored under holds, they need not even be read.
struct LastStoredSeal {
    QByteArray stored;
    StoredSeal seal;
    std::optional<SealStamp> stamp;
};

/// Stores the seal over `next` and keeps it as the connection's last once the transaction
/// commits, with the stamp that follows its own write.
void storeAndRemember(const Digest &next, const QByteArray &signature, const std::optional<QString> &owner,
                      qint64 version, Database &database)
{
    const QByteArray stored = store(next, signature, owner, database);
    LastStoredSeal &last = database.attached<LastStoredSeal>();
    database.afterCommit([&last, stored, seal = StoredSeal{next, signature, owner}, stamp = sealStamp(version, database)] {
        last = {stored, seal, stamp};
    });
}

/// Adds `id` to the seal this connection stored last, when nothing but this connection's
/// own stores of it changed the seal's row or the migrations since: neither is read again.
/// False when that cannot be told, and the update goes by what is stored.
bool addedToLastStored(const QString &id, Database &database)
{
    const LastStoredSeal &last = database.attached<LastStoredSeal>();
    if (!last.stamp)
        return false;
    const qint64 version = database.dataVersion();
    if (*last.stamp != sealStamp(version, database))
        return false;
    const QByteArray idCode = signatureOf(QByteArrayLiteral("rewardEvent.id:") + id.toUtf8(), database);
    if (idCode.isEmpty())
        return false;
    Digest next = last.seal.digest;
    next.fold(idCode, 1);
    storeAndRemember(next, signatureOf(signedForm(next, last.seal.owner), database), last.seal.owner, version,
                     database);
    return true;
}

/// The seal an update starts from: the stored one, or an empty one when the first row of
/// a ledger without a seal is added (never on a ledger the keyring records: its seal was
/// removed); nothing when there is no seal to go on.
std::optional<StoredSeal> startingSeal(const Context &context, qint64 countChange)
{
    if (context.stored)
        return parsed(*context.stored);
    if (countChange > 0 && !context.othersInLedger && !context.ledger.recorded)
        return StoredSeal{{}, {}, context.ledger.owner};
    return std::nullopt;
}

/// Folds one id into the seal; false when the seal could not be trusted and was left alone.
bool update(const SqlValue &id, qint64 countChange, Database &database)
{
    const Context start = context(id, database);
    if (!start.applies)
        return true;
    // Every award updates the seal: the one this connection stored last is taken as it is.
    LastStoredSeal &last = database.attached<LastStoredSeal>();
    const bool storedHere = start.stored && !last.stored.isEmpty() && *start.stored == last.stored;
    const std::optional<StoredSeal> seal = storedHere ? last.seal : startingSeal(start, countChange);
    if (!seal || !belongsTo(*seal, start.ledger))
        return false;
    Digest next = seal->digest;
    next.fold(start.idCode, countChange);
    QByteArray signature;
    if (storedHere) {
        signature = signatureOf(signedForm(next, start.ledger.owner), database);
    } else {
        QByteArray storedSignature;
        std::tie(storedSignature, signature) =
            signaturesOf(signedForm(seal->digest, seal->owner), signedForm(next, start.ledger.owner), database);
        if (start.stored && !Crypto::constantTimeEquals(storedSignature, seal->signature))
            return false;
    }
    storeAndRemember(next, signature, start.ledger.owner, database.dataVersion(), database);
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

/// Whether the stored seal is signed for this ledger's owner (an unbound seal only while the
/// keyring does not record the ledger) and `matches` the digest it holds; without a seal,
/// whether the ledger is empty (`count` rows) and unrecorded. Every digest passes without a
/// ledger key.
bool storedSealMatches(Database &database, const std::function<bool(const Digest &sealed)> &matches, qint64 count)
{
    const Row row = *database.fetchOne(
        QStringLiteral("SELECT (SELECT data FROM rewardState WHERE key=?), ledgerOwner(), ledgerRecorded(),\n"
                       "       length(walletSignature('rewardEvent.seal'))"),
        {QString(stateKey)});
    if (row.get<qint64>(3) == 0)
        return true; // no ledger key: nothing is sealed
    const Ledger ledger = ledgerOf(row, 1);
    const std::optional<QByteArray> stored = sealBytes(row.value(0));
    if (!stored)
        return count == 0 && !ledger.recorded;
    const std::optional<StoredSeal> seal = parsed(*stored);
    if (!seal || !belongsTo(*seal, ledger) || !matches(seal->digest))
        return false;
    return Crypto::constantTimeEquals(signatureOf(signedForm(seal->digest, seal->owner), database), seal->signature);
}

} // namespace

QByteArray sealText(const Digest &digest, const QByteArray &signature, const std::optional<QString> &owner)
{
    // Written member by member (every award stores the seal), in the order and form of a
    // compact QJsonDocument: keys sorted, Base64 needs no escaping, the owner as a JSON string.
    QByteArray text;
    text.reserve(128 + (owner ? 3 * owner->size() : 0));
    text.append("{\"count\":").append(QByteArray::number(digest.count));
    text.append(",\"digest\":\"").append(digest.codes.toBase64()).append('"');
    if (owner)
        text.append(",\"ledger\":").append(Json::serialize(*owner, {.withoutEscapingSlashes = true}));
    text.append(",\"signature\":\"").append(signature.toBase64()).append("\"}");
    return text;
}

void Digest::fold(QByteArrayView code, qint64 countChange)
{
    count += countChange;
    char *folded = codes.data();
    for (qsizetype index = 0; index < codes.size() && index < code.size(); ++index)
        folded[index] = char(folded[index] ^ code[index]);
}

void added(const QString &id, bool movesTickets, Database &database)
{
    // Every award adds a row: most find the seal as this connection stored it.
    if (addedToLastStored(id, database))
        return;
    if (!update(id, 1, database) && movesTickets)
        throw WalletIntegrityFailure();
}

void removed(const SqlValue &id, Database &database)
{
    // An id taken out may come back with other data (a repair): the figures would then
    // seem to follow the seal again.
    SealedLedgerFigures::forget(database);
    update(id, -1, database);
}

std::optional<Digest> storedDigest(Database &database)
{
    const std::optional<Row> row =
        database.fetchOne(QStringLiteral("SELECT data FROM rewardState WHERE key=?"), {QString(stateKey)});
    const std::optional<QByteArray> stored = row ? sealBytes(row->value(0)) : std::nullopt;
    const std::optional<StoredSeal> seal = stored ? parsed(*stored) : std::nullopt;
    if (!seal)
        return std::nullopt;
    return seal->digest;
}

bool vouchesFor(const Digest &digest, Database &database)
{
    return storedSealMatches(database, [&digest](const Digest &sealed) { return sealed == digest; }, digest.count);
}

bool isIntact(Database &database)
{
    return !sealRecorded(database) || vouchesFor(ledgerDigest(database), database);
}

bool countsRows(Database &database)
{
    if (!sealRecorded(database))
        return true;
    const qint64 rows = database.fetchScalar<qint64>(QStringLiteral("SELECT count(*) FROM rewardEvent"));
    return storedSealMatches(database, [rows](const Digest &sealed) { return sealed.count == rows; }, rows);
}

void reseal(Database &database)
{
    if (sealRecorded(database))
        sealAsFound(database);
}

void bindToOwner(Database &database)
{
    if (sealRecorded(database) && isIntact(database))
        sealAsFound(database);
}

void migrate(Database &database)
{
    if (WalletSchema::ledgerRecorded(database))
        markBroken(database);
    else
        sealAsFound(database);
}

void sealAsFound(Database &database)
{
    // The rows may have changed in place under the same ids (a repair).
    SealedLedgerFigures::forget(database);
    const Digest digest = ledgerDigest(database);
    const std::optional<QString> owner = WalletSchema::ledgerOwner(database);
    const QByteArray signature = signatureOf(signedForm(digest, owner), database);
    if (!signature.isEmpty())
        store(digest, signature, owner, database);
}

void markBroken(Database &database)
{
    SealedLedgerFigures::forget(database);
    RewardState::writeData(brokenSeal, stateKey, database);
}

bool isMarkedBroken(Database &database)
{
    return RewardState::readData(stateKey, database) == brokenSeal;
}

} // namespace kivora::LedgerSeal
