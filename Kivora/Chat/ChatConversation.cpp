/*
 * Keeps one chat screen in step with its session. New revisions, a new contact and a return to the
 * foreground lead to reload, which reads the messages, merges in the lost markers and fills the
 * list model. User actions go to the session or the voice composer, and what they throw ends in
 * setProblem. m_playback works as a ticket: playVoice, startRecording and stopAudio raise it, and
 * a download that comes back with an old number is dropped.
 */
#include "Kivora/Chat/ChatConversation.h"

#include "Kivora/Chat/VoiceComposer.h"
#include "KivoraCore/Chat/ChatFailureText.h"
#include "KivoraCore/Chat/ChatSession.h"
#include "KivoraCore/Foundation/UuidText.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kivora {

namespace {

QString chatIdText(const QUuid &id)
{
    return uuidText(id);
}

// The sentence of the failure being handled; a cloud failure (a voice download) in Chinese.
QString chatFailureSentence()
{
    // Call this only inside a catch block; elsewhere there is no current exception to describe.
    return chatFailureText(std::current_exception());
}

// Starts a coroutine that the caller does not wait for; it runs on in the event loop.
void runConversationTask(QCoro::Task<> &&task)
{
    // Dropping the handle does not cancel the coroutine, so a task started here must itself check
    // that the objects it uses still exist, as play does.
    [[maybe_unused]] QCoro::Task<> running = std::move(task);
}

} // namespace

ChatConversation::ChatConversation(QObject *parent)
    : QObject(parent)
    , m_voice(new VoiceComposer(this))
    , m_model(new ChatMessageList(this))
{
    m_ticker.setInterval(200);
    connect(&m_ticker, &QTimer::timeout, this, &ChatConversation::tick);
    connect(m_voice, &VoiceComposer::changed, this, &ChatConversation::voiceChanged);
    connect(m_voice, &VoiceComposer::playbackFailed, this, [this](const QString &sentence) { setProblem(sentence); });
    followApplicationState();
}

ChatConversation::ChatConversation(ChatSession *session, const QUuid &contact, const QString &title, QObject *parent)
    : ChatConversation(parent)
{
    // Contact and title are set directly and the session last, so follow runs once with everything
    // in place.
    m_contact = contact;
    m_title = title;
    setSessionObject(session);
}

ChatConversation::~ChatConversation()
{
    // The screen goes away: nothing keeps recording or sounding.
    m_ticker.stop();
    ++m_playback;
    // Disconnected before discarding, so that the composer's signals no longer reach an object
    // being destroyed.
    m_voice->disconnect(this);
    m_voice->discard();
}

ChatSession *ChatConversation::sessionObject() const
{
    return m_session.data();
}

void ChatConversation::setSessionObject(ChatSession *chat)
{
    if (chat == m_session)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_sessionConnections))
        disconnect(connection);
    m_sessionConnections.clear();
    m_session = chat;
    if (chat) {
        m_sessionConnections = {
            connect(chat, &ChatSession::revisionChanged, this, &ChatConversation::reload),
            connect(chat, &ChatSession::availableChanged, this, &ChatConversation::sessionAvailabilityChanged),
            connect(chat, &ChatSession::contactsChanged, this, &ChatConversation::contactsChanged),
            connect(chat, &ChatSession::errorChanged, this, &ChatConversation::emitState),
            connect(chat, &ChatSession::noticeChanged, this, &ChatConversation::emitState)};
        // Taken at once, so that the first availability signal is compared with this session's
        // real state, not the former one's.
        m_wasAvailable = chat->available();
    }
    m_model->startOver();
    emit inputsChanged();
    follow();
}

QString ChatConversation::contactText() const
{
    return m_contact.isNull() ? QString() : chatIdText(m_contact);
}

void ChatConversation::setContactText(const QString &contact)
{
    const QUuid id = QUuid::fromString(contact);
    if (id == m_contact)
        return;
    m_contact = id;
    m_model->startOver();
    emit inputsChanged();
    follow();
}

void ChatConversation::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit inputsChanged();
}

void ChatConversation::follow()
{
    // The starting value for contactsChanged, which stops audio only when a contact goes from
    // active to inactive.
    m_wasActive = contactActive();
    if (m_session && !m_contact.isNull())
        reload();
    emitState();
}

void ChatConversation::followApplicationState()
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    const auto phaseOf = [](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive:
            return Phase::Active;
        case Qt::ApplicationInactive:
            return Phase::Inactive;
        default:
            return Phase::Background;
        }
    };
    // Written directly instead of through setPhase: during construction there is nothing to reload
    // or stop.
    m_phase = phaseOf(application->applicationState());
    connect(application, &QGuiApplication::applicationStateChanged, this, [this, phaseOf](Qt::ApplicationState state) {
        setPhase(phaseOf(state));
    });
}

