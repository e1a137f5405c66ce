/*
 * Answers chat calls from plain public lists, so a test can plant contacts, messages, losses and
 * failures and read back what was sent. A planted send failure or page is used up by the call that
 * meets it, while contacts and voices stay. The static builders make records with fresh random
 * ids, so two calls never name the same contact or endpoint.
 */
#include "tests/Kivora/Chat/ChatScriptedTransport.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QCoroTimer>

#include <chrono>

namespace kivora::test {

QCoro::Task<ChatTransport::Contacts> ChatScriptedTransport::chatContacts(ChatEndpoint)
{
    // A copy: g++ 12 moves a member named in co_return.
    const Contacts answer = contacts;
    co_return answer;
}

QCoro::Task<void> ChatScriptedTransport::sendChat(ChatMessage message, std::optional<QByteArray> audio, ChatEndpoint)
{
    // Cleared before the throw, so one planted failure fails one send and the next goes through;
    // the failed message reaches neither sent nor voices.
    if (sendFailure) {
        const QString failure = *sendFailure;
        sendFailure.reset();
        throw PairingFailure(failure);
    }
    sent.append(message);
    if (audio)
        voices.insert(message.id, *audio);
    co_return;
}

QCoro::Task<ChatPage> ChatScriptedTransport::chatPage(ChatEndpoint, std::optional<QByteArray> token)
{
    // The page copies the lists before they are emptied. Tokens grow by one mark per read: none
    // gives "+", then "++".
    ChatPage page{incoming, {}, token.value_or(QByteArray()) + "+", false, skipped, lost};
    incoming.clear();
    skipped.clear();
    lost.clear();
    co_return page;
}

QCoro::Task<QByteArray> ChatScriptedTransport::chatVoice(ChatMessage message, ChatEndpoint)
{
    if (slowVoice)
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    if (!voices.contains(message.id))
        throw PairingFailure(QStringLiteral("这条语音暂时无法下载。"));
    co_return voices.value(message.id);
}

ChatMessage ChatScriptedTransport::parentText(const ChatEndpoint &endpoint, const QUuid &contact, const QString &text,
                                              double secondsAgo)
{
    return {QUuid::createUuid(), endpoint.family, endpoint.child, contact, ChatSide::parent,
            Date(Date::now().secondsSinceReferenceDate() - secondsAgo), text, std::nullopt};
}

ChatContact ChatScriptedTransport::contact(const QString &name)
{
    return {QUuid::createUuid(), name, QStringLiteral("_parent"), QUuid::createUuid(), QUuid::createUuid()};
}

ChatEndpoint ChatScriptedTransport::endpoint()
{
    return {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), 1, QStringLiteral("_owner"),
            std::nullopt, std::nullopt, std::nullopt};
}

} // namespace kivora::test
