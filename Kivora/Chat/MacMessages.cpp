/*
 * Derives what the family messages page shows from the current profile, the chat controller and
 * that profile's session. Getters compute their answers on request; the stored state is mainly the
 * profile, the chosen contact and the contact ids last seen. Session signals run
 * applySelectionRule before changed is emitted, so readers see a selection already adjusted to the
 * contacts. followSession moves those connections when the controller's session for the profile
 * becomes another one.
 */
#include "Kivora/Chat/MacMessages.h"

#include "Kivora/Chat/MacChat.h"
#include "KivoraCore/Chat/ChatSession.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Session/ChildSession.h"

#include <QVariantMap>

namespace kivora {

namespace {

QString messagesIdText(const QUuid &id)
{
    return uuidText(id);
}

} // namespace

MacMessages::MacMessages(QObject *parent)
    : MacMessages(MacChat::shared(), [] { return ChildSession::shared().profiles(); }, parent)
{
    // The profiles are read afresh on request, so a change needs only the signal. Only this
    // constructor listens for it; the other one gets just a function to read them.
    connect(&ChildSession::shared(), &ChildSession::profilesChanged, this, &MacMessages::changed);
}

MacMessages::MacMessages(MacChat &chat, std::function<QList<ChildProfile>()> profiles, QObject *parent)
    : QObject(parent)
    , m_chat(chat)
    , m_profiles(std::move(profiles))
{
    connect(&m_chat, &MacChat::sessionsChanged, this, &MacMessages::followSession);
    connect(&m_chat, &MacChat::errorChanged, this, &MacMessages::changed);
}

QString MacMessages::profile() const
{
    return m_profile.isNull() ? QString() : messagesIdText(m_profile);
}

void MacMessages::setProfile(const QString &profile)
{
    // Text that is no valid id parses to the null id, which profile() reports as no profile.
    const QUuid id = QUuid::fromString(profile);
    if (id == m_profile)
        return;
    m_profile = id;
    // A contact chosen for the previous child must not carry over; followSession then applies the
    // selection rule to the new session's contacts.
    m_selected.reset();
    emit profileChanged();
    followSession();
}

std::optional<ChildProfile> MacMessages::childProfile() const
{
    for (const ChildProfile &profile : m_profiles()) {
        if (profile.id == m_profile)
            return profile;
    }
    return std::nullopt;
}

ChatSession *MacMessages::session() const
{
    return m_chat.session(m_profile);
}

MacMessages::Shown MacMessages::shown() const
{
    const std::optional<ChildProfile> profile = childProfile();
    // Without a family the answer is NoPhone even if a session is still open.
    if (!profile || !profile->family)
        return Shown::NoPhone;
    return session() ? Shown::Conversations : Shown::Loading;
}

QString MacMessages::loadingText() const
{
    return m_chat.error().value_or(loadingDefaultText);
}

QVariantList MacMessages::contacts() const
{
    QVariantList rows;
    ChatSession *chat = session();
    if (!chat)
        return rows;
    for (const ChatContact &contact : chat->contacts()) {
        QString preview = QStringLiteral("已停用");
        // A contact that cannot be written to keeps the disabled label, even when it has a latest
        // message.
        if (chat->canSend(contact.id)) {
            const auto latest = chat->latest().constFind(contact.id);
            preview = latest == chat->latest().cend() ? QStringLiteral("开始聊天") : latest->preview();
        }
        rows.append(QVariantMap{{QStringLiteral("id"), messagesIdText(contact.id)},
                                {QStringLiteral("name"), contact.name},
                                {QStringLiteral("initial"), contact.name.left(contact.name.isEmpty() ? 0 : 1)},
                                {QStringLiteral("preview"), preview},
                                {QStringLiteral("unread"), chat->unread().value(contact.id)},
                                {QStringLiteral("selected"), m_selected == contact.id}});
    }
    return rows;
}

QString MacMessages::selected() const
{
    return m_selected ? messagesIdText(*m_selected) : QString();
}

void MacMessages::setSelected(const QString &contact)
{
    const QUuid id = QUuid::fromString(contact);
    const std::optional<QUuid> wanted = id.isNull() ? std::nullopt : std::optional(id);
    if (wanted == m_selected)
        return;
    m_selected = wanted;
    emit changed();
}

QString MacMessages::selectedName() const
{
    ChatSession *chat = session();
    if (!chat || !m_selected)
        return {};
    for (const ChatContact &contact : chat->contacts()) {
        if (contact.id == *m_selected)
            return contact.name;
    }
    return {};
}

bool MacMessages::showsConversation() const
{
    ChatSession *chat = session();
    // setSelected takes any valid id without looking it up, so the choice counts only if it is
    // among the ids applySelectionRule recorded.
    return chat && chat->available() && m_selected && m_contactIDs.contains(*m_selected);
}

QString MacMessages::cardTitle() const
{
    ChatSession *chat = session();
    return chat && chat->contacts().isEmpty() ? QStringLiteral("还没有可联系的家长") : QStringLiteral("选择一位家长");
}

QString MacMessages::cardText() const
{
    ChatSession *chat = session();
    // A session's error takes the place of both hints.
    if (chat && chat->error())
        return *chat->error();
    if (!chat || chat->contacts().isEmpty())
        return QStringLiteral("请家长在 iPhone 的「消息」里给手机起个名字，之后就能在这里找到家长了。");
    return QStringLiteral("点一下左边的家长名字，就可以看消息、说说话。");
}

// QCoro starts a task as soon as it is called, and the pass runs on after the Task object goes out
// of scope.
void MacMessages::refreshChat()
{
    // The page does not wait for the pass; a pass already running makes it return at once.
    [[maybe_unused]] QCoro::Task<> pass = m_chat.refresh();
}

void MacMessages::followSession()
{
    ChatSession *chat = session();
    if (chat != m_followed) {
        for (const QMetaObject::Connection &connection : std::as_const(m_sessionConnections))
            disconnect(connection);
        m_sessionConnections.clear();
        m_followed = chat;
        // Emptied so that applySelectionRule cannot mistake equal ids in the new session for ones
        // already handled.
        m_contactIDs.clear();
        if (chat) {
            const auto update = [this] {
                applySelectionRule();
                emit changed();
            };
            m_sessionConnections = {connect(chat, &ChatSession::contactsChanged, this, update),
                                    connect(chat, &ChatSession::unreadChanged, this, update),
                                    connect(chat, &ChatSession::revisionChanged, this, update),
                                    connect(chat, &ChatSession::availableChanged, this, update),
                                    connect(chat, &ChatSession::errorChanged, this, update)};
        }
    }
    applySelectionRule();
    emit changed();
}

// Run when the split view first shows and whenever the contact ids change.
void MacMessages::applySelectionRule()
{
    ChatSession *chat = session();
    QList<QUuid> ids;
    if (chat) {
        for (const ChatContact &contact : chat->contacts())
            ids.append(contact.id);
    }
    // Unchanged ids leave the choice to the user: with A as the one contact, a selection the user
    // cleared stays cleared when the unread count changes. Empty lists go on, so that a leftover
    // selection is dropped.
    if (ids == m_contactIDs && !m_contactIDs.isEmpty())
        return;
    m_contactIDs = ids;
    // A single contact is chosen automatically. With several, a choice stays while its contact is
    // listed: with A chosen, ids going from A, B to B, C clear it.
    if (ids.size() == 1)
        m_selected = ids.first();
    else if (m_selected && !ids.contains(*m_selected))
        m_selected.reset();
}

} // namespace kivora
