/*
 * Makes catalogue gifts, works out how many are left and turns them into JSON and back, with the
 * same six keys on both sides.
 */
#include "KivoraCore/Wallet/GiftItem.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Wallet/GiftOrder.h"

#include <algorithm>

namespace kivora {

GiftItem GiftItem::make(const QString &name, qint64 price, qint64 stock)
{
    return {QUuid::createUuid(), name, std::nullopt, price, std::nullopt, stock};
}

qint64 GiftItem::remainingStock(const QList<GiftOrder> &orders) const
{
    // Pending and delivered orders both hold a piece. The match is by id alone, so orders still
    // count after the gift's name or price changed.
    const auto holding = std::count_if(orders.begin(), orders.end(), [this](const GiftOrder &order) {
        return order.gift.id == id && order.status != GiftOrder::Status::returned;
    });
    // Stock 3 with five held orders gives -2, which becomes 0.
    return std::max<qint64>(0, stock - qint64(holding));
}

GiftItem GiftItem::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Filled by position: price and stock share a type, so a swap would compile.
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
