#include "KivoraCore/Wallet/WalletLedgerRows.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Wallet/WalletLedger.h"

namespace kivora::WalletLedger::Rows {

using Kind = WalletEvent::Kind;

QByteArray encoded(const WalletEvent &event)
{
    return Json::serialize(event.toJson());
}

std::optional<QByteArray> signedBytes(const SqlValue &value)
{
    switch (value.type()) {
    case SqlValue::Type::Blob:
        return value.toBlob();
    case SqlValue::Type::Text:
        return value.toText().toUtf8();
    default:
        return std::nullopt;
    }
}

std::optional<WalletEvent> decodedEvent(const QByteArray &data)
{
    try {
        return WalletEvent::fromJson(Json::parse(data));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

std::optional<WalletEvent> intactEvent(const Row &row)
{
    if (!row.get<std::optional<bool>>("verified").value_or(false))
        return std::nullopt;
    const std::optional<QByteArray> data = signedBytes(row.value("data"));
    std::optional<WalletEvent> event = data ? decodedEvent(*data) : std::nullopt;
    if (!event || row.value("id") != SqlValue(event->id) || row.value("day") != SqlValue(event->day))
        return std::nullopt;
    return event;
}

bool hasSignatureColumn(Database &database)
{
    return database.fetchScalar<bool>(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM pragma_table_info('rewardEvent') WHERE name='signature')"));
}

bool familyRequired(Database &database, bool whenUnknown)
{
    return database.fetchScalar<std::optional<bool>>(QStringLiteral("SELECT familyRequired()")).value_or(whenUnknown);
}

bool ledgerHolds(const QString &id, Database &database)
{
    return database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM rewardEvent WHERE id=?)"), {id});
}

WalletEvent securityEvent(const QString &id, const QString &note, Date date, Database &database)
{
    const AppliedRewards applied = appliedRewards(database);
    return {id, Kind::security, date, applied.rules.familyDay(date), 0, 0, note, applied.generation, std::nullopt};
}

void quarantine(const Row &row, Date now, Database &database)
{
    database.execute(QStringLiteral("INSERT INTO walletQuarantine VALUES (?,?,?,?)"),
                     {row.value("id"), row.value("data"), row.value("signature"), now});
}

void removeFromLedger(const SqlValue &id, Database &database)
{
    database.execute(QStringLiteral("DELETE FROM rewardEvent WHERE id=?"), {id});
    database.execute(QStringLiteral("DELETE FROM rewardOutbox WHERE id=?"), {id});
}

} // namespace kivora::WalletLedger::Rows
