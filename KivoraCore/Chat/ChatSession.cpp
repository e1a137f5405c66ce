/*
 * Runs one endpoint's chat on top of a local store and a cloud transport, holding an in-memory
 * picture (contacts, latest messages, unread counts, pending ids) for its observers. Sending only
 * writes to the store and refreshes that picture; a sync pass later fetches contacts, applies the
 * cloud's changes page by page, then uploads the queue. Work that suspends remembers the epoch it
 * began under and compares it on resuming, because a lock or the session's destruction may have
 * happened in between. The setters signal only real changes, while each reload raises the
 * revision.
 */
#include "KivoraCore/Chat/ChatSession.h"

#include "KivoraCore/Chat/ChatFailureText.h"

#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Household/BindingLoss.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QPointer>

#include <cmath>
#include <numeric>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

// The lock is persisted as a single byte. The count-and-character constructor matters for the zero
// byte below: built from a plain literal, the array would end at the NUL and be empty.
const QByteArray chatLockedByte(1, '\x01');
const QByteArray chatOpenByte(1, '\x00');

/// Thrown inside a pass when the session was locked, dropped or replaced meanwhile.
struct ChatPassStopped {};

// Has to run after a co_await and before any member is touched: the QPointer is null once the
// session is destroyed, and a raised epoch means it was locked. A pass begun at epoch 3 stops here
// when a lock has made it 4.
void guardChatPass(const QPointer<ChatSession> &session, int epoch)
{
    if (!session || session->epoch() != epoch)
        throw ChatPassStopped();
}

bool locksChatSession(const std::exception_ptr &failure)
{
    return BindingLoss::isBindingLost(failure);
}

// Rethrows to learn the concrete type, so the pointer must not be null. An exception that is not a
// CloudError counts as not expired.
bool isExpiredChatCursor(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CloudError &error) {
        return error.code() == CloudErrorCode::ChangeTokenExpired;
    } catch (...) {
        return false;
    }
}

} // namespace

ChatSession::ChatSession(const ChatEndpoint &endpoint, ChatTransport &service, QObject *parent)
    : ChatSession(endpoint, service, ChatStore::open(endpoint), parent)
{
}

ChatSession::ChatSession(const ChatEndpoint &endpoint, ChatTransport &service, std::unique_ptr<ChatStore> store,
                         QObject *parent)
    : QObject(parent)
    , m_endpoint(endpoint)
    , m_service(service)
    , m_store(std::move(store))
{
    restore();
}

// Without stored contacts the session starts unavailable, until a pass has read them from the
// cloud.
void ChatSession::restore()
{
    const std::optional<QByteArray> contacts = m_store->state(ChatStore::contactsKey);
    if (contacts) {
        m_contacts = Json::decode<QList<ChatContact>>(Json::parse(*contacts));
        if (const std::optional<QByteArray> active = m_store->state(ChatStore::activeKey)) {
            const QList<QUuid> ids = Json::decode<QList<QUuid>>(Json::parse(*active));
            m_activeIDs = QSet<QUuid>(ids.cbegin(), ids.cend());
        }
        // Only the locked byte locks: a missing entry compares unequal to it and so leaves the
        // session available.
        m_available = m_store->state(ChatStore::lockedKey) != chatLockedByte;
        if (m_available)
            reload();
    }
    // lock() leaves the stored contacts in place and only sets the locked byte, so contacts just
    // decoded from a locked store have to be dropped again here.
    if (!m_available) {
        m_contacts.clear();
        m_activeIDs.clear();
    }
}

// The qint64 start value makes the sum run in 64 bits; only the result is narrowed to int.
int ChatSession::unreadTotal() const
{
    return static_cast<int>(std::accumulate(m_unread.cbegin(), m_unread.cend(), qint64(0)));
}

// Retired contacts count as known, so their history stays readable although canSend() refuses
// them.
QList<ChatMessage> ChatSession::messages(const QUuid &contact, qint64 limit)
{
    const bool known = std::any_of(m_contacts.cbegin(), m_contacts.cend(),
                                   [&contact](const ChatContact &entry) { return entry.id == contact; });
    if (!m_available || !known)
        return {};
    return m_store->page(contact, limit);
}

// Validates, stores the message as pending and refreshes the picture. Nothing is uploaded here;
// the message waits for a sync pass that finds its contact active.
void ChatSession::send(const QUuid &contact, const std::optional<QString> &text, const std::optional<QByteArray> &audio,
                       const std::optional<double> &seconds)
{
    if (!canSend(contact))
        throw PairingFailure(contactUnavailableText);
    std::optional<QString> trimmed;
    if (!seconds) {
        if (!text || audio)
            throw PairingFailure(badTextText);
        // Trimming and surrogate repair come before measuring, so the limit applies to the bytes
        // really stored. 20,000 characters of three UTF-8 bytes each make exactly 60,000 and pass,
        // one more makes 60,003 and is refused; text of blanks alone trims to 0 bytes and is
        // refused too.
        trimmed = ChatMessage::wellFormedText(text->trimmed());
        const qsizetype bytes = trimmed->toUtf8().size();
        if (bytes < 1 || bytes > maximumTextBytes)
            throw PairingFailure(badTextText);
    } else if (!std::isfinite(*seconds) || *seconds <= 0 || *seconds > maximumVoiceSeconds || !audio
               || audio->isEmpty() || text) {
        throw PairingFailure(badVoiceText);
    }
    // The id is fixed here and stored in the payload, so a repeated upload carries the same id and
    // the copy read back from the cloud meets the existing row.
    const ChatMessage message{QUuid::createUuid(), m_endpoint.family, m_endpoint.child, contact, side(),
                              Date::now(),         trimmed,           seconds};
    m_store->save(message, seconds ? audio : std::nullopt);
    reload();
}

