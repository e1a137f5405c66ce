#pragma once

#include "Kivora/Chat/ChatMessageList.h"
#include "Kivora/Chat/VoiceComposer.h"
#include "KivoraCore/Chat/ChatMessage.h"
#include "KivoraCore/Chat/ChatSession.h"

#include <QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

/// The screen state of the child's conversation with one parent phone: the newest messages
/// of that contact (40 at first, 40 more per "查看更早消息", and each one that arrives while
/// shown, so none is pushed out from under the reader) with the markers of lost messages
/// among them (kept while this screen lives, after the child has seen them), the typed
/// text, the screen's last failure and the voice composer with its ticker. The QML view draws it and calls
/// its actions; a new contact gets a new object.
///
/// GUI thread. Follows the session (a new revision reloads the rows, a lost availability
/// stops audio and clears the text) and the window's activity (the scene phase).
class ChatConversation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::ChatSession *session READ sessionObject WRITE setSessionObject NOTIFY inputsChanged)
    Q_PROPERTY(QString contact READ contactText WRITE setContactText NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY inputsChanged)
    Q_PROPERTY(kivora::VoiceComposer *voice READ voice CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY stateChanged)
    Q_PROPERTY(kivora::ChatMessageList *rows READ rows CONSTANT)
    Q_PROPERTY(bool earlier READ earlier NOTIFY rowsChanged)
    Q_PROPERTY(QString loadingAudio READ loadingAudioText NOTIFY stateChanged)
    Q_PROPERTY(bool contactActive READ contactActive NOTIFY stateChanged)
    Q_PROPERTY(bool audioBusy READ audioBusy NOTIFY stateChanged)
    Q_PROPERTY(bool canSendText READ canSendText NOTIFY textChanged)
    Q_PROPERTY(Phase phase READ phase WRITE setPhase NOTIFY stateChanged)

public:
    /// The window's scene phase, from the application's state unless a test sets it.
    enum class Phase { Active, Inactive, Background };
    Q_ENUM(Phase)

    static constexpr int pageSize = 40;

    explicit ChatConversation(QObject *parent = nullptr);
    ChatConversation(ChatSession *session, const QUuid &contact, const QString &title, QObject *parent = nullptr);
    ~ChatConversation() override;

    ChatSession *sessionObject() const;
    void setSessionObject(ChatSession *chat);
    QString contactText() const;
    void setContactText(const QString &contact);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    VoiceComposer *voice() const { return m_voice; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    const std::optional<QString> &problem() const { return m_problem; }
    QString errorLine() const;
    /// The shown messages as the view's model, newest first.
    ChatMessageList *rows() const { return m_model; }
    const QList<ChatMessage> &messages() const { return m_rows; }
    bool earlier() const { return m_earlier; }
    int limit() const { return m_limit; }
    QString loadingAudioText() const;
    bool contactActive() const;
    bool audioBusy() const;
    bool canSendText() const { return !m_text.trimmed().isEmpty(); }
    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);

    /// Reads the newest `limit` messages (one more tells whether older ones exist) and,
    /// while the window is active, marks the contact read.
    Q_INVOKABLE void reload();
    /// Shows 40 more older messages (the model's fetchMore); the id of the row that was the
    /// oldest shown ("" when none).
    Q_INVOKABLE QString loadEarlier();
    /// Sends the typed text (`voice` false) or the voice draft, then starts a sync pass.
    Q_INVOKABLE void send(bool voice);
    /// Fetches and plays, pauses or resumes the voice message `id`.
    Q_INVOKABLE void playVoice(const QString &id);
    Q_INVOKABLE void startRecording();
    /// "结束录音".
    Q_INVOKABLE void finishRecording();
    /// "试听" / "暂停" of the draft.
    Q_INVOKABLE void togglePreview();
    /// "取消".
    Q_INVOKABLE void cancelVoice();
    /// Ends a recording without keeping it, drops the draft and stops playback.
    Q_INVOKABLE void stopAudio();

signals:
    void inputsChanged();
    void textChanged();
    void stateChanged();
    void rowsChanged();

private:
    void follow();
    void followApplicationState();
    void setProblem(const std::optional<QString> &problem);
    void sessionAvailabilityChanged();
    void contactsChanged();
    void voiceChanged();
    void tick();
    QCoro::Task<> play(ChatMessage message, int playback);
    /// The pages asked for and the messages that arrived while shown.
    int shownLimit() const { return m_limit + m_arrived; }
    /// How many messages of `read` (oldest first) run from the oldest shown one to the
    /// newest; -1 when `read` does not reach back to it.
    qsizetype shownSpan(const QList<ChatMessage> &read) const;
    /// Adds the session's markers of this contact to the ones shown, in date order.
    void keepLost(const QList<LostChatMessage> &stored);
    void emitState();
    /// Runs `action`; its failure becomes `problem`, its success clears it.
    template <typename Action>
    void attempt(Action action);

    QPointer<ChatSession> m_session;
    QUuid m_contact;
    QString m_title;
    VoiceComposer *m_voice;
    ChatMessageList *m_model;
    QString m_text;
    std::optional<QString> m_problem;
    int m_limit = pageSize;
    int m_arrived = 0;
    QList<ChatMessage> m_rows;
    /// The markers of lost messages this conversation has shown; kept after they were seen.
    QList<LostChatMessage> m_lost;
    bool m_earlier = false;
    std::optional<QUuid> m_loadingAudio;
    int m_playback = 0;
    Phase m_phase = Phase::Active;
    bool m_wasActive = false;
    bool m_wasAvailable = false;
    QTimer m_ticker;
    QList<QMetaObject::Connection> m_sessionConnections;
};

} // namespace kivora
