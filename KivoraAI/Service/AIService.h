#pragma once

#include "KivoraAI/Records/AIConnection.h"
#include "KivoraAI/Records/AIReply.h"
#include "KivoraAI/Records/ChatTurn.h"
#include "KivoraAI/Service/AIHttpExchange.h"
#include "KivoraCore/Foundation/CancellationToken.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace kivora {

/// The HTTP client of the AI services parents configure: builds each request in the
/// connection's wire format, sends it through `transport`, checks the answer and reads it.
///
/// Holds no mutable state; calls may run side by side. Failures, first that applies:
/// the connection's validation sentence; PairingFailure "请检查服务地址。" (no address);
/// OperationCancelled (cancelled before sending); AINetworkFailure; PairingFailure
/// "服务响应无效。" (not HTTP); ProviderRejection (status outside 200 to 299); DecodingError
/// (body not JSON); PairingFailure "服务返回了无法读取的内容。" (JSON not an object). Nothing
/// is retried.
class AIService {
public:
    explicit AIService(AITransport transport);

    AITransport transport;
    /// How long a request may go without a byte moving.
    std::chrono::milliseconds requestTimeout{60'000};
    /// How long a whole request may take, its answer included.
    std::chrono::milliseconds answerDeadline{120'000};

    /// Asks a question: the system prompt and `turns` in order, the reply limited to
    /// `tokenLimit` tokens. Also PairingFailure "模型没有返回文字，请重试。".
    QCoro::Task<AIReply> send(AIConnection connection, QString key, QString system, QList<ChatTurn> turns,
                              qint64 tokenLimit, CancellationToken cancel = {}) const;

    /// One request with the credential headers of the connection's format; POST with a JSON
    /// body when `body` is given, else GET. `hasPictures` only chooses the rejection's text.
    QCoro::Task<QJsonObject> request(std::optional<QUrl> url, AIConnection connection, QString key,
                                     std::optional<QJsonObject> body, bool hasPictures,
                                     CancellationToken cancel = {}) const;

    /// The service's model names, each once, sorted. Also PairingFailure
    /// "无法读取模型列表，可手动填写模型名称。".
    QCoro::Task<QStringList> models(AIConnection connection, QString key, CancellationToken cancel = {}) const;

    /// The account balance of an official DeepSeek key, "CNY 10.00 · USD 1.00". Also
    /// PairingFailure "请先填写官方 DeepSeek 服务密钥。" and "暂时无法读取余额。".
    QCoro::Task<QString> balance(AIConnection connection, QString key, CancellationToken cancel = {}) const;

    /// The request `request` would send (headers, method, body), without sending it.
    AIHttpRequest prepare(const QUrl &url, const AIConnection &connection, const QString &key,
                          const std::optional<QJsonObject> &body) const;
};

} // namespace kivora
