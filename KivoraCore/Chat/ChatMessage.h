#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/JsonCoding.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// Who wrote a chat message: the child's computer or a parent's phone.
enum class ChatSide { child, parent };

constexpr auto jsonRawValues(ChatSide)
{
    return Json::rawValues<ChatSide>({{ChatSide::child, "child"}, {ChatSide::parent, "parent"}});
}

/// "kivora-chat-child-messages" or "kivora-chat-parent-messages": the database
/// subscription of that side's devices for new message records.
QString chatSubscriptionID(ChatSide side);

/// One chat message, text (`text` set) or voice (`seconds` set; its bytes travel apart from
/// the JSON). The same JSON is kept in the local store and in the cloud record. The rules of
/// new messages are checked by the session when sending, not here.
struct ChatMessage {
    QUuid id;
    QUuid family;
    QUuid child;
    /// The parent phone's contact id, in either direction.
    QUuid contact;
    ChatSide sender = ChatSide::child;
    /// When it was written, by the writer's clock.
    Date date;
    std::optional<QString> text;
    std::optional<double> seconds;

    bool isVoice() const { return seconds.has_value(); }
    /// The text, or "语音 · <whole seconds rounded up> 秒" for a voice message.
    QString preview() const;

    bool operator==(const ChatMessage &) const = default;

    static ChatMessage fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
    /// The compact JSON bytes of the message.
    QByteArray jsonBytes() const;
    /// The message held by compact JSON bytes; DecodingError when they do not hold one.
    static ChatMessage fromJsonBytes(const QByteArray &bytes);
};

/// One page of changes of a child's chat, as the cloud read yields it; never coded as JSON.
struct ChatPage {
    /// Created or changed since the previous token, in no particular order.
    QList<ChatMessage> messages;
    /// Ids of messages deleted since the previous token.
    QList<QUuid> deleted;
    /// Where the next read continues; kept by the store as the chat's cursor.
    QByteArray token;
    /// Another page follows at once.
    bool more = false;
};

} // namespace kivora
