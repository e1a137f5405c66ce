/*
 * Carries a child's question from its first check to the stored answer. send builds the history,
 * complete checks route and size, and requestReply reserves usage, calls the service and settles
 * or refunds the row; weekly reports enter at complete. Settings may change while a request is
 * awaited, so checkStillCurrent compares them afterwards and send asks `active` again. Question
 * and answer are stored together at the very end, so a failed request leaves no turn behind.
 */
#include "KivoraAI/Workspace/AIWorkspace.h"

#include "KivoraAI/Safety/Redaction.h"
#include "KivoraAI/Safety/ReplyFilter.h"
#include "KivoraAI/Safety/UserCharacters.h"
#include "KivoraAI/Service/AINetworkFailure.h"
#include "KivoraAI/Service/ProviderRejection.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"

#include <exception>

namespace kivora {

namespace {

constexpr qint64 replyTokenLimit = 1200;
// Counted in UTF-8 bytes, not characters: at three bytes for a common Chinese character, about
// 26,600 of them fit.
constexpr qint64 conversationTextLimit = 80'000;
// 24 x 1,048,576 bytes, summed over the pictures of all turns sent, earlier ones included.
constexpr qint64 conversationPictureLimit = 25'165'824;
constexpr qint64 tokensPerPicture = 16'384;
constexpr qint64 bytesPerTurn = 16;
constexpr qsizetype messageCharacterLimit = 4000;
constexpr qsizetype messagePictureLimit = 4;
constexpr qsizetype storedReplyLimit = 8000;

// Texts used inside coroutines are made outside them: GCC 12 cannot compile a
// QStringLiteral in a coroutine's body.
const QString conversationTooLong = QStringLiteral("这段对话较长，请新建对话再提问。");
const QString earlierConfiguration = QStringLiteral("此会话属于之前的服务配置，请新建对话。");
const QString notEnabled = QStringLiteral("请家长先启用当前配置，再开始新对话。");
const QString unsuitableReply = QStringLiteral("这次回复不适合展示，请换个方式提问。");
const QString userRole = QStringLiteral("user");
const QString assistantRole = QStringLiteral("assistant");

// Serves both as the size check and as the input estimate, one token per byte. A 30-byte system
// text and one turn of 100 bytes give 30 + 100 + 16 = 146.
qint64 conversationTextCount(const QString &system, const QList<ChatTurn> &turns)
{
    qint64 count = system.toUtf8().size();
    for (const ChatTurn &turn : turns)
        count += turn.text.toUtf8().size() + bytesPerTurn;
    return count;
}

qint64 pictureCount(const QList<ChatTurn> &turns)
{
    qint64 count = 0;
    for (const ChatTurn &turn : turns)
        count += turn.images.size();
    return count;
}

qint64 pictureBytes(const QList<ChatTurn> &turns)
{
    qint64 bytes = 0;
    for (const ChatTurn &turn : turns) {
        for (const QByteArray &picture : turn.images)
            bytes += picture.size();
    }
    return bytes;
}

// Failures after which the question never reached the service, or the service refused it
// before doing any work: the question is given back.
bool refundsQuestion(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ProviderRejection &rejection) {
        static const QList<int> refunded{400, 401, 403, 404, 413, 415, 422, 429};
        // Other statuses, such as 500, give false, and the row then keeps its estimated cost.
        return refunded.contains(rejection.status());
    } catch (const AINetworkFailure &network) {
        return network.neverReachedService() || network.passedDeadline();
    } catch (...) {
        return false;
    }
}

// The copy of the history that leaves this computer: the child's words without nickname
// and personal details, each cut to the message limit.
QList<ChatTurn> outgoingCopy(QList<ChatTurn> history, const QString &nickname)
{
    for (ChatTurn &turn : history) {
        // Redacted before the cut, so a detail lying across the limit is still seen whole. Only
        // this copy changes; send stores the question as typed.
        if (turn.role == userRole)
            turn.text = UserCharacters::prefix(Redaction::withoutPersonalDetails(turn.text, nickname), messageCharacterLimit);
    }
    return history;
}

void checkMessage(const QString &text, const QList<QByteArray> &images)
{
    // Pictures without text pass, blank text alone does not.
    if (images.size() > messagePictureLimit || UserCharacters::count(text) > messageCharacterLimit
        || (text.trimmed().isEmpty() && images.isEmpty()))
        throw PairingFailure(QStringLiteral("每次可发送 4000 字和最多 4 张图片。"));
}

} // namespace

