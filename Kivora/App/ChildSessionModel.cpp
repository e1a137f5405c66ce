#include "Kivora/App/ChildSessionModel.h"

#include "KivoraCore/Session/ChildSession.h"

#include <QQmlEngine>

#include <exception>

namespace kivora {

ChildSessionModel &ChildSessionModel::shared()
{
    static ChildSessionModel *model = new ChildSessionModel(ChildSession::shared());
    return *model;
}

ChildSessionModel *ChildSessionModel::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

ChildSessionModel::ChildSessionModel(ChildSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    m_profiles.setProfiles(session.profiles());
    connect(&session, &ChildSession::profilesChanged, this, [this] { m_profiles.setProfiles(m_session.profiles()); });
    connect(&session, &ChildSession::selectedChanged, this, &ChildSessionModel::selectedChanged);
    connect(&session, &ChildSession::selectedChanged, this, &ChildSessionModel::learnerChanged);
    connect(&session, &ChildSession::loggedInProfileChanged, this, &ChildSessionModel::loggedInChanged);
    connect(&session, &ChildSession::loggedInProfileChanged, this, &ChildSessionModel::learnerChanged);
    connect(&session, &ChildSession::errorChanged, this, &ChildSessionModel::errorChanged);
    connect(&session, &ChildSession::startProblemChanged, this, &ChildSessionModel::startProblemChanged);
}

QString ChildSessionModel::textOf(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString ChildSessionModel::selectedID() const
{
    return m_session.selected() ? textOf(*m_session.selected()) : QString();
}

bool ChildSessionModel::loggedIn() const
{
    return m_session.loggedInProfile().has_value();
}

QString ChildSessionModel::learnerID() const
{
    if (m_session.loggedInProfile())
        return textOf(m_session.loggedInProfile()->id);
    if (m_session.testing() && m_session.selected())
        return textOf(*m_session.selected());
    return {};
}

bool ChildSessionModel::testing() const
{
    return m_session.testing();
}

QString ChildSessionModel::error() const
{
    return m_session.errorText();
}

void ChildSessionModel::signIn(const QString &profileID, const QString &pin)
{
    if (!m_signingIn)
        signInTask(profileID, pin);
}

QCoro::Task<> ChildSessionModel::signInTask(QString profileID, QString pin)
{
    const QUuid id(profileID);
    if (id.isNull()) {
        setSignInMessage(QStringLiteral("此档案目前无法登录。"));
        co_return;
    }
    bool protectedProfile = false;
    for (const ChildProfile &profile : m_session.profiles()) {
        if (profile.id == id)
            protectedProfile = profile.isProtected();
    }
    setSignInMessage(QString());
    setSigningIn(true);
    std::optional<QString> refusal;
    try {
        co_await m_session.signIn(id, pin, protectedProfile ? pinDetail : tapDetail);
    } catch (const std::exception &failure) {
        refusal = QString::fromUtf8(failure.what());
    }
    setSigningIn(false);
    if (refusal)
        setSignInMessage(*refusal);
    else
        emit signedIn();
}

void ChildSessionModel::signOut(const QString &reason)
{
    m_session.signOut(reason);
}

ChildSessionModel::StartProblem ChildSessionModel::startProblem() const
{
    switch (m_session.startProblem()) {
    case ChildSession::StartProblem::none:
        return StartProblem::NoProblem;
    case ChildSession::StartProblem::dataFolder:
        return StartProblem::DataFolderProblem;
    case ChildSession::StartProblem::keychain:
        return StartProblem::KeychainProblem;
    case ChildSession::StartProblem::profileStore:
        return StartProblem::ProfileStoreProblem;
    }
    return StartProblem::NoProblem;
}

void ChildSessionModel::retryStart()
{
    m_session.restart();
}

void ChildSessionModel::setSignInMessage(const QString &message)
{
    if (message == m_signInMessage)
        return;
    m_signInMessage = message;
    emit signInMessageChanged();
}

void ChildSessionModel::setSigningIn(bool signingIn)
{
    if (signingIn == m_signingIn)
        return;
    m_signingIn = signingIn;
    emit signingInChanged();
}

} // namespace kivora
