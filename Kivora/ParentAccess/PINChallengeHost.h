#pragma once

#include "KivoraCore/ParentAccess/PINChallenge.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

/// The windows side of the one verification request: the table of windows whose root
/// carries a PIN shield, the choice and presentation of the window a request is shown
/// over, and what the shield's card reads and does.
///
/// QML sees the shared host as the singleton `PINChallengeHost`: every host window is
/// dimmed while `pending` is set, and the one that is `window` shows the card. The PIN is
/// handed straight to the request's check; it is never kept, shown or logged. GUI thread.
class PINChallengeHost : public QObject, public PINChallenge::Windows {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool pending READ pending NOTIFY requestChanged)
    Q_PROPERTY(QString requestID READ requestID NOTIFY requestChanged)
    Q_PROPERTY(QString title READ title NOTIFY requestChanged)
    Q_PROPERTY(QString prompt READ prompt NOTIFY requestChanged)
    Q_PROPERTY(QWindow *window READ window NOTIFY requestChanged)
    Q_PROPERTY(bool phone READ phone NOTIFY requestChanged)
    Q_PROPERTY(bool offersTouch READ offersTouch NOTIFY requestChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)
    Q_PROPERTY(bool checkingTouch READ checkingTouch NOTIFY checkingTouchChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int phoneWaitSeconds READ phoneWaitSeconds CONSTANT)

public:
    /// How long the phone card waits before it shows the expiry text.
    static constexpr int phoneWaitLimit = 120;

    static PINChallengeHost &shared();
    static PINChallengeHost *create(QQmlEngine *, QJSEngine *);

    /// Becomes the window side of `challenge` for as long as it lives.
    explicit PINChallengeHost(PINChallenge &challenge, QObject *parent = nullptr);
    ~PINChallengeHost() override;

    PINChallenge &challenge() const { return m_challenge; }

    bool pending() const { return m_challenge.hasRequest(); }
    QString requestID() const;
    QString title() const;
    QString prompt() const;
    QWindow *window() const;
    bool phone() const;
    bool offersTouch() const;
    QString messageText() const { return m_challenge.message().value_or(QString()); }
    bool checkingTouch() const { return m_challenge.checkingTouch(); }
    bool busy() const { return m_challenge.checkingPIN(); }
    int phoneWaitSeconds() const { return phoneWaitLimit; }

    /// Windows that carry a shield; a window leaves the table when it is destroyed.
    Q_INVOKABLE void addHost(QWindow *window);
    bool isHost(const QWindow *window) const;
    /// The focused host window when it is visible, else the first visible host.
    QWindow *visibleHostWindow() const;

    QObject *presentTarget(QObject *window) override;
    bool holdsAttention(QObject *window) const override;

    /// The pad's field keeps only ASCII digits, in order, and at most six of them.
    Q_INVOKABLE static QString padDigits(const QString &typed);
    Q_INVOKABLE static bool acceptablePIN(const QString &digits);

    Q_INVOKABLE void submit(const QString &pin) { m_challenge.submit(pin); }
    /// Ends the pending request unverified.
    Q_INVOKABLE void cancel() { m_challenge.finish(false); }
    Q_INVOKABLE void startTouch() { m_challenge.startTouch(); }
    /// The phone card's wait ran out for the request `id`.
    Q_INVOKABLE void expire(const QString &id) { m_challenge.expire(QUuid::fromString(id)); }
    /// The pad of the PIN form field `field`, titled `title`: the digits a parent enters
    /// there come back through `keypadEntered` for that field. Nothing happens while
    /// another verification is on screen.
    Q_INVOKABLE void keypadEntry(const QString &title, QObject *field);

signals:
    void requestChanged();
    void messageChanged();
    void checkingTouchChanged();
    void busyChanged();
    /// Digits entered on the pad that `keypadEntry` raised for `field`.
    void keypadEntered(QObject *field, const QString &digits);

private:
    /// Follows `window` to its front-most visible modal child window.
    static QWindow *frontSheetOf(QWindow *window);
    static void bringForward(QWindow *window);

    PINChallenge &m_challenge;
    QList<QPointer<QWindow>> m_hosts;
};

} // namespace kivora
