#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Wallet/GiftItem.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace kivora {

/// One order of a gift, with a copy of the gift as it was when ordered.
struct GiftOrder {
    /// Stored as the Chinese words of earlier versions (see jsonRawValues).
    enum class Status { pending, delivered, returned };

    QUuid id;
    GiftItem gift;
    Date date;
    Status status = Status::pending;
    /// Empty when ordered; the parent's text once the order is settled.
    QString message;

    /// The status line shown to the child and the parents: "已兑换 · 待交付", "已交付", "已退券".
    QString statusText() const;

    static GiftOrder fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const GiftOrder &) const = default;
};

/// The stored words; `returned` is stored "已退回" although its status line reads "已退券".
constexpr auto jsonRawValues(GiftOrder::Status)
{
    using S = GiftOrder::Status;
    return Json::rawValues<S>({{S::pending, "待交付"}, {S::delivered, "已交付"}, {S::returned, "已退回"}});
}

} // namespace kivora
