/*
 * Passes the child session's start state on to QML without keeping a copy: the getters read the
 * session at each call, and its two change signals are forwarded so that bindings read again.
 * retryStart only restarts the session; a changed result reaches the views through those signals.
 */
#include "Kivora/App/ChildSessionModel.h"

#include "KivoraCore/Session/ChildSession.h"

#include <QQmlEngine>

namespace kivora {

ChildSessionModel &ChildSessionModel::shared()
{
    static ChildSessionModel *model = new ChildSessionModel(ChildSession::shared());
    return *model;
}

ChildSessionModel *ChildSessionModel::create(QQmlEngine *, QJSEngine *)
{
    // Without this the engine could take ownership of what a singleton factory returns and delete
    // it, while shared() still hands it out.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

ChildSessionModel::ChildSessionModel(ChildSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    connect(&session, &ChildSession::errorChanged, this, &ChildSessionModel::errorChanged);
    connect(&session, &ChildSession::startProblemChanged, this, &ChildSessionModel::startProblemChanged);
}

bool ChildSessionModel::testing() const
{
    return m_session.testing();
}

QString ChildSessionModel::error() const
{
    return m_session.errorText();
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
    // Reached only for a value outside the enumerators handled above.
    return StartProblem::NoProblem;
}

void ChildSessionModel::retryStart()
{
    m_session.restart();
}

} // namespace kivora
