#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace kivora {

/// One request to an AI service, as the service client built it.
struct AIHttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    /// The longest pause without any byte moving before the request fails.
    std::chrono::milliseconds timeout{60'000};
    /// The longest the whole request may take, the answer read to its end: a service that
    /// keeps trickling bytes never trips the pause above.
    std::chrono::milliseconds deadline{120'000};

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

/// What came back: the HTTP status (none when the answer was not HTTP) and the body.
struct AIHttpAnswer {
    std::optional<int> status;
    QByteArray body;
};

/// Performs one request; network failures are thrown (AINetworkFailure).
using AITransport = std::function<QCoro::Task<AIHttpAnswer>(AIHttpRequest)>;

} // namespace kivora