QCoro::Task<void> ChatSession::sync()
{
    // lock() does not reset this flag, so after a lock no second pass can start until the old one
    // has wound down.
    if (m_syncing)
        co_return;
    setSyncing(true);
    const int epoch = m_epoch;
    const QPointer<ChatSession> self(this);
    std::exception_ptr failure;
    // Records left out by the pages applied in this pass; reported even when a later step fails.
    QStringList skipped;
    try {
        const ChatTransport::Contacts contacts = co_await m_service.chatContacts(m_endpoint);
        guardChatPass(self, epoch);
        QSet<QUuid> active;
        for (const ChatContact &contact : contacts.active)
            active.insert(contact.id);
        // Contacts go in before availability is raised, so a listener to availableChanged already
        // finds them.
        setContacts(contacts.active + contacts.retired, active);
        setAvailable(true);
        storeAccess();

        // The cloud's changes, page by page from the stored cursor. A read from no cursor is
        // a full read: what it does not list was deleted (while our cursor was expired).
        std::optional<QByteArray> token = m_store->state(ChatStore::cursorKey);
        bool fullRead = !token;
        QSet<QUuid> listed;
        for (;;) {
            std::optional<ChatPage> page;
            // The failure is carried out of the handler so that the epoch check comes first for
            // both outcomes: neither a page nor an error of a stopped pass is acted on.
            std::exception_ptr readFailure;
            try {
                page = co_await m_service.chatPage(m_endpoint, token);
            } catch (...) {
                readFailure = std::current_exception();
            }
            guardChatPass(self, epoch);
            if (readFailure) {
                // Only a read that used a cursor can recover from expiry. A read without one
                // rethrows, which keeps this from looping forever.
                if (!token || !isExpiredChatCursor(readFailure))
                    std::rethrow_exception(readFailure);
                token.reset();
                fullRead = true;
                // The full read starts over at its first page, so ids gathered through the expired
                // cursor must not shield messages that have since been deleted.
                listed.clear();
                continue;
            }
            m_store->apply(*page, side(), m_endpoint.contact);
            for (const ChatMessage &message : std::as_const(page->messages))
                listed.insert(message.id);
            skipped += page->skipped;
            if (!page->more)
                break;
            token = page->token;
        }
        if (fullRead)
            m_store->removeSentMessagesOutside(listed);
        setSkipped(skipped);

        // Shows what arrived before the uploads start, which may take long or fail.
        reload();
        // The queue is a snapshot: a message queued while these are uploading waits for the next
        // pass.
        const QList<ChatMessage> queued = m_store->pendingMessages();
        for (const ChatMessage &message : queued) {
            // Messages to a contact that is no longer active stay pending and are looked at again
            // in later passes.
            if (!m_activeIDs.contains(message.contact))
                continue;
            guardChatPass(self, epoch);
            const std::optional<QByteArray> audio = m_store->audio(message.id);
            co_await m_service.sendChat(message, audio, m_endpoint);
            guardChatPass(self, epoch);
            // Marked only once the upload has returned. If it throws, the row stays pending and a
            // later pass sends it again.
            m_store->markSent(message.id);
        }
        reload();
        setError(std::nullopt);
        setSyncing(false);
        co_return;
    } catch (const ChatPassStopped &) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The epoch is compared again because the failure may have surfaced after a lock; it then
    // belongs to an ended state and is dropped.
    if (failure && current(epoch)) {
        setSkipped(skipped);
        failPass(failure);
    }
    setSyncing(false);
}

// Locking comes first and leaves the error alone, so the reason set afterwards stays visible on
// the locked session.
void ChatSession::failPass(const std::exception_ptr &failure)
{
    if (locksChatSession(failure))
        lock();
    setError(chatFailureText(failure));
}

// The open byte is written last: if storing the contacts or active ids throws, an earlier lock
// stays recorded. The active ids come out of the set in no fixed order, which restore() doesn't
// mind, as it builds a set again.
void ChatSession::storeAccess()
{
    QList<QUuid> active(m_activeIDs.cbegin(), m_activeIDs.cend());
    m_store->setState(ChatStore::contactsKey, Json::serialize(Json::encode(m_contacts)));
    m_store->setState(ChatStore::activeKey, Json::serialize(Json::encode(active)));
    m_store->setState(ChatStore::lockedKey, chatOpenByte);
}

