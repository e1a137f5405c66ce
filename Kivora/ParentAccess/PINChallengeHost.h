#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class PINChallenge;

/// What the parent-verification card needs of the one pending request beyond its title and
/// prompt: the window it shows over, the check of an entered PIN, and the error text of the
/// last refused PIN. The windows that can show the card register as hosts.
///
/// QML sees the shared host as the singleton `PINChallengeHost`: each window's card shows
/// while `pending` is set and `window` is that window. GUI thread.
class PINChallengeHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool pending READ pending NOTIFY requestChanged)
    Q_PROPERTY(QString title READ title NOTIFY requestChanged)
    Q_PROPERTY(QString prompt READ prompt NOTIFY requestChanged)
    Q_PROPERTY(QWindow *window READ window NOTIFY requestChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    /// Checks an entered PIN; throws one sentence for the parent when it is refused.
    using Verify = std::function<QCoro::Task<>(QString pin)>;

    static PINChallengeHost &shared();
    static PINChallengeHost *create(QQmlEngine *, QJSEngine *);

    explicit PINChallengeHost(PINChallenge &challenge, QObject *parent = nullptr);

    PINChallenge &challenge() const { return m_challenge; }

    /// Raises a request over `window`, or over the visible host window when none is given.
    /// Refused, by calling `complete` with false at once, while another request is pending
    /// or when there is no host window to show it over.
    void present(const QString &title, const QString &prompt, QWindow *window, Verify verify,
                 std::function<void(bool)> complete);

    bool pending() const;
    QString title() const;
    QString prompt() const;
    QWindow *window() const { return m_window; }
    const std::optional<QString> &message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }
    void setMessage(const std::optional<QString> &message);
    bool busy() const { return m_busy; }

    /// Windows that carry the card.
    void addHost(QWindow *window);
    bool isHost(const QWindow *window) const;
    /// The focused host window when it is visible, else the first visible host.
    QWindow *visibleHostWindow() const;

    /// Checks `pin` with the request's check: success ends the request verified; a refusal
    /// keeps it pending with the refusal's text as `message`. Ignored while a check runs.
    Q_INVOKABLE void submit(const QString &pin);
    /// Ends the pending request unverified.
    Q_INVOKABLE void cancel();

signals:
    void requestChanged();
    void messageChanged();
    void busyChanged();

private:
    QCoro::Task<> check(QString pin);
    void setBusy(bool busy);

    PINChallenge &m_challenge;
    QList<QPointer<QWindow>> m_hosts;
    QPointer<QWindow> m_window;
    Verify m_verify;
    std::optional<QString> m_message;
    bool m_busy = false;
};

} // namespace kivora
