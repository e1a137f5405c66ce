#include "Kivora/ParentAccess/PINChallengeHost.h"

#include "KivoraCore/ParentAccess/PINChallenge.h"

#include <QGuiApplication>
#include <QQmlEngine>

#include <exception>

namespace kivora {

PINChallengeHost &PINChallengeHost::shared()
{
    static PINChallengeHost *host = new PINChallengeHost(PINChallenge::shared());
    return *host;
}

PINChallengeHost *PINChallengeHost::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

PINChallengeHost::PINChallengeHost(PINChallenge &challenge, QObject *parent)
    : QObject(parent)
    , m_challenge(challenge)
{
    connect(&m_challenge, &PINChallenge::requestChanged, this, &PINChallengeHost::requestChanged);
}

void PINChallengeHost::present(const QString &title, const QString &prompt, QWindow *window, Verify verify,
                               std::function<void(bool)> complete)
{
    QWindow *target = window ? window : visibleHostWindow();
    if (m_challenge.hasRequest() || !target) {
        complete(false);
        return;
    }
    m_window = target;
    m_verify = std::move(verify);
    setMessage(std::nullopt);
    m_challenge.present(title, prompt, [this, complete = std::move(complete)](bool verified) {
        m_window.clear();
        m_verify = nullptr;
        setMessage(std::nullopt);
        complete(verified);
    });
}

bool PINChallengeHost::pending() const
{
    return m_challenge.hasRequest();
}

QString PINChallengeHost::title() const
{
    return m_challenge.hasRequest() ? m_challenge.request()->title : QString();
}

QString PINChallengeHost::prompt() const
{
    return m_challenge.hasRequest() ? m_challenge.request()->prompt : QString();
}

void PINChallengeHost::setMessage(const std::optional<QString> &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void PINChallengeHost::addHost(QWindow *window)
{
    if (window && !isHost(window))
        m_hosts.append(window);
}

bool PINChallengeHost::isHost(const QWindow *window) const
{
    for (const QPointer<QWindow> &host : m_hosts) {
        if (host && host == window)
            return true;
    }
    return false;
}

QWindow *PINChallengeHost::visibleHostWindow() const
{
    QWindow *focused = QGuiApplication::focusWindow();
    if (focused && focused->isVisible() && isHost(focused))
        return focused;
    for (const QPointer<QWindow> &host : m_hosts) {
        if (host && host->isVisible())
            return host;
    }
    return nullptr;
}

void PINChallengeHost::submit(const QString &pin)
{
    if (m_busy || !m_challenge.hasRequest() || !m_verify)
        return;
    check(pin);
}

QCoro::Task<> PINChallengeHost::check(QString pin)
{
    const QUuid requestID = m_challenge.request()->id;
    const Verify verify = m_verify;
    setBusy(true);
    std::optional<QString> refusal;
    try {
        co_await verify(pin);
    } catch (const std::exception &failure) {
        refusal = QString::fromUtf8(failure.what());
    }
    setBusy(false);
    // The request may have ended, or been replaced, while the PIN was checked.
    if (!m_challenge.hasRequest() || m_challenge.request()->id != requestID)
        co_return;
    if (refusal)
        setMessage(refusal);
    else
        m_challenge.finish(true);
}

void PINChallengeHost::cancel()
{
    m_challenge.finish(false);
}

void PINChallengeHost::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

} // namespace kivora