// The message is taken by value so that the coroutine frame owns it across the download. A failed
// download reaches the awaiting caller and is not put into the session's error.
QCoro::Task<QByteArray> ChatSession::audio(ChatMessage message)
{
    const bool known = std::any_of(m_contacts.cbegin(), m_contacts.cend(),
                                   [&message](const ChatContact &entry) { return entry.id == message.contact; });
    if (!m_available || !known)
        throw PairingFailure(reenterText);
    if (std::optional<QByteArray> stored = m_store->audio(message.id))
        co_return *stored;
    const int epoch = m_epoch;
    const QPointer<ChatSession> self(this);
    const QByteArray bytes = co_await m_service.chatVoice(message, m_endpoint);
    // Checked before storing, so a clip that arrives after a lock is neither saved nor returned.
    if (!self || m_epoch != epoch || !m_available)
        throw OperationCancelled();
    m_store->saveAudio(bytes, message.id);
    co_return bytes;
}

void ChatSession::markRead(const QUuid &contact)
{
    if (!m_available || m_unread.value(contact) <= 0)
        return;
    try {
        m_store->markRead(contact);
    } catch (...) {
        setError(chatFailureText(std::current_exception()));
        return;
    }
    // Works on a copy so that setUnread() sees a difference and signals it. The revision stays as
    // it is.
    QHash<QUuid, qint64> unread = m_unread;
    unread.insert(contact, 0);
    setUnread(unread);
}

QList<LostChatMessage> ChatSession::lostMessages(const QUuid &contact)
{
    if (!m_available)
        return {};
    QString account;
    QSet<QString> accounts;
    for (const ChatContact &known : std::as_const(m_contacts)) {
        accounts.insert(known.account);
        if (known.id == contact)
            account = known.account;
    }
    QList<LostChatMessage> lost = m_store->lostMessages();
    // Drops a marker only if its author is another known contact's account. With contacts on
    // accounts A and B, asking for A keeps markers by A and by an unknown C and removes those by
    // B.
    lost.removeIf([&](const LostChatMessage &marker) {
        return marker.author != account && accounts.contains(marker.author);
    });
    return lost;
}

void ChatSession::markLostSeen(const QList<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    try {
        m_store->removeLost(ids);
    } catch (...) {
        setError(chatFailureText(std::current_exception()));
    }
}

// Latest messages and counts are gathered in locals first, so a store failure while reading the
// contacts leaves both maps as they were.
void ChatSession::reload()
{
    QHash<QUuid, ChatMessage> latest;
    QHash<QUuid, qint64> unread;
    for (const ChatContact &contact : std::as_const(m_contacts)) {
        const QList<ChatMessage> newest = m_store->page(contact.id, 1);
        if (!newest.isEmpty())
            latest.insert(contact.id, newest.first());
        unread.insert(contact.id, m_store->unreadCount(contact.id));
    }
    m_latest = latest;
    setUnread(unread);
    QSet<QUuid> pending;
    for (const ChatMessage &message : m_store->pendingMessages())
        pending.insert(message.id);
    m_pending = pending;
    bumpRevision();
}

void ChatSession::lock()
{
    // Raised before anything else, so listeners to the signals below already see the new epoch and
    // suspended work is out of date from here on.
    ++m_epoch;
    emit epochChanged();
    setAvailable(false);
    setContacts({}, {});
    m_latest.clear();
    setUnread({});
    m_pending.clear();
    try {
        m_store->setState(ChatStore::lockedKey, chatLockedByte);
    } catch (const std::exception &) {
        // The lock holds in memory; the next pass writes the state again.
    }
    bumpRevision();
}

std::optional<ChatMessage> ChatSession::latestUnread(const QUuid &contact)
{
    if (!m_available)
        return std::nullopt;
    return m_store->latestUnread(contact);
}

void ChatSession::setSyncing(bool syncing)
{
    if (m_syncing == syncing)
        return;
    m_syncing = syncing;
    emit syncingChanged();
}

void ChatSession::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit availableChanged();
}

void ChatSession::setError(const std::optional<QString> &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

// Two passes in a row that leave out the same lines signal only once.
void ChatSession::setSkipped(const QStringList &skipped)
{
    if (m_skipped == skipped)
        return;
    m_skipped = skipped;
    emit noticeChanged();
}

void ChatSession::setContacts(const QList<ChatContact> &contacts, const QSet<QUuid> &active)
{
    if (m_contacts == contacts && m_activeIDs == active)
        return;
    m_contacts = contacts;
    m_activeIDs = active;
    emit contactsChanged();
}

void ChatSession::setUnread(const QHash<QUuid, qint64> &unread)
{
    if (m_unread == unread)
        return;
    m_unread = unread;
    emit unreadChanged();
}

// Signals even when no value differs, unlike the setters above.
void ChatSession::bumpRevision()
{
    ++m_revision;
    emit revisionChanged();
}

} // namespace kivora

#pragma GCC diagnostic pop
