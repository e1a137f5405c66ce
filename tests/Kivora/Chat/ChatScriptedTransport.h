#pragma once

// A chat transport for the chat's screens: one parent contact (or as many as set), the
// parent's messages handed out on the next page read, sent messages kept in order, voice
// bytes served from a table; a failure can be planted for the next send.

#include "KivoraCore/Chat/ChatSession.h"
#include "KivoraCore/Chat/ChatTransport.h"

#include <QHash>
#include <QList>

namespace kivora::test {

class ChatScriptedTransport : public ChatTransport {
public:
    ChatTransport::Contacts contacts;
    QList<ChatMessage> incoming;
    /// Lines of records the next page read leaves out, as the cloud's read reports them.
    QStringList skipped;
    /// Their markers, handed out with the same page.
    QList<LostChatMessage> lost;
    QList<ChatMessage> sent;
    QHash<QUuid, QByteArray> voices;
    std::optional<QString> sendFailure;
    /// Voice fetches answer only after a tenth of a second.
    bool slowVoice = false;

    void setContacts(const QList<ChatContact> &active, const QList<ChatContact> &retired = {})
    {
        contacts.active = active;
        contacts.retired = retired;
    }

    QCoro::Task<Contacts> chatContacts(ChatEndpoint endpoint) override;
    QCoro::Task<void> sendChat(ChatMessage message, std::optional<QByteArray> audio, ChatEndpoint endpoint) override;
    QCoro::Task<ChatPage> chatPage(ChatEndpoint endpoint, std::optional<QByteArray> token) override;
    QCoro::Task<QByteArray> chatVoice(ChatMessage message, ChatEndpoint endpoint) override;

    /// A parent's text message to `contact` of `endpoint`, written `secondsAgo` before now.
    static ChatMessage parentText(const ChatEndpoint &endpoint, const QUuid &contact, const QString &text,
                                  double secondsAgo = 0);
    static ChatContact contact(const QString &name);
    static ChatEndpoint endpoint();
};

} // namespace kivora::test
