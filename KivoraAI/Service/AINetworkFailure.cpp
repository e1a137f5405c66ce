#include "KivoraAI/Service/AINetworkFailure.h"

#include "KivoraPlatform/Network/NetworkErrorText.h"

namespace kivora {

AINetworkFailure::AINetworkFailure(QNetworkReply::NetworkError code)
    : KivoraError(NetworkErrorText::described(code)), m_code(code)
{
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
    default:
        return false;
    }
}

} // namespace kivora
