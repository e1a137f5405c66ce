#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QString>
#include <QUuid>

namespace kivora {

/// A message record of the chat that did not decode: this computer keeps a marker of it
/// where the message would have been, until the child has seen the conversation.
struct LostChatMessage {
    /// Most markers a store keeps; older ones give way.
    static constexpr int maximumKept = 100;

    /// The record's name as an id (a name that is no id gives a fixed id of its own).
    QUuid id;
    /// When the record was made, by the cloud's clock.
    Date date;
    /// The user record name of the account that made it; empty when unknown.
    QString author;

    bool operator==(const LostChatMessage &) const = default;

    /// The marker of the record named `recordName`.
    static LostChatMessage of(const QString &recordName, Date date, const QString &author)
    {
        const QUuid named = QUuid::fromString(recordName);
        return {named.isNull() ? QUuid::createUuidV5(QUuid(), recordName) : named, date, author};
    }
};

} // namespace kivora