// The arguments are taken by value because the coroutine goes on using them after its first
// suspension.
QCoro::Task<QUuid> AIWorkspace::send(QUuid child, QString nickname, qint64 grade, std::optional<AIThread> thread,
                                     QString text, QList<QByteArray> images, std::function<bool()> active,
                                     CancellationToken cancel)
{
    if (!active())
        throw OperationCancelled();
    // Damaged limits are reported before anything the damage may have changed is relied on.
    m_store->requireLimitsIntact();
    const std::optional<QString> route = currentRoute();
    if (!route || (thread && thread->destination != *route))
        throw PairingFailure(earlierConfiguration);
    checkMessage(text, images);
    const QUuid conversation = thread ? thread->id : QUuid::createUuid();
    const QList<ChatTurn> stored = thread ? m_store->turns(child, conversation, *route) : QList<ChatTurn>();
    const ChatTurn question{QUuid::createUuid(), userRole, text, images};
    QList<ChatTurn> history = stored;
    history.append(question);

    const QString reply = co_await complete(child, *route, outgoingCopy(history, nickname), systemPrompt(grade), cancel);

    if (!active())
        throw OperationCancelled();
    // By now the usage row is dealt with, so a reply refused here still counts as a question.
    if (!isAcceptableReply(reply))
        throw PairingFailure(unsuitableReply);
    const ChatTurn answer{QUuid::createUuid(), assistantRole,
                          UserCharacters::prefix(Redaction::withoutPersonalDetails(reply, nickname), storedReplyLimit),
                          {}};
    QList<ChatTurn> exchange;
    exchange.append(question);
    exchange.append(answer);
    // The count loaded before the request guards against a parallel exchange: with 6 turns loaded
    // and 8 stored by now, the append is refused.
    m_store->appendTurns(conversation, !thread, exchange, child, *route, stored.size());
    co_return conversation;
}

QCoro::Task<QString> AIWorkspace::complete(QUuid child, QString route, QList<ChatTurn> turns, QString system,
                                           CancellationToken cancel)
{
    // Checked here as well because weeklyReport calls complete directly.
    m_store->requireLimitsIntact();
    const std::optional<AIConnection> connection = m_settings.defaultConnection();
    if (!m_settings.enabled || !connection || currentRoute() != route)
        throw PairingFailure(notEnabled);
    // The refusals from here to the request come before any reservation, so they use up no
    // question.
    if (conversationTextCount(system, turns) > conversationTextLimit)
        throw PairingFailure(conversationTooLong);
    if (pictureBytes(turns) > conversationPictureLimit)
        throw PairingFailure(conversationTooLong);
    if (cancel.isCancelled())
        throw OperationCancelled();
    const AIReply reply = co_await requestReply(child, *connection, turns, system, cancel);
    checkStillCurrent(route, *connection, cancel);
    // Comes after checkStillCurrent, which raises the revision itself when it throws; the other
    // order would raise it twice.
    raiseUsageRevision();
    co_return reply.text;
}

// Reserves the usage, sends, and settles or refunds the row. Every path after the
// reservation raises the usage revision exactly once, here or in checkStillCurrent.
QCoro::Task<AIReply> AIWorkspace::requestReply(QUuid child, AIConnection connection, QList<ChatTurn> turns,
                                               QString system, CancellationToken cancel)
{
    // Fetched before the reservation, so a missing key throws without leaving a row.
    const QString key = apiKey(connection);
    // Three pictures and a text count of 500 give 3 x 16,384 + 500 = 49,652.
    const qint64 estimate = conversationTextCount(system, turns) + tokensPerPicture * pictureCount(turns);
    const QString row = m_store->reserveUsage(Date::now(), m_familyZone(child), child, m_settings.dailyLimit, estimate,
                                              connection, replyTokenLimit);
    std::exception_ptr failure;
    AIReply reply;
    try {
        reply = co_await m_service.send(connection, key, system, turns, replyTokenLimit, cancel);
    } catch (...) {
        // Held back so that the row can be refunded before the failure goes on to the caller.
        failure = std::current_exception();
    }
    try {
        if (failure && refundsQuestion(failure))
            m_store->refundUsage(row);
        // Both token counts are needed; if one is absent or negative, the row stays at its
        // estimate.
        const bool counted = reply.input && reply.output && *reply.input >= 0 && *reply.output >= 0;
        if (!failure && counted) {
            // Rates are per million tokens: 2,000 in at rate 3 and 500 out at rate 15 cost (6,000
            // + 7,500) / 1,000,000 = 0.0135.
            const double cost =
                (double(*reply.input) * connection.inputRate + double(*reply.output) * connection.outputRate) / 1'000'000.0;
            m_store->settleUsage(row, cost, *reply.input, *reply.output);
        }
    } catch (...) {
        // A store failure here takes the place of the service's own failure.
        raiseUsageRevision();
        throw;
    }
    if (failure) {
        raiseUsageRevision();
        std::rethrow_exception(failure);
    }
    co_return reply;
}

void AIWorkspace::checkStillCurrent(const QString &route, const AIConnection &used, const CancellationToken &cancel)
{
    const std::optional<AIConnection> connection = m_settings.defaultConnection();
    // Switching use off, choosing another default or editing the connection during the wait
    // discards the reply, although its usage stays on the row.
    const bool unchanged = m_settings.enabled && connection && currentRoute() == route && *connection == used;
    if (cancel.isCancelled() || !unchanged) {
        raiseUsageRevision();
        throw OperationCancelled();
    }
}

} // namespace kivora
