#pragma once

#include "KivoraCore/Chat/ChatContact.h"
#include "KivoraCore/Chat/ChatEndpoint.h"
#include "KivoraCore/Chat/ChatMessage.h"

#include <QCoroTask>

#include <QByteArray>
#include <QList>

#include <optional>

namespace kivora {

/// How a chat session reaches the family's cloud. Every failure is thrown: a sentence for
/// the person as InactiveDeviceBinding when the endpoint's binding no longer holds and as
/// PairingFailure otherwise; cloud and coding errors as they come. Nothing is retried here.
class ChatTransport {
public:
    struct Contacts {
        QList<ChatContact> active;
        QList<ChatContact> retired;
    };

    virtual ~ChatTransport() = default;

    /// Validates the endpoint; the contacts it may talk to and the retired ones.
    virtual QCoro::Task<Contacts> chatContacts(ChatEndpoint endpoint) = 0;
    /// Validates the endpoint and saves the message (with its voice); sending the same
    /// message again after an unclear outcome is safe.
    virtual QCoro::Task<void> sendChat(ChatMessage message, std::optional<QByteArray> audio, ChatEndpoint endpoint) = 0;
    /// One page of the chat's changes since `token` (from the start without one). Does not
    /// validate the endpoint.
    virtual QCoro::Task<ChatPage> chatPage(ChatEndpoint endpoint, std::optional<QByteArray> token) = 0;
    /// Validates the endpoint; the voice bytes of one message.
    virtual QCoro::Task<QByteArray> chatVoice(ChatMessage message, ChatEndpoint endpoint) = 0;
};

} // namespace kivora
