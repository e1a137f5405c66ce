#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace kivora {

/// The one parent-verification request that may be pending in the whole application.
/// While a request is pending its card shows over a window and every key press must
/// reach it, so key capture gives way. Main thread only.
class PINChallenge : public QObject {
    Q_OBJECT

public:
    struct Request {
        QUuid id;
        QString title;
        QString prompt;
        /// Called exactly once, when the request ends: true when verified.
        std::function<void(bool)> complete;
    };

    /// The single instance, created on first use.
    static PINChallenge &shared();

    const std::optional<Request> &request() const { return m_request; }
    bool hasRequest() const { return m_request.has_value(); }

    /// Raises a request with a fresh id. While another request is pending the new one is
    /// refused by calling `complete` with false at once; the pending one is left alone.
    void present(const QString &title, const QString &prompt, std::function<void(bool)> complete);
    /// Ends the pending request with `success`; does nothing when none is pending.
    void finish(bool success);

signals:
    void requestChanged();

private:
    std::optional<Request> m_request;
};

} // namespace kivora
