#pragma once

#include "Kivora/Assistant/AIThreadList.h"
#include "Kivora/Assistant/AITurnList.h"
#include "KivoraAI/Records/AIThread.h"
#include "KivoraAI/Records/ChatTurn.h"
#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Trainer/Trainer.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

class QImage;
class QMimeData;

namespace kivora {

class AIWorkspace;

/// The state of a child's AI chat page: the child's conversations, the one shown, the
/// question being written with its pictures, the last problem and the running send.
/// GUI thread only. The page over a workspace that failed to open only carries the
/// failure's text (`workspaceProblem`) and does nothing.
class AIChatPage : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatPage)
    Q_PROPERTY(QString workspaceProblem READ workspaceProblem CONSTANT)
    /// Upper-case UUID text of the child who chats.
    Q_PROPERTY(QString profileID READ profileIDText WRITE setProfileIDText NOTIFY profileChanged)
    /// The child's name: sent with each question and shown on the child's bubbles.
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY profileChanged)
    /// The child's school grade, sent with each question.
    Q_PROPERTY(int grade READ grade WRITE setGrade NOTIFY profileChanged)
    /// The learning model whose sign-in the page belongs to; it answers whether that sign-in
    /// is still the current one. Without one the page counts as active.
    Q_PROPERTY(kivora::Trainer *trainer READ trainer WRITE setTrainer NOTIFY profileChanged)
    /// The child's conversations, most recently changed first.
    Q_PROPERTY(kivora::AIThreadList *threads READ threadList CONSTANT)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentChanged)
    /// The stored turns of the open conversation, newest first.
    Q_PROPERTY(kivora::AITurnList *turns READ turnList CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    /// The prepared pictures waiting to go out (JPEG bytes), at most 4.
    Q_PROPERTY(QVariantList images READ imageList NOTIFY imagesChanged)
    Q_PROPERTY(int imageCount READ imageCount NOTIFY imagesChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(bool importing READ importing WRITE setImporting NOTIFY importingChanged)
    Q_PROPERTY(bool deleting READ deleting WRITE setDeleting NOTIFY deletingChanged)
    /// A send job runs.
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool canAsk READ canAsk NOTIFY askingChanged)
    /// The composer's notice; empty when none shows.
    Q_PROPERTY(QString notice READ notice NOTIFY askingChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions CONSTANT)

public:
    static constexpr qsizetype pictureLimit = 4;
    static const QString tooManyPictures;
    static const QString noClipboardPicture;

    /// A page over the run's AI workspace (AssistantWorkspace).
    explicit AIChatPage(QObject *parent = nullptr);
    /// A page over `workspace`, which must outlive it.
    AIChatPage(AIWorkspace *workspace, QObject *parent = nullptr);
    ~AIChatPage() override;

    QString workspaceProblem() const { return m_workspaceProblem; }
    QString profileIDText() const;
    void setProfileIDText(const QString &id);
    QString nickname() const { return m_nickname; }
    void setNickname(const QString &name);
    int grade() const { return m_grade; }
    void setGrade(int grade);
    Trainer *trainer() const { return m_trainer; }
    void setTrainer(Trainer *trainer);
    /// Replaces the sign-in check (tests).
    void setActive(std::function<bool()> active);

    const QList<AIThread> &threads() const { return m_threads; }
    AIThreadList *threadList() const { return m_threadList; }
    const std::optional<AIThread> &current() const { return m_current; }
    bool hasCurrent() const { return m_current.has_value(); }
    QString currentTitle() const { return m_current ? m_current->title : QString(); }
    const QList<ChatTurn> &turns() const { return m_turns; }
    AITurnList *turnList() const { return m_turnList; }
    /// {id, fromChild, text, images} per stored turn of the open conversation, oldest first.
    QVariantList turnRows() const;
    QString text() const { return m_text; }
    void setText(const QString &text);
    const QList<QByteArray> &images() const { return m_images; }
    QVariantList imageList() const;
    int imageCount() const { return int(m_images.size()); }
    QString problem() const { return m_problem.value_or(QString()); }
    bool importing() const { return m_importing; }
    void setImporting(bool importing);
    bool deleting() const { return m_deleting; }
    void setDeleting(bool deleting);
    bool sending() const { return m_job.has_value(); }
    bool canAsk() const;
    QString notice() const;
    QStringList suggestions() const;

    /// The page came on screen: reads the conversations and opens the latest of the
    /// service in use (or a new one).
    Q_INVOKABLE void loadThreads();
    /// The page left the screen: the running send is cancelled.
    Q_INVOKABLE void disappear() { stop(); }
    /// Shows the conversation at `index` of `threads`, or a new one for -1.
    Q_INVOKABLE void openAt(int index);
    void open(const std::optional<AIThread> &thread);
    Q_INVOKABLE void deleteCurrent();
    /// The file picker's choice.
    Q_INVOKABLE void importFiles(const QList<QUrl> &files);
    /// The file picker failed with `message`.
    Q_INVOKABLE void importFailed(const QString &message);
    /// Adds prepared copies of pictures (file or clipboard bytes). Throws PairingFailure
    /// "每次最多可添加 4 张图片。" or the preparation's sentence; adds nothing then.
    void addImages(const QList<QByteArray> &blocks);
    /// Adds the picture on the clipboard ("粘贴图片", or pasted into the editor).
    Q_INVOKABLE void pasteFromClipboard();
    /// Adds the picture `data` holds, as the clipboard gave it.
    void paste(const QMimeData *data);
    Q_INVOKABLE void removePicture(int index);
    Q_INVOKABLE void send();
    Q_INVOKABLE void stop();

signals:
    void profileChanged();
    void currentChanged();
    void textChanged();
    void imagesChanged();
    void problemChanged();
    void importingChanged();
    void deletingChanged();
    void sendingChanged();
    void askingChanged();

private:
    void followWorkspace();
    void settingsChanged();
    void routeChanged();
    bool isActive() const;
    void setProblem(const std::optional<QString> &problem);
    void setJob(const std::optional<CancellationToken> &job);
    void setThreads(const QList<AIThread> &threads);
    void addPrepared(qsizetype count, const std::function<QByteArray(qsizetype)> &prepare);
    QCoro::Task<> runSend(CancellationToken token);

    AIWorkspace *m_workspace = nullptr;
    QString m_workspaceProblem;
    QUuid m_profileID;
    QString m_nickname;
    int m_grade = 3;
    QPointer<Trainer> m_trainer;
    std::function<bool()> m_active;
    QList<AIThread> m_threads;
    AIThreadList *m_threadList;
    AITurnList *m_turnList;
    std::optional<AIThread> m_current;
    QList<ChatTurn> m_turns;
    QString m_text;
    QList<QByteArray> m_images;
    std::optional<QString> m_problem;
    bool m_importing = false;
    bool m_deleting = false;
    std::optional<CancellationToken> m_job;
    std::optional<QString> m_route;
    bool m_enabled = false;
};

} // namespace kivora
