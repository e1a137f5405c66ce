#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace kivora {

struct GiftOrder;

/// A short notice of a gift order: {"id" (the order's), "name", "price" (wish tickets)}.
struct GiftRedemptionNotice {
    QUuid id;
    QString name;
    qint64 price = 0;

    /// The order's id with the name and price of the ordered gift.
    static GiftRedemptionNotice fromOrder(const GiftOrder &order);

    static GiftRedemptionNotice fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const GiftRedemptionNotice &) const = default;
};

} // namespace kivora
