#include "KivoraCore/Wallet/GiftItem.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

GiftItem GiftItem::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {
        json.required<QUuid>("id"),
        json.required<QString>("name"),
        json.optional<QString>("details"),
        json.required<qint64>("price"),
        json.optional<QByteArray>("thumbnail"),
        json.required<qint64>("stock"),
    };
}

QJsonValue GiftItem::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .setOptional("details", details)
        .set("price", price)
        .setOptional("thumbnail", thumbnail)
        .set("stock", stock)
        .object();
}

} // namespace kivora
