/*
 * Derives the banner and the notice afresh on each read from the session and the followed model.
 * Changes of the damaged wallets, the profiles or the model's page all end in the one changed
 * signal, on which QML reads both again.
 */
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
    , m_follower(this, {&Trainer::pageChanged}, [this] { emit changed(); })
{
    connect(&m_session, &ChildSession::damagedWalletsChanged, this, &WalletRecoveryState::changed);
    // The notice depends on whether the profile is linked, so a profile change can flip it.
    connect(&m_session, &ChildSession::profilesChanged, this, &WalletRecoveryState::changed);
}

void WalletRecoveryState::setViewState(TrainingViewState *viewState)
{
    if (m_follower.setViewState(viewState))
        emit viewStateChanged();
}

bool WalletRecoveryState::bannerShown() const
{
    return viewState() && m_session.damagedWallets().contains(QUuid(viewState()->profileIDText()));
}

bool WalletRecoveryState::noticeShown() const
{
    // A shown banner also proves that the view state is not null, which the profile lookup below
    // relies on.
    if (!bannerShown() || !m_follower.model())
        return false;
    const auto profile = LearningUnlocks::profile(m_session, QUuid(viewState()->profileIDText()));
    // A profile that is not found counts as unlinked.
    if (profile && profile->isLinked())
        return false;
    const Trainer::Page page = m_follower.model()->page();
    return page == Trainer::Page::rewards || page == Trainer::Page::videos;
}

} // namespace kivora
