/*
 * Keeps m_sessions in step with the linked child profiles and syncs them. refresh is a coroutine:
 * it drops sessions whose endpoint no longer matches, opens the absent ones, then awaits each sync
 * and, where a cloud scope still lacks it, the subscription. reset can run while a pass is
 * suspended, so it raises m_epoch, which the pass compares with its own copy. Services must be
 * handed in before a pass can do anything.
 */
#include "Kivora/Chat/MacChat.h"

#include "Kivora/Pairing/MacPairing.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Session/ChildSession.h"

#include <QPointer>

namespace kivora {

MacChat::Services MacChat::Services::family(ChildSession &session, MacPairing &pairing)
{
    return {[&session] { return session.profiles(); }, [&pairing] { return pairing.installation(); },
            [&pairing](const ChatEndpoint &endpoint) {
                return std::make_unique<ChatSession>(endpoint, pairing.service());
            },
            [&pairing](bool shared) { return pairing.service().ensureChatSubscription(false, shared); }};
}

MacChat &MacChat::shared()
{
    // Never deleted, so its sessions are not torn down during static destruction at exit.
    static MacChat *chat = new MacChat();
    return *chat;
}

MacChat::MacChat(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

MacChat::~MacChat()
{
    qDeleteAll(m_sessions);
}

ChatSession *MacChat::sessionFor(const QString &profile) const
{
    return session(QUuid::fromString(profile));
}

int MacChat::unreadTotalFor(const QUuid &profile) const
{
    const ChatSession *chat = session(profile);
    return chat ? chat->unreadTotal() : 0;
}

QCoro::Task<> MacChat::refresh()
{
    // m_refreshing admits one pass at a time; a call during a running pass returns without queuing
    // another.
    if (m_refreshing || !m_services.installation)
        co_return;
    const QUuid device = QUuid::fromString(m_services.installation());
    if (device.isNull())
        co_return;
    setRefreshing(true);
    const int epoch = m_epoch;
    // The chat may be destroyed while the coroutine is suspended, so self is tested after each
    // co_await before a member is touched.
    const QPointer<MacChat> self(this);

    const QList<ChildProfile> profiles = m_services.profiles();
    QList<std::pair<ChildProfile, ChatEndpoint>> linked;
    for (const ChildProfile &profile : profiles) {
        if (const std::optional<ChatEndpoint> endpoint = ChatEndpoint::forProfile(profile, device))
            linked.append({profile, *endpoint});
    }
    // keys() is a copy, so dropSession may take entries out during the loop. A linked profile
    // whose endpoint changed loses its session here and gets a new one below.
    for (const QUuid &profile : m_sessions.keys()) {
        const auto kept = std::find_if(linked.cbegin(), linked.cend(), [&](const auto &pair) {
            return pair.first.id == profile && pair.second == m_sessions.value(profile)->endpoint();
        });
        if (kept == linked.cend())
            dropSession(profile);
    }

    for (const auto &[profile, endpoint] : linked) {
        if (m_epoch != epoch) {
            setRefreshing(false);
            co_return;
        }
        if (!m_sessions.contains(profile.id)) {
            try {
                // After release the raw pointer is kept in m_sessions, and dropSession or the
                // destructor deletes it.
                ChatSession *opened = m_services.openSession(endpoint).release();
                connect(opened, &ChatSession::unreadChanged, this, &MacChat::unreadChanged);
                m_sessions.insert(profile.id, opened);
            } catch (const std::exception &failure) {
                setError(QString::fromUtf8(failure.what()));
                setRefreshing(false);
                co_return;
            }
            emit sessionsChanged();
            emit unreadChanged();
        }
        const QPointer<ChatSession> session = m_sessions.value(profile.id);
        co_await session->sync();
        if (!self)
            co_return;
        // A reward zone owned by someone other than the current user counts as shared. Two
        // children with such zones need one subscription: once it is made, the second finds true
        // in m_subscriptions.
        const bool shared = profile.rewardZoneOwner != QLatin1String(CloudZoneID::currentUserDefaultName);
        if (m_epoch == epoch && !m_subscriptions.contains(shared)) {
            bool made = false;
            try {
                co_await m_services.ensureSubscription(shared);
                made = true;
            } catch (const std::exception &) {
                // Tried again by the next pass.
            }
            if (!self)
                co_return;
            if (made)
                m_subscriptions.insert(shared);
        }
    }
    // A pass overtaken by reset must leave the error alone.
    if (m_epoch == epoch)
        setError(std::nullopt);
    setRefreshing(false);
}

void MacChat::reset()
{
    ++m_epoch;
    for (const QUuid &profile : m_sessions.keys())
        dropSession(profile);
    m_subscriptions.clear();
    setError(std::nullopt);
}

void MacChat::dropSession(const QUuid &profile)
{
    // Taken out before the signals, so a listener that asks for the session finds none.
    ChatSession *session = m_sessions.take(profile);
    session->lock();
    // A pass of the session may still be waiting for the cloud; it ends at its next check.
    session->disconnect(this);
    session->deleteLater();
    emit sessionsChanged();
    emit unreadChanged();
}

void MacChat::setError(const std::optional<QString> &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void MacChat::setRefreshing(bool refreshing)
{
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
}

} // namespace kivora
