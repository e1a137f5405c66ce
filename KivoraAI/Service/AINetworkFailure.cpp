/*
 * Wraps a network error code in an exception with a readable sentence, and tells from the code
 * whether the request can have reached the service.
 */
#include "KivoraAI/Service/AINetworkFailure.h"

#include "KivoraPlatform/Network/NetworkErrorText.h"

namespace kivora {

AINetworkFailure::AINetworkFailure(QNetworkReply::NetworkError code)
    : KivoraError(NetworkErrorText::described(code)), m_code(code)
{
}

AINetworkFailure::AINetworkFailure(QNetworkReply::NetworkError code, const QString &sentence)
    : KivoraError(sentence), m_code(code)
{
}

AINetworkFailure AINetworkFailure::pastDeadline()
{
    AINetworkFailure failure(QNetworkReply::TimeoutError,
                             QStringLiteral("AI 服务迟迟没有答完，已停止等待，这次提问不计费用。请稍后再试。"));
    // The code is the same as for an ordinary time-out; this flag alone tells the two apart.
    failure.m_pastDeadline = true;
    return failure;
}

bool AINetworkFailure::neverReachedService() const
{
    switch (m_code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    // The service's certificate did not verify: the handshake ended before the request went.
    case QNetworkReply::SslHandshakeFailedError:
        return true;
    // Other codes, time-outs included, leave open whether the service received the request.
    default:
        return false;
    }
}

} // namespace kivora
