#pragma once

#include "KivoraCore/Foundation/KivoraError.h"

#include <QNetworkReply>

namespace kivora {

/// A request to an AI service that got no answer: no connection, a time-out, a connection
/// cut short. The sentence says which.
class AINetworkFailure : public KivoraError {
public:
    explicit AINetworkFailure(QNetworkReply::NetworkError code);
    /// The answer did not come whole within the request's deadline (a time-out).
    static AINetworkFailure pastDeadline();

    QNetworkReply::NetworkError code() const { return m_code; }
    /// The request never reached a service (no network, unknown host, refused connection, a
    /// certificate that does not verify).
    bool neverReachedService() const;
    /// The request was given up at its deadline while the service was still answering.
    bool passedDeadline() const { return m_pastDeadline; }

private:
    AINetworkFailure(QNetworkReply::NetworkError code, const QString &sentence);

    QNetworkReply::NetworkError m_code;
    bool m_pastDeadline = false;
};

} // namespace kivora
