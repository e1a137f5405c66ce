/*
 * Maps Qt's network error codes to short Chinese sentences. Codes that mean much the same to a
 * reader share one sentence, and `described` adds the number by which they can still be told
 * apart.
 */
#include "KivoraPlatform/Network/NetworkErrorText.h"

namespace kivora::NetworkErrorText {

QString sentence(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        // `described` still adds the number to this empty text and gives "（错误 0）".
        return QString();
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝了连接。");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器中途断开了连接。");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到指定的服务器。");
    // Qt reports OperationCanceledError when a transfer timeout ends a reply, but also after
    // abort(), so a deliberate stop reads as a timeout here too.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("请求超时。");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("无法与服务器建立安全连接。");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("网络连接似乎已断开。");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("服务器的重定向无效。");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("无法通过代理服务器连接。");
    // HTTP 403 and 401 both read as refused access.
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("服务器拒绝了访问。");
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
        return QStringLiteral("服务器上没有所请求的内容。");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("服务器的回应无法识别。");
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return QStringLiteral("服务器出现故障。");
    // Catches the codes without a case above, such as ContentConflictError, so a value added to
    // the enum later still yields a sentence.
    default:
        return QStringLiteral("网络请求失败。");
    }
}

QString described(QNetworkReply::NetworkError error)
{
    // The number is the enum's value, not an HTTP status: a 404 arrives as ContentNotFoundError
    // and shows 203.
    return sentence(error) + QStringLiteral("（错误 ") + QString::number(int(error)) + QStringLiteral("）");
}

} // namespace kivora::NetworkErrorText
