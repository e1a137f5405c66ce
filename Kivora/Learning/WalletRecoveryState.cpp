#include "Kivora/Learning/WalletRecoveryState.h"

#include "Kivora/Learning/LearningUnlocks.h"
#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/Session/ChildSession.h"

namespace kivora {

WalletRecoveryState::WalletRecoveryState(QObject *parent)
    : WalletRecoveryState(ChildSession::shared(), parent)
{
}

WalletRecoveryState::WalletRecoveryState(ChildSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    connect(&m_session, &ChildSession::damagedWalletsChanged, this, &WalletRecoveryState::changed);
    connect(&m_session, &ChildSession::profilesChanged, this, &WalletRecoveryState::changed);
}

void WalletRecoveryState::setViewState(TrainingViewState *viewState)
{
    if (viewState == m_viewState)
        return;
    if (m_viewState)
        disconnect(m_viewState, nullptr, this, nullptr);
    m_viewState = viewState;
    if (m_viewState)
        connect(m_viewState, &TrainingViewState::profileChanged, this, &WalletRecoveryState::followModel);
    followModel();
    emit viewStateChanged();
}

void WalletRecoveryState::followModel()
{
    disconnect(m_pageConnection);
    if (Trainer *model = m_viewState ? m_viewState->model() : nullptr)
        m_pageConnection = connect(model, &Trainer::pageChanged, this, &WalletRecoveryState::changed);
    emit changed();
}

bool WalletRecoveryState::bannerShown() const
{
    return m_viewState && m_session.damagedWallets().contains(QUuid(m_viewState->profileIDText()));
}

bool WalletRecoveryState::noticeShown() const
{
    if (!bannerShown() || !m_viewState->model())
        return false;
    const auto profile = LearningUnlocks::profile(m_session, QUuid(m_viewState->profileIDText()));
    if (profile && profile->isLinked())
        return false;
    const Trainer::Page page = m_viewState->model()->page();
    return page == Trainer::Page::rewards || page == Trainer::Page::videos;
}

} // namespace kivora
