/*
 * Gives an order its status line and turns it into JSON and back, with the whole ordered gift
 * nested under "gift".
 */
#include "KivoraCore/Wallet/GiftOrder.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

QString GiftOrder::statusText() const
{
    switch (status) {
    case Status::pending:
        return QStringLiteral("已兑换 · 待交付");
    case Status::delivered:
        return QStringLiteral("已交付");
    case Status::returned:
        // Leaves the switch for the shared return below, so the function returns a text on every
        // path, even for a value outside the enum.
        break;
    }
    return QStringLiteral("已退券");
}

GiftOrder GiftOrder::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {
        json.required<QUuid>("id"),
        json.required<GiftItem>("gift"),
        json.required<Date>("date"),
        json.required<Status>("status"),
        json.required<QString>("message"),
    };
}

QJsonValue GiftOrder::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("gift", gift)
        .set("date", date)
        .set("status", status)
        .set("message", message)
        .object();
}

} // namespace kivora
