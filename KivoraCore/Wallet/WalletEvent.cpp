/*
 * Maps a ledger entry to a JSON object and back under the same nine keys. Only commandID may be
 * absent; every other key is required when reading.
 */
#include "KivoraCore/Wallet/WalletEvent.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

WalletEvent WalletEvent::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Filled by position, so the values must keep the order in which WalletEvent declares its
    // members: id, day and note are all strings, and swapping two would still compile.
    return {
        json.required<QString>("id"),
        json.required<Kind>("kind"),
        json.required<Date>("date"),
        json.required<QString>("day"),
        json.required<qint64>("stars"),
        json.required<qint64>("seconds"),
        json.required<QString>("note"),
        json.required<qint64>("generation"),
        json.optional<QUuid>("commandID"),
    };
}

QJsonValue WalletEvent::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("kind", kind)
        .set("date", date)
        .set("day", day)
        .set("stars", stars)
        .set("seconds", seconds)
        .set("note", note)
        .set("generation", generation)
        .setOptional("commandID", commandID)
        .object();
}

} // namespace kivora
