#pragma once

#include "Kivora/App/ChildProfileList.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class ChildSession;

/// The child session as the child home's views see it: the profiles to choose from, who
/// learns now, the session's problem text, and sign-in and sign-out. QML sees the program's
/// model as the singleton `ChildSessionModel`. GUI thread.
class ChildSessionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(kivora::ChildProfileList *profiles READ profiles CONSTANT)
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY selectedChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    Q_PROPERTY(QString learnerID READ learnerID NOTIFY learnerChanged)
    Q_PROPERTY(bool testing READ testing CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString signInMessage READ signInMessage NOTIFY signInMessageChanged)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY signingInChanged)
    Q_PROPERTY(StartProblem startProblem READ startProblem NOTIFY startProblemChanged)

public:
    /// The step of the start that failed; the child home shows its page instead of the
    /// chooser (`error` holds the sentence).
    enum class StartProblem { NoProblem, DataFolderProblem, KeychainProblem, ProfileStoreProblem };
    Q_ENUM(StartProblem)

    static inline const QString tapDetail = QStringLiteral("点选免 PIN 档案");
    static inline const QString pinDetail = QStringLiteral("孩子 PIN");

    static ChildSessionModel &shared();
    static ChildSessionModel *create(QQmlEngine *, QJSEngine *);

    explicit ChildSessionModel(ChildSession &session, QObject *parent = nullptr);

    ChildProfileList *profiles() { return &m_profiles; }
    QString selectedID() const;
    bool loggedIn() const;
    /// The profile whose learning window shows: the signed-in child, or in the isolated
    /// test the selected test child; empty while the chooser shows.
    QString learnerID() const;
    bool testing() const;
    QString error() const;
    /// Why the last sign-in was refused; cleared when a new one starts.
    QString signInMessage() const { return m_signInMessage; }
    bool signingIn() const { return m_signingIn; }
    StartProblem startProblem() const;

    /// Signs the child in: a profile without PIN by a tap (`tapDetail`), a protected one
    /// with the PIN entered (`pinDetail`).
    Q_INVOKABLE void signIn(const QString &profileID, const QString &pin);
    QCoro::Task<> signInTask(QString profileID, QString pin);
    Q_INVOKABLE void signOut(const QString &reason);
    /// Runs the session's start again ("重试" of a start problem page).
    Q_INVOKABLE void retryStart();

signals:
    void selectedChanged();
    void loggedInChanged();
    void learnerChanged();
    void errorChanged();
    void signInMessageChanged();
    void signingInChanged();
    void startProblemChanged();
    /// A sign-in succeeded.
    void signedIn();

private:
    static QString textOf(const QUuid &id);
    void setSignInMessage(const QString &message);
    void setSigningIn(bool signingIn);

    ChildSession &m_session;
    ChildProfileList m_profiles;
    QString m_signInMessage;
    bool m_signingIn = false;
};

} // namespace kivora
