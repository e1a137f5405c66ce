#include "Kivora/RewardPlayer/RewardPlayer.h"

namespace kivora {

RewardPlayer &RewardPlayer::shared()
{
    static RewardPlayer *player = new RewardPlayer;
    return *player;
}

RewardPlayer::RewardPlayer(QObject *parent)
    : QObject(parent)
{
}

void RewardPlayer::stopWithMessage(const QString &, bool)
{
    // No selection is ever open here.
}

void RewardPlayer::closeLibraryTabs()
{
    if (!m_resting) {
        m_resting = true;
        emit restingChanged();
    }
    if (m_remaining != 0) {
        m_remaining = 0;
        emit remainingChanged();
    }
    emit libraryTabsClosed();
}

} // namespace kivora