void ChatConversation::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    // Must be set before reload, which marks messages read only in the active phase. This is how
    // messages that came in while the window was away get marked on return.
    m_phase = phase;
    if (phase == Phase::Active)
        reload();
    else
        stopAudio();
    emitState();
}

void ChatConversation::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

QString ChatConversation::errorLine() const
{
    // The screen's own problem hides the session's error, which in turn hides the session's
    // notice.
    if (m_problem)
        return *m_problem;
    if (!m_session)
        return QString();
    // The session's failure, else the records its last pass left out.
    return m_session->error() ? *m_session->error() : m_session->notice();
}

QString ChatConversation::loadingAudioText() const
{
    return m_loadingAudio ? chatIdText(*m_loadingAudio) : QString();
}

bool ChatConversation::contactActive() const
{
    return m_session && m_session->canSend(m_contact);
}

bool ChatConversation::audioBusy() const
{
    return m_voice->recording() || m_voice->playing().has_value() || m_voice->previewing();
}

void ChatConversation::reload()
{
    if (!m_session)
        return;
    QList<ChatMessage> messages;
    QList<LostChatMessage> stored;
    try {
        stored = m_session->lostMessages(m_contact);
        // One message more than shown is asked for: with a limit of 40, a 41st proves that older
        // ones exist.
        messages = m_session->messages(m_contact, shownLimit() + 1);
        // Messages that came in since the last read (a parent's phone may date one earlier
        // than the newest shown) join the shown ones instead of pushing the oldest shown
        // ones out from under the reader.
        qsizetype span = shownSpan(messages);
        // A span of -1 means the oldest shown row was not reached. If 3 messages join 40 shown
        // ones, that row is the 43rd from the end and missing among the 41 read, so the limit
        // grows to 80 and the second read finds it. The size check ends the loop once the whole
        // conversation has been read, for instance when the row is gone.
        while (span < 0 && messages.size() > shownLimit()) {
            m_arrived += pageSize;
            messages = m_session->messages(m_contact, shownLimit() + 1);
            span = shownSpan(messages);
        }
        // The row was found, but only as the extra message. With 1 arrival, 41 are read and the
        // span is 41, so m_arrived becomes 41 - 40 = 1 and the new read asks for 42.
        if (span > shownLimit()) {
            m_arrived = int(span) - m_limit;
            messages = m_session->messages(m_contact, shownLimit() + 1);
        }
    } catch (...) {
        // m_rows and the model are still untouched here, so a failed read leaves the former
        // messages on screen.
        setProblem(chatFailureSentence());
        return;
    }
    m_earlier = shownLimit() < messages.size();
    // Drops the extra oldest message: 41 read with a limit of 40 start at index 1. With only 12
    // read, the difference of -28 is raised to 0.
    m_rows = messages.mid(std::max<qsizetype>(0, messages.size() - shownLimit()));
    keepLost(stored);
    QList<LostChatMessage> lost = m_lost;
    // A marker older than the oldest shown message waits for its page.
    if (m_earlier && !m_rows.isEmpty())
        lost.removeIf([this](const LostChatMessage &marker) { return marker.date < m_rows.first().date; });
    m_model->show(m_rows, m_session->endpoint().side(), m_session->pending(), lost);
    m_model->setFetchOlder([this] { loadEarlier(); }, m_earlier);
    emit rowsChanged();
    if (m_phase == Phase::Active) {
        m_session->markRead(m_contact);
        // Seen now: the store forgets them, this conversation keeps showing them.
        QList<QUuid> seen;
        // Walks the filtered list, so a marker held back for an older page is not reported as seen
        // and stays in the store until it is really shown.
        for (const LostChatMessage &marker : std::as_const(lost)) {
            if (stored.contains(marker))
                seen.append(marker.id);
        }
        m_session->markLostSeen(seen);
    }
}

void ChatConversation::keepLost(const QList<LostChatMessage> &stored)
{
    for (const LostChatMessage &marker : stored) {
        if (m_lost.contains(marker))
            continue;
        // Finds the first kept marker that is later by date, then by id, so equal dates still have
        // a fixed order. If none is later, the new one goes to the end.
        const auto later = std::find_if(m_lost.begin(), m_lost.end(), [&marker](const LostChatMessage &kept) {
            return std::tie(marker.date, marker.id) < std::tie(kept.date, kept.id);
        });
        m_lost.insert(later, marker);
    }
}

qsizetype ChatConversation::shownSpan(const QList<ChatMessage> &read) const
{
    if (m_rows.isEmpty())
        return 0;
    const QUuid oldestShown = m_rows.first().id;
    // Counts from the found row to the end, both included: index 1 of 41 messages gives 40. With
    // no rows shown yet the result is 0, which makes reload widen nothing.
    for (qsizetype index = read.size() - 1; index >= 0; --index) {
        if (read[index].id == oldestShown)
            return read.size() - index;
    }
    return -1;
}

