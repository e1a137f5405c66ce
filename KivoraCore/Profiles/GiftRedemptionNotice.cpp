/*
 * Reduces a gift order to a small notice and converts that to and from JSON with matching keys.
 */
#include "KivoraCore/Profiles/GiftRedemptionNotice.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Wallet/GiftOrder.h"

namespace kivora {

GiftRedemptionNotice GiftRedemptionNotice::fromOrder(const GiftOrder &order)
{
    // Copies the values, so the notice stays valid after the order is gone or changed.
    return {order.id, order.gift.name, order.gift.price};
}

GiftRedemptionNotice GiftRedemptionNotice::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<QString>("name"), json.required<qint64>("price")};
}

QJsonValue GiftRedemptionNotice::toJson() const
{
    return Json::ObjectWriter().set("id", id).set("name", name).set("price", price).object();
}

} // namespace kivora
