/*
 * Decodes and re-encodes the wallet summary field by field, without checking or computing any
 * figure; a key not named here is lost on the way through.
 */
#include "KivoraCore/Wallet/RewardOverview.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

RewardOverview RewardOverview::fromJson(const QJsonValue &value)
{
    // Members are filled by position. The first four are all qint64, so swapping two of these
    // lines would still compile and put, say, `watched` into `earned`.
    const Json::ObjectReader json(value);
    return {
        json.required<qint64>("balance"),
        json.required<qint64>("seconds"),
        json.required<qint64>("watched"),
        json.required<qint64>("earned"),
        json.required<QString>("day"),
        json.required<QList<WalletEvent>>("entries"),
        json.required<QList<GiftOrder>>("orders"),
        json.required<qint64>("revision"),
        json.required<qint64>("generation"),
        json.optional<Date>("appliedAt"),
        json.optional<RewardCatalog>("catalog"),
        json.optional<qint64>("redeemedSeconds"),
        json.optional<qint64>("watchableSeconds"),
        json.optional<WalletEvent>("lastCatalogUpdate"),
        json.required<Date>("observedAt"),
    };
}

QJsonValue RewardOverview::toJson() const
{
    // Keys and the choice of set() or setOptional() mirror fromJson(): a field it reads as
    // required has to be written here, or the summary could not be read back.
    return Json::ObjectWriter()
        .set("balance", balance)
        .set("seconds", seconds)
        .set("watched", watched)
        .set("earned", earned)
        .set("day", day)
        .set("entries", entries)
        .set("orders", orders)
        .set("revision", revision)
        .set("generation", generation)
        .setOptional("appliedAt", appliedAt)
        .setOptional("catalog", catalog)
        .setOptional("redeemedSeconds", redeemedSeconds)
        .setOptional("watchableSeconds", watchableSeconds)
        .setOptional("lastCatalogUpdate", lastCatalogUpdate)
        .set("observedAt", observedAt)
        .object();
}

} // namespace kivora
