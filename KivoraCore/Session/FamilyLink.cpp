/*
 * Holds the sync state and unread counter that the application sets and the pages read, emitting a
 * signal when a setter takes effect. Without a counter, or for a null profile, the unread count is
 * 0.
 */
#include "KivoraCore/Session/FamilyLink.h"

namespace kivora {

FamilyLink &FamilyLink::shared()
{
    static FamilyLink *link = new FamilyLink;
    return *link;
}

FamilyLink::FamilyLink(QObject *parent) : QObject(parent) {}

int FamilyLink::unreadMessagesFor(const QUuid &profile) const
{
    return m_unreadCounter && !profile.isNull() ? m_unreadCounter(profile) : 0;
}

void FamilyLink::setRefreshing(bool refreshing)
{
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    emit syncStateChanged();
    // Comes after the new state is in place, so a listener sees `refreshing` false; a repeated
    // false returned above.
    if (!refreshing)
        emit passFinished();
}

void FamilyLink::setOffline(bool offline)
{
    if (offline == m_offline)
        return;
    m_offline = offline;
    emit syncStateChanged();
}

void FamilyLink::setHasLastSync(bool hasLastSync)
{
    if (hasLastSync == m_hasLastSync)
        return;
    m_hasLastSync = hasLastSync;
    emit syncStateChanged();
}

void FamilyLink::setUnreadCounter(std::function<int(const QUuid &)> counter)
{
    m_unreadCounter = std::move(counter);
    emit unreadChanged();
}

} // namespace kivora
