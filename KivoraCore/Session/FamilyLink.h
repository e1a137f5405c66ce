#pragma once

#include <QObject>
#include <QUuid>

#include <functional>

namespace kivora {

/// What the child's pages need of the family link (the pairing with the parents' phone and
/// the family chat), declared here so that the pages stand below the pairing and the chat:
/// the sync state of the side column, the end of each sync pass (offers are read again under
/// the rules it may have brought), each profile's unread family messages and the child's ask
/// for the pairing sheet. The application feeds it from its pairing and chat; the pages read
/// it and ask. One instance per program (`shared()`), confined to the GUI thread.
class FamilyLink : public QObject {
    Q_OBJECT

public:
    static FamilyLink &shared();

    explicit FamilyLink(QObject *parent = nullptr);

    bool refreshing() const { return m_refreshing; }
    bool offline() const { return m_offline; }
    bool hasLastSync() const { return m_hasLastSync; }
    /// The unread family messages of the child `profile`; 0 until a counter is set.
    int unreadMessagesFor(const QUuid &profile) const;
    /// The child asks for the pairing sheet ("请家长连接…").
    void requestPairing() { emit pairingRequested(); }

    // The application's side.
    /// A pass starts (true) or ends (false); an end emits `passFinished`.
    void setRefreshing(bool refreshing);
    void setOffline(bool offline);
    void setHasLastSync(bool hasLastSync);
    void setUnreadCounter(std::function<int(const QUuid &profile)> counter);

signals:
    /// `refreshing`, `offline` or `hasLastSync` changed.
    void syncStateChanged();
    /// A sync pass ended.
    void passFinished();
    /// Some profile's unread count may have changed (also emitted by the feeder).
    void unreadChanged();
    void pairingRequested();

private:
    bool m_refreshing = false;
    bool m_offline = false;
    bool m_hasLastSync = false;
    std::function<int(const QUuid &)> m_unreadCounter;
};

} // namespace kivora
