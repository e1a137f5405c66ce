#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

struct GiftOrder;

/// One gift of the catalogue that the parents keep.
struct GiftItem {
    QUuid id;
    QString name;
    std::optional<QString> details;
    /// Price in tickets.
    qint64 price = 0;
    /// A small JPEG picture.
    std::optional<QByteArray> thumbnail;
    /// How many the parents offer in all, returned orders not counted against it.
    qint64 stock = 0;

    /// A new gift with a new id, no details and no picture.
    static GiftItem make(const QString &name, qint64 price, qint64 stock);

    /// `stock` less the given orders of this gift that were not returned, never below 0.
    qint64 remainingStock(const QList<GiftOrder> &orders) const;

    static GiftItem fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const GiftItem &) const = default;
};

} // namespace kivora