QString ChatConversation::loadEarlier()
{
    // Remembered before reload replaces m_rows; afterwards the first row may be an older one.
    const QString oldest = m_rows.isEmpty() ? QString() : chatIdText(m_rows.first().id);
    m_limit += pageSize;
    reload();
    return oldest;
}

void ChatConversation::send(bool voice)
{
    if (!m_session)
        return;
    try {
        if (voice)
            m_session->send(m_contact, std::nullopt, m_voice->draft(), m_voice->elapsed());
        else
            m_session->send(m_contact, m_text, std::nullopt, std::nullopt);
    } catch (...) {
        // Returns before anything is cleared, so the typed text or the recorded draft is still
        // there for another try.
        setProblem(chatFailureSentence());
        return;
    }
    // The session's own change already showed the new message (revisionChanged).
    if (voice)
        m_voice->discard();
    else
        setText(QString());
    runConversationTask(m_session->sync());
    setProblem(std::nullopt);
}

void ChatConversation::playVoice(const QString &id)
{
    const QUuid wanted = QUuid::fromString(id);
    const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                    [&wanted](const ChatMessage &message) { return message.id == wanted; });
    if (!m_session || found == m_rows.cend())
        return;
    // Raising the number makes any download still under way outdated, so only the message asked
    // for last can start to sound.
    const int playback = ++m_playback;
    m_loadingAudio = wanted;
    emitState();
    runConversationTask(play(*found, playback));
}

QCoro::Task<> ChatConversation::play(ChatMessage message, int playback)
{
    const QPointer<ChatConversation> self(this);
    const QPointer<ChatSession> session = m_session;
    std::optional<QString> failure;
    try {
        // During this wait the conversation may be destroyed or the rows replaced. The message is
        // therefore a copy, and self is tested before m_playback, which is itself a member. An
        // outdated call leaves m_loadingAudio alone, since whoever raised the number has already
        // set or cleared it.
        const QByteArray bytes = co_await session->audio(message);
        if (!self || playback != m_playback)
            co_return;
        m_voice->toggle(bytes, message.id);
    } catch (...) {
        if (!self || playback != m_playback)
            co_return;
        failure = chatFailureSentence();
    }
    // Without a failure this clears the problem shown before.
    setProblem(failure);
    m_loadingAudio.reset();
    emitState();
}

void ChatConversation::startRecording()
{
    // A voice message still being fetched must not start playing into the recording.
    ++m_playback;
    m_loadingAudio.reset();
    try {
        m_voice->start();
    } catch (...) {
        setProblem(chatFailureSentence());
    }
    emitState();
}

template <typename Action>
void ChatConversation::attempt(Action action)
{
    try {
        action();
    } catch (...) {
        setProblem(chatFailureSentence());
        return;
    }
    setProblem(std::nullopt);
}

void ChatConversation::finishRecording()
{
    attempt([this] { m_voice->finish(); });
}

void ChatConversation::togglePreview()
{
    // Does nothing without a draft. The bytes are copied into the action, and the empty id stands
    // in the place where play passes a message's id.
    if (const std::optional<QByteArray> &draft = m_voice->draft())
        attempt([this, bytes = *draft] { m_voice->toggle(bytes, std::nullopt); });
}

void ChatConversation::cancelVoice()
{
    m_voice->discard();
}

void ChatConversation::stopAudio()
{
    ++m_playback;
    m_loadingAudio.reset();
    m_voice->discard();
    emitState();
}

void ChatConversation::sessionAvailabilityChanged()
{
    const bool available = m_session && m_session->available();
    // Acts only on the change from available to unavailable, so a repeated signal does not clear
    // the text again.
    if (m_wasAvailable && !available) {
        stopAudio();
        setText(QString());
    }
    m_wasAvailable = available;
    contactsChanged();
}

void ChatConversation::contactsChanged()
{
    const bool active = contactActive();
    if (m_wasActive && !active)
        stopAudio();
    m_wasActive = active;
    emitState();
}

void ChatConversation::voiceChanged()
{
    // start() on a running timer begins its interval anew, so frequent changes could put off the
    // next tick again and again; hence the isActive check.
    if (audioBusy() && !m_ticker.isActive())
        m_ticker.start();
    else if (!audioBusy())
        m_ticker.stop();
    emitState();
}

void ChatConversation::tick()
{
    try {
        m_voice->tick();
    } catch (...) {
        // The sentence must be taken while the exception is being handled. The recording or
        // playback is then given up instead of being continued after a failed tick.
        setProblem(chatFailureSentence());
        m_voice->discard();
    }
}

void ChatConversation::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emitState();
}

void ChatConversation::emitState()
{
    // One signal serves several properties, so each emission makes the view read errorLine,
    // loadingAudio, contactActive, audioBusy and phase again.
    emit stateChanged();
}

} // namespace kivora
