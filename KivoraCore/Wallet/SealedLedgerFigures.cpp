#include "KivoraCore/Wallet/SealedLedgerFigures.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Wallet/LedgerSigner.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Wallet/WalletSchema.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Crypto/HmacSha256Signer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kivora::SealedLedgerFigures {

namespace {

struct StoredFigures {
    LedgerFigures figures;
    LedgerSeal::Digest digest;
    QByteArray signature;
};

/// What the signature covers: the owner (length first), the digest and the three figures.
/// Its text starts with what no row's JSON data and no other signed form starts with.
QByteArray figuresForm(const LedgerFigures &figures, const LedgerSeal::Digest &digest,
                      const std::optional<QString> &owner)
{
    QByteArray form = QByteArrayLiteral("rewardEvent.figures:");
    if (owner) {
        const QByteArray name = owner->toUtf8();
        form = QByteArrayLiteral("rewardEvent.figures@") + QByteArray::number(name.size()) + ':' + name + ':';
    }
    return form + QByteArray::number(digest.count) + ':' + digest.codes + ':' + QByteArray::number(figures.balance)
        + ':' + QByteArray::number(figures.seconds) + ':' + QByteArray::number(figures.redeemedSeconds);
}

/// Signed as walletSignature signs a blob, without a statement (every append signs the
/// figures); empty without a ledger key.
QByteArray figuresSignature(const QByteArray &form, Database &database)
{
    Crypto::HmacSha256Signer *signer = database.attached<LedgerSigner>().signer.get();
    return signer ? signer->sign(form) : QByteArray();
}

/// A 64-bit figure kept as text: a JSON number would not keep every one.
std::optional<qint64> figureOf(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    bool isNumber = false;
    const qint64 figure = value.toString().toLongLong(&isNumber);
    if (!value.isString() || !isNumber)
        return std::nullopt;
    return figure;
}

std::optional<StoredFigures> parsedFigures(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const std::optional<qint64> balance = figureOf(object, QStringLiteral("balance"));
    const std::optional<qint64> seconds = figureOf(object, QStringLiteral("seconds"));
    const std::optional<qint64> redeemed = figureOf(object, QStringLiteral("redeemedSeconds"));
    const QJsonValue count = object.value(QStringLiteral("count"));
    const QJsonValue codes = object.value(QStringLiteral("digest"));
    const QJsonValue signature = object.value(QStringLiteral("signature"));
    if (!balance || !seconds || !redeemed || !count.isDouble() || !codes.isString() || !signature.isString())
        return std::nullopt;
    StoredFigures stored{{*balance, *seconds, *redeemed},
                         {count.toInteger(), QByteArray::fromBase64(codes.toString().toLatin1())},
                         QByteArray::fromBase64(signature.toString().toLatin1())};
    if (stored.digest.count < 0 || stored.digest.codes.size() != LedgerSeal::Digest().codes.size())
        return std::nullopt;
    return stored;
}

/// The figures this connection sealed last, in a transaction that committed, with their
/// stored bytes: the same bytes, whoever left them there, need no parsing or check again.
struct LastSealedFigures {
    QByteArray stored;
    Counted counted;
};

/// The stored figures when their signature holds for this ledger's owner, whatever the seal.
std::optional<Counted> signedFigures(Database &database)
{
    if (!WalletSchema::read(database).hasFiguresTable)
        return std::nullopt;
    const std::optional<Row> row = database.fetchOne(QStringLiteral("SELECT data FROM ledgerFigures WHERE id=1"));
    const std::optional<QByteArray> json = row ? storedBytes(row->value(0)) : std::nullopt;
    if (!json)
        return std::nullopt;
    const LastSealedFigures &last = database.attached<LastSealedFigures>();
    if (!last.stored.isEmpty() && *json == last.stored)
        return last.counted;
    const std::optional<StoredFigures> stored = parsedFigures(*json);
    if (!stored)
        return std::nullopt;
    const QByteArray expected =
        figuresSignature(figuresForm(stored->figures, stored->digest, WalletSchema::ledgerOwner(database)), database);
    if (expected.isEmpty() || !Crypto::constantTimeEquals(expected, stored->signature))
        return std::nullopt;
    return Counted{stored->figures, stored->digest};
}

} // namespace

std::optional<Counted> read(Database &database)
{
    const std::optional<Counted> counted = signedFigures(database);
    if (!counted || !LedgerSeal::vouchesFor(counted->digest, database))
        return std::nullopt;
    return counted;
}

std::optional<Counted> readBeforeAppend(Database &database)
{
    const std::optional<Counted> counted = signedFigures(database);
    if (!counted || LedgerSeal::storedDigest(database) != counted->digest)
        return std::nullopt;
    return counted;
}

void sealAsCounted(const LedgerFigures &figures, const LedgerSeal::Digest &digest, Database &database)
{
    if (!WalletSchema::read(database).hasFiguresTable)
        return;
    const QByteArray signature =
        figuresSignature(figuresForm(figures, digest, WalletSchema::ledgerOwner(database)), database);
    if (signature.isEmpty()) {
        forget(database); // no ledger key: nothing is vouched for
        return;
    }
    const QJsonObject object{{QStringLiteral("balance"), QString::number(figures.balance)},
                             {QStringLiteral("seconds"), QString::number(figures.seconds)},
                             {QStringLiteral("redeemedSeconds"), QString::number(figures.redeemedSeconds)},
                             {QStringLiteral("count"), digest.count},
                             {QStringLiteral("digest"), QString::fromLatin1(digest.codes.toBase64())},
                             {QStringLiteral("signature"), QString::fromLatin1(signature.toBase64())}};
    const QByteArray stored = QJsonDocument(object).toJson(QJsonDocument::Compact);
    database.execute(QStringLiteral("INSERT OR REPLACE INTO ledgerFigures VALUES (1,?)"), {stored});
    LastSealedFigures &last = database.attached<LastSealedFigures>();
    database.afterCommit([&last, stored, counted = Counted{figures, digest}] { last = {stored, counted}; });
}

void appended(const std::optional<Counted> &before, const WalletEvent &event, Database &database)
{
    // The seal the figures were read under vouched for the rows before the append; it must
    // now hold exactly one id more, or the figures would no longer follow it.
    const std::optional<LedgerSeal::Digest> sealed = LedgerSeal::storedDigest(database);
    if (!before || !sealed || sealed->count != before->digest.count + 1 || *sealed == before->digest) {
        forget(database);
        return;
    }
    LedgerFigures next = before->figures;
    next.count(event);
    sealAsCounted(next, *sealed, database);
}

void forget(Database &database)
{
    if (WalletSchema::read(database).hasFiguresTable)
        database.execute(QStringLiteral("DELETE FROM ledgerFigures"));
}

} // namespace kivora::SealedLedgerFigures
