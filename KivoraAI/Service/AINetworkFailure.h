#pragma once

#include "KivoraCore/Foundation/KivoraError.h"

#include <QNetworkReply>

namespace kivora {

/// A request to an AI service that got no answer: no connection, a time-out, a connection
/// cut short. The sentence says which.
class AINetworkFailure : public KivoraError {
public:
    explicit AINetworkFailure(QNetworkReply::NetworkError code);

    QNetworkReply::NetworkError code() const { return m_code; }
    /// The request never reached a service (no network, unknown host, refused connection, a
    /// certificate that does not verify).
    bool neverReachedService() const;

private:
    QNetworkReply::NetworkError m_code;
};

} // namespace kivora
