/*
 * Connects the PIN challenge to QML and to the windows that can show it. The host keeps no copy of
 * the request: its getters read the challenge's pending one, and the challenge's signals are
 * passed on so that bindings read again. Windows have to be registered through `addHost` before
 * `presentTarget` can pick one and bring it forward.
 */
#include "Kivora/ParentAccess/PINChallengeHost.h"

#include "KivoraCore/ParentAccess/PINVerifier.h"

#include <QGuiApplication>
#include <QQmlEngine>

namespace kivora {

PINChallengeHost &PINChallengeHost::shared()
{
    // Allocated once and not deleted here, so the destructor does not run during static teardown
    // at exit.
    static PINChallengeHost *host = new PINChallengeHost(PINChallenge::shared());
    return *host;
}

PINChallengeHost *PINChallengeHost::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could delete an object that C++ callers still reach through
    // `shared()`.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

PINChallengeHost::PINChallengeHost(PINChallenge &challenge, QObject *parent)
    : QObject(parent)
    , m_challenge(challenge)
{
    m_challenge.setWindows(this);
    connect(&m_challenge, &PINChallenge::requestChanged, this, &PINChallengeHost::requestChanged);
    connect(&m_challenge, &PINChallenge::messageChanged, this, &PINChallengeHost::messageChanged);
    connect(&m_challenge, &PINChallenge::checkingTouchChanged, this, &PINChallengeHost::checkingTouchChanged);
    connect(&m_challenge, &PINChallenge::checkingPINChanged, this, &PINChallengeHost::busyChanged);
}

PINChallengeHost::~PINChallengeHost()
{
    // The challenge has to outlive this host, and must not keep a pointer to it afterwards.
    m_challenge.setWindows(nullptr);
}

QString PINChallengeHost::requestID() const
{
    return pending() ? m_challenge.request()->id.toString(QUuid::WithoutBraces) : QString();
}

QString PINChallengeHost::title() const
{
    return pending() ? m_challenge.request()->title : QString();
}

QString PINChallengeHost::prompt() const
{
    return pending() ? m_challenge.request()->prompt : QString();
}

QWindow *PINChallengeHost::window() const
{
    return pending() ? qobject_cast<QWindow *>(m_challenge.request()->window.data()) : nullptr;
}

bool PINChallengeHost::phone() const
{
    return pending() && m_challenge.request()->isPhone();
}

bool PINChallengeHost::offersTouch() const
{
    return pending() && m_challenge.request()->offersTouch();
}

void PINChallengeHost::addHost(QWindow *window)
{
    if (window && !isHost(window))
        m_hosts.append(window);
}

bool PINChallengeHost::isHost(const QWindow *window) const
{
    // A destroyed window leaves a null entry in `m_hosts`, which a null argument would otherwise
    // match.
    if (!window)
        return false;
    for (const QPointer<QWindow> &host : m_hosts) {
        if (host == window)
            return true;
    }
    return false;
}

QWindow *PINChallengeHost::visibleHostWindow() const
{
    QWindow *focused = QGuiApplication::focusWindow();
    if (focused && focused->isVisible() && isHost(focused))
        return focused;
    // With no focused host, the earliest registered visible one wins.
    for (const QPointer<QWindow> &host : m_hosts) {
        if (host && host->isVisible())
            return host;
    }
    return nullptr;
}

QObject *PINChallengeHost::presentTarget(QObject *window)
{
    // An object that is not a window gives null here and does not fall back to a visible host.
    QWindow *chosen = window ? qobject_cast<QWindow *>(window) : visibleHostWindow();
    if (!chosen)
        return nullptr;
    QWindow *target = frontSheetOf(chosen);
    // The front sheet must be registered itself; a registered parent is not enough.
    if (!isHost(target))
        return nullptr;
    bringForward(target);
    return target;
}

bool PINChallengeHost::holdsAttention(QObject *window) const
{
    auto *shown = qobject_cast<QWindow *>(window);
    return shown && QGuiApplication::applicationState() == Qt::ApplicationActive
        && QGuiApplication::focusWindow() == shown;
}

QWindow *PINChallengeHost::frontSheetOf(QWindow *window)
{
    // Follows the chain of visible modal children: if A has sheet B and B has sheet C, the result
    // is C.
    for (;;) {
        QWindow *sheet = nullptr;
        for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
            if (candidate != window && candidate->transientParent() == window && candidate->isVisible()
                && candidate->modality() != Qt::NonModal) {
                sheet = candidate;
                break;
            }
        }
        if (!sheet)
            return window;
        window = sheet;
    }
}

void PINChallengeHost::bringForward(QWindow *window)
{
    // Clears only the minimized flag, so a maximized window stays maximized.
    if (window->windowStates().testFlag(Qt::WindowMinimized))
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

QString PINChallengeHost::padDigits(const QString &typed)
{
    QString digits;
    for (const QChar character : typed) {
        if (digits.size() == 6)
            break;
        // Only ASCII digits pass, up to six: "12-34 5678" becomes "123456".
        if (character >= u'0' && character <= u'9')
            digits += character;
    }
    return digits;
}

void PINChallengeHost::keypadEntry(const QString &title, QObject *field)
{
    // The field may be destroyed before the digits arrive; they are then dropped.
    m_challenge.keypadEntry(title, [this, field = QPointer<QObject>(field)](QString digits) {
        if (field)
            emit keypadEntered(field, digits);
    });
}

bool PINChallengeHost::acceptablePIN(const QString &digits)
{
    return PINVerifier::isAcceptablePIN(digits);
}

} // namespace kivora
