/*
 * Signs records kept outside the ledger and checks them later. Sealing and checking build the same
 * form, the start from formStart followed by the record's bytes, and have the connection's
 * walletSignature sign it; one stores the result and the other compares it with the stored row. A
 * change to the form therefore makes every seal already stored fail its check.
 */
#include "KivoraCore/Wallet/RecordSeal.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Wallet/WalletSchema.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <optional>

namespace kivora::RecordSeal {

namespace {

QByteArray recordSealForm(QLatin1String store, const QString &id, const QByteArray &bytes, Database &database)
{
    return formStart(store, id, database) + bytes;
}

/// Empty without a ledger key.
QByteArray recordSignature(QLatin1String store, const QString &id, const QByteArray &bytes, Database &database)
{
    return database.fetchScalar<QByteArray>(QStringLiteral("SELECT walletSignature(?)"),
                                            {recordSealForm(store, id, bytes, database)});
}

} // namespace

void seal(QLatin1String store, const QString &id, const QByteArray &bytes, Database &database)
{
    const QByteArray signature = recordSignature(store, id, bytes, database);
    // Without a key the table is left alone, and a seal stored earlier stays as it is.
    if (signature.isEmpty())
        return;
    writeSignature(store, id, signature, database);
}

QByteArray formStart(QLatin1String store, const QString &id, Database &database)
{
    // Store, owner and id, each with its length first, so that no two records give the same
    // form; the prefix is one no ledger row's JSON starts with.
    const auto field = [](const QByteArray &value) { return QByteArray::number(value.size()) + ':' + value; };
    const std::optional<QString> owner = WalletSchema::ledgerOwner(database);
    // For store boardRoom, owner "ab" and id "7" this gives "record.9:boardRoom@2:ab1:7", and
    // without an owner "record.9:boardRoom-1:7". The lengths count UTF-8 bytes, not characters.
    // The marks @ and - keep an empty owner apart from none.
    return QByteArrayLiteral("record.") + field(QByteArray(store.data(), store.size()))
        + (owner ? '@' + field(owner->toUtf8()) : QByteArrayLiteral("-")) + field(id.toUtf8());
}

void writeSignature(QLatin1String store, const QString &id, const QByteArray &signature, Database &database)
{
    // The primary key (store, id) makes this replace an earlier seal; the values follow the column
    // order in createTable.
    database.execute(QStringLiteral("INSERT OR REPLACE INTO recordSeal VALUES (?,?,?)"), {QString(store), id, signature});
}

bool vouchesFor(QLatin1String store, const QString &id, const QByteArray &bytes, Database &database)
{
    const QByteArray signature = recordSignature(store, id, bytes, database);
    if (signature.isEmpty())
        return true; // no ledger key: nothing is sealed
    const std::optional<Row> stored = database.fetchOne(
        QStringLiteral("SELECT signature FROM recordSeal WHERE store=? AND id=?"), {QString(store), id});
    // A missing row fails, and a NULL signature is read as empty, which cannot equal the non-empty
    // one computed above.
    return stored && Crypto::constantTimeEquals(signature, stored->get<std::optional<QByteArray>>(0).value_or(QByteArray()));
}

void forget(QLatin1String store, const QString &id, Database &database)
{
    database.execute(QStringLiteral("DELETE FROM recordSeal WHERE store=? AND id=?"), {QString(store), id});
}

void setAside(QLatin1String store, const QString &id, const SqlValue &original, Date now, Database &database)
{
    // The original is bound as the SqlValue it was read as, so a damaged record need not be parsed
    // to be kept.
    database.execute(QStringLiteral("INSERT INTO walletQuarantine VALUES (?,?,NULL,?)"),
                     {QString(store) + u':' + id, original, now});
    forget(store, id, database);
}

void createTable(Database &database)
{
    database.execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS recordSeal (store TEXT NOT NULL, id TEXT NOT NULL, signature BLOB NOT NULL, PRIMARY KEY(store,id))"));
}

bool sealsAsFound(Database &database)
{
    // Signs a fixed text only to learn whether there is a key: an empty result means none.
    return !WalletSchema::ledgerRecorded(database)
        && !database.fetchScalar<QByteArray>(QStringLiteral("SELECT walletSignature('record.')")).isEmpty();
}

} // namespace kivora::RecordSeal
