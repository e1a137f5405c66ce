#include "KivoraCore/Wallet/LedgerCheckpoint.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/WalletSchema.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kivora::LedgerCheckpoint {

namespace {

struct StoredCheckpoint {
    qint64 rowid = 0;
    LedgerSeal::Digest digest;
    QByteArray signature;
};

/// What the signature covers: the owner (length first), the last row and the digest. Its
/// text starts with what no row's JSON data and no other code's input starts with; earlier
/// checkpoints, which also covered a hash of the rows' content, were signed under another
/// prefix and read as none.
QByteArray checkpointForm(qint64 rowid, const LedgerSeal::Digest &digest, const std::optional<QString> &owner)
{
    QByteArray form = QByteArrayLiteral("rewardEvent.prefix:");
    if (owner) {
        const QByteArray name = owner->toUtf8();
        form = QByteArrayLiteral("rewardEvent.prefix@") + QByteArray::number(name.size()) + ':' + name + ':';
    }
    return form + QByteArray::number(rowid) + ':' + QByteArray::number(digest.count) + ':' + digest.codes;
}

std::optional<StoredCheckpoint> parsedCheckpoint(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QJsonValue rowid = object.value(QStringLiteral("rowid"));
    const QJsonValue count = object.value(QStringLiteral("count"));
    const QJsonValue codes = object.value(QStringLiteral("digest"));
    const QJsonValue signature = object.value(QStringLiteral("signature"));
    if (!rowid.isString() || !count.isDouble() || !codes.isString() || !signature.isString())
        return std::nullopt;
    bool isNumber = false;
    StoredCheckpoint checkpoint{rowid.toString().toLongLong(&isNumber),
                                {count.toInteger(), QByteArray::fromBase64(codes.toString().toLatin1())},
                                QByteArray::fromBase64(signature.toString().toLatin1())};
    if (!isNumber || checkpoint.digest.count <= 0 || checkpoint.digest.codes.size() != LedgerSeal::Digest().codes.size())
        return std::nullopt;
    return checkpoint;
}

/// The stored checkpoint when its signature holds for this ledger's owner and key.
std::optional<StoredCheckpoint> verifiedCheckpoint(Database &database)
{
    std::optional<QByteArray> json;
    try {
        json = RewardState::readData(stateKey, database);
    } catch (const DecodingError &) {
        return std::nullopt; // a value of the wrong kind vouches for nothing
    }
    const std::optional<StoredCheckpoint> checkpoint = json ? parsedCheckpoint(*json) : std::nullopt;
    if (!checkpoint)
        return std::nullopt;
    const std::optional<QString> owner = WalletSchema::ledgerOwner(database);
    const QByteArray expected = database.fetchScalar<QByteArray>(
        QStringLiteral("SELECT walletSignature(?)"), {checkpointForm(checkpoint->rowid, checkpoint->digest, owner)});
    if (expected.isEmpty() || !Crypto::constantTimeEquals(expected, checkpoint->signature))
        return std::nullopt;
    return checkpoint;
}

} // namespace

void Scan::store(const LedgerSeal::Digest &wholeDigest, Database &database)
{
    if (!m_last || m_last == m_start)
        return;
    const std::optional<QString> owner = WalletSchema::ledgerOwner(database);
    const QByteArray signature = database.fetchScalar<QByteArray>(QStringLiteral("SELECT walletSignature(?)"),
                                                                  {checkpointForm(*m_last, wholeDigest, owner)});
    if (signature.isEmpty())
        return; // no ledger key: nothing is vouched for
    // The last row as text: a JSON number would not keep every 64-bit rowid.
    const QJsonObject object{{QStringLiteral("rowid"), QString::number(*m_last)},
                             {QStringLiteral("count"), wholeDigest.count},
                             {QStringLiteral("digest"), QString::fromLatin1(wholeDigest.codes.toBase64())},
                             {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
    RewardState::writeData(QJsonDocument(object).toJson(QJsonDocument::Compact), stateKey, database);
}

Scan resume(Database &database)
{
    const std::optional<StoredCheckpoint> checkpoint = verifiedCheckpoint(database);
    if (!checkpoint)
        return {};
    // A ledger cut back below its checkpoint is plain at once; any other change among the
    // trusted rows is found by the check of every row after the opening.
    if (!database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM rewardEvent WHERE rowid=?)"),
                                    {checkpoint->rowid}))
        return {};
    Scan scan;
    scan.m_start = checkpoint->rowid;
    scan.m_last = checkpoint->rowid;
    scan.m_digest = checkpoint->digest;
    return scan;
}

} // namespace kivora::LedgerCheckpoint
