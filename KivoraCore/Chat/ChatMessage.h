#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Chat/LostChatMessage.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QStringList>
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
    /// Most UTF-8 bytes of a text a sender may write.
    static constexpr qsizetype maximumTextBytes = 60000;
    /// Most bytes of a voice clip this computer takes in: 60 s at 48 kbit/s hold 360,000
    /// bytes; the room above that covers the container and an encoder that overshoots.
    static constexpr qint64 maximumVoiceBytes = 2 * 1024 * 1024;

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
    /// `text` as its UTF-8 bytes give it back: a lone UTF-16 surrogate (which a JSON escape
    /// can hold and UTF-8 cannot carry) becomes U+FFFD, so a message compares equal
    /// to its own copy after a trip through the store or the cloud.
    static QString wellFormedText(const QString &text);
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
    /// One line per message record of this page that was left out because it does not
    /// decode or breaks a bound; the token moves past it all the same.
    QStringList skipped{};
    /// A marker for each of those records.
    QList<LostChatMessage> lost{};
};

} // namespace kivora
