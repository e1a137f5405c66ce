#pragma once

#include "junqi-rules/Command.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// One message of a browser player on the table channel: a join (the table's id and
/// invitation from the link, with the page's player identity) or, once seated, a board
/// command. Every key is optional; unknown keys are ignored.
///
///   {"room":"6F1C…","invitation":"K3…","identity":"a1b2…(64 digits)"}
///   {"command":{"type":"place","to":112,"version":4,"id":"r7"}}
struct JunqiLANMessage {
    std::optional<QUuid> room;
    std::optional<QString> invitation;
    std::optional<QString> identity;
    std::optional<Command> command;

    /// Throws DecodingError when `content` is not JSON, not an object, or a member has the
    /// wrong type (a command without "type" included).
    static JunqiLANMessage decode(const QByteArray &content);

    /// A player identity the page made: exactly 64 hexadecimal digits, either case.
    static bool isPlayerIdentity(const QString &identity);
};

} // namespace kivora
