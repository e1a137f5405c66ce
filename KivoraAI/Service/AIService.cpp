/*
 * Talks to the configured AI services over HTTP and turns their JSON into a reply, a list of model
 * names or a balance text. `send`, `models` and `balance` go through `request`, which builds the
 * message with `prepare`, awaits the injected transport and checks the answer from the outside in:
 * status, JSON, object. Each caller then reads the object with a reader of its own, so a
 * well-formed answer can still fail there for lack of content. The coroutines take their arguments
 * by value because a reference could dangle once they suspend.
 */
#include "KivoraAI/Service/AIService.h"

#include "KivoraAI/Service/AIQuestionWire.h"
#include "KivoraAI/Service/ProviderRejection.h"
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"

#include <QJsonArray>

#include <algorithm>

namespace kivora {

namespace {

// Texts used inside coroutines are made outside them: GCC 12 cannot compile a
// QStringLiteral in a coroutine's body.
const QString noServiceAddress = QStringLiteral("请检查服务地址。");
const QString notHttpAnswer = QStringLiteral("服务响应无效。");
const QString notAnObject = AIQuestionWire::unreadableAnswerText;
const QString notOfficialDeepSeek = QStringLiteral("请先填写官方 DeepSeek 服务密钥。");
const QString modelsComponent = QStringLiteral("models");

QUrl deepSeekBalanceURL()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QLatin1String(OfficialHost::deepSeek));
    url.setPath(QStringLiteral("/user/balance"));
    return url;
}

void appendHeader(AIHttpRequest &request, const QByteArray &name, const QByteArray &value)
{
    request.headers.append(qMakePair(name, value));
}

QUrl withComponent(QUrl url, const QString &component)
{
    // The path is read with its percent escapes and set in tolerant mode so that they survive:
    // "/a%2Fb" becomes "/a%2Fb/models". The default decoded mode would turn the "%" itself into
    // "%25".
    url.setPath(url.path(QUrl::FullyEncoded) + u'/' + component, QUrl::TolerantMode);
    return url;
}

// True for an empty array too: a service that lists no models gives an empty list, not a failure.
bool isArrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &element) { return element.isObject(); });
}

bool anyTurnHasPictures(const QList<ChatTurn> &turns)
{
    return std::any_of(turns.begin(), turns.end(), [](const ChatTurn &turn) { return !turn.images.isEmpty(); });
}

QStringList modelNames(const QJsonObject &answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!isArrayOfObjects(data))
        throw PairingFailure(QStringLiteral("无法读取模型列表，可手动填写模型名称。"));
    QStringList names;
    for (const QJsonValue &element : data.toArray()) {
        // An element without a text id is skipped; the other names still count.
        const QJsonValue id = element.toObject().value(QStringLiteral("id"));
        if (id.isString())
            names.append(id.toString());
    }
    names.removeDuplicates();
    // Plain comparison of UTF-16 units: capitals before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

QString balanceText(const QJsonObject &answer)
{
    const QJsonValue infos = answer.value(QStringLiteral("balance_infos"));
    QStringList entries;
    // Anything but an array of objects counts as no balance at all.
    const QJsonArray list = isArrayOfObjects(infos) ? infos.toArray() : QJsonArray();
    for (const QJsonValue &info : list) {
        const QJsonValue currency = info.toObject().value(QStringLiteral("currency"));
        const QJsonValue total = info.toObject().value(QStringLiteral("total_balance"));
        // Both must be JSON strings, so the amount is shown digit for digit as sent; an entry with
        // a numeric total is left out.
        if (currency.isString() && total.isString())
            entries.append(currency.toString() + u' ' + total.toString());
    }
    // Reached by a missing field, a wrong type, an empty array and entries that all lacked text.
    if (entries.isEmpty())
        throw PairingFailure(QStringLiteral("暂时无法读取余额。"));
    return entries.join(QStringLiteral(" \u00B7 "));
}

} // namespace

AIService::AIService(AITransport transport) : transport(std::move(transport)) {}

AIHttpRequest AIService::prepare(const QUrl &url, const AIConnection &connection, const QString &key,
                                 const std::optional<QJsonObject> &body) const
{
    AIHttpRequest request;
    request.url = url;
    request.timeout = requestTimeout;
    request.deadline = answerDeadline;
    // The messages format gets its version header even without a key; an empty key leaves out the
    // credential header in both branches.
    if (connection.format == ProviderFormat::messages) {
        appendHeader(request, "anthropic-version", "2023-06-01");
        if (!key.isEmpty())
            appendHeader(request, "x-api-key", key.toUtf8());
    } else if (!key.isEmpty()) {
        appendHeader(request, "Authorization", "Bearer " + key.toUtf8());
    }
    if (body) {
        request.method = "POST";
        appendHeader(request, "Content-Type", "application/json");
        request.body = Json::serialize(*body, {.withoutEscapingSlashes = true});
    }
    return request;
}

QCoro::Task<QJsonObject> AIService::request(std::optional<QUrl> url, AIConnection connection, QString key,
                                            std::optional<QJsonObject> body, bool hasPictures,
                                            CancellationToken cancel) const
{
    if (!url)
        throw PairingFailure(noServiceAddress);
    AIHttpRequest request = prepare(*url, connection, key, body);
    // The token is read once, after the address check and right before sending; a cancellation
    // that comes later is not looked at here.
    if (cancel.isCancelled())
        throw OperationCancelled();
    const AIHttpAnswer answer = co_await transport(std::move(request));
    if (!answer.status)
        throw PairingFailure(notHttpAnswer);
    // The status is checked before the body is parsed: an HTML page sent with status 502 is
    // reported as HTTP 502 and not as unreadable JSON.
    if (*answer.status < 200 || *answer.status > 299)
        throw ProviderRejection(*answer.status, hasPictures);
    const QJsonValue json = Json::parse(answer.body);
    if (!json.isObject())
        throw PairingFailure(notAnObject);
    co_return json.toObject();
}

QCoro::Task<AIReply> AIService::send(AIConnection connection, QString key, QString system, QList<ChatTurn> turns,
                                     qint64 tokenLimit, CancellationToken cancel) const
{
    connection.validate();
    const QJsonObject body = AIQuestionWire::body(connection, system, turns, tokenLimit);
    const QJsonObject answer =
        co_await request(connection.endpoint(), connection, key, body, anyTurnHasPictures(turns), cancel);
    co_return AIQuestionWire::reply(connection.format, answer);
}

QCoro::Task<QStringList> AIService::models(AIConnection connection, QString key, CancellationToken cancel) const
{
    // A missing base address is not reported here: the empty optional is passed on and `request`
    // throws.
    std::optional<QUrl> url = connection.baseURL();
    if (url)
        url = withComponent(*url, modelsComponent);
    co_return modelNames(co_await request(url, connection, key, std::nullopt, false, cancel));
}

QCoro::Task<QString> AIService::balance(AIConnection connection, QString key, CancellationToken cancel) const
{
    // The balance address is fixed and not built from the connection, so this check keeps another
    // service's key from being sent to it.
    if (!connection.isOfficialDeepSeek() || key.isEmpty())
        throw PairingFailure(notOfficialDeepSeek);
    co_return balanceText(co_await request(deepSeekBalanceURL(), connection, key, std::nullopt, false, cancel));
}

} // namespace kivora
