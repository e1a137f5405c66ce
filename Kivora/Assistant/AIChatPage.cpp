/*
 * Runs the chat page of one child: its saved conversations, the open one, the draft of text and
 * pictures, and at most one question on its way. send starts runSend as a detached coroutine, and
 * m_job holds its cancellation token for as long as the page counts as sending. Conversations are
 * shown through open, which also clears the draft and the problem. A change of route cancels the
 * question and starts afresh, while switching AI on or off only stops the question.
 */
#include "Kivora/Assistant/AIChatPage.h"

#include "Kivora/Assistant/AssistantMessages.h"
#include "Kivora/Assistant/AssistantWorkspace.h"
#include "KivoraAI/Pictures/PicturePreparation.h"
#include "KivoraAI/Records/AIConnection.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Trainer/Trainer.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>

#include <exception>

namespace kivora {

const QString AIChatPage::tooManyPictures = QStringLiteral("每次最多可添加 4 张图片。");
const QString AIChatPage::noClipboardPicture = QStringLiteral("剪贴板里没有可用的图片。");

namespace {

// Turns with any other role are shown as not coming from the child.
const QString chatUserRole = QStringLiteral("user");

QByteArray readPictureFile(const QUrl &url)
{
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly))
        throw PairingFailure(QStringLiteral("无法读取所选文件：") + file.errorString());
    return file.readAll();
}

std::optional<AIThread> firstThread(const QList<AIThread> &threads, const std::function<bool(const AIThread &)> &wanted)
{
    for (const AIThread &thread : threads) {
        if (wanted(thread))
            return thread;
    }
    return std::nullopt;
}

} // namespace

AIChatPage::AIChatPage(QObject *parent)
    : QObject(parent)
    , m_threadList(new AIThreadList(this))
    , m_turnList(new AITurnList(this))
{
    const SharedAIWorkspace::Opened &opened = AssistantWorkspace::opened();
    m_workspace = opened.workspace;
    m_workspaceProblem = opened.problem;
    followWorkspace();
}

AIChatPage::AIChatPage(AIWorkspace *workspace, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_threadList(new AIThreadList(this))
    , m_turnList(new AITurnList(this))
{
    followWorkspace();
}

AIChatPage::~AIChatPage()
{
    // The coroutine is detached and can outlast the page; cancelling tells it that the answer is
    // no longer wanted.
    if (m_job)
        m_job->cancel();
}

void AIChatPage::followWorkspace()
{
    if (!m_workspace)
        return;
    // Remembered so that settingsChanged can tell which of the two moved; the signal carries no
    // old values.
    m_route = m_workspace->currentRoute();
    m_enabled = m_workspace->settings().enabled;
    connect(m_workspace, &AIWorkspace::settingsChanged, this, &AIChatPage::settingsChanged);
}

void AIChatPage::settingsChanged()
{
    const std::optional<QString> route = m_workspace->currentRoute();
    const bool enabled = m_workspace->settings().enabled;
    // Both comparisons must come before the stored values are replaced, or no change would ever be
    // seen.
    const bool routeMoved = route != m_route;
    const bool enabledMoved = enabled != m_enabled;
    m_route = route;
    m_enabled = enabled;
    if (routeMoved)
        routeChanged();
    if (enabledMoved)
        stop();
    // Sent even when neither value moved, because canAsk also depends on whether a default
    // connection exists.
    emit askingChanged();
}

void AIChatPage::routeChanged()
{
    if (m_job)
        m_job->cancel();
    setJob(std::nullopt);
    // Passing no conversation skips the store, so this cannot fail; it leaves an empty page with
    // no draft.
    open(std::nullopt);
}

QString AIChatPage::profileIDText() const
{
    return m_profileID.isNull() ? QString() : uuidText(m_profileID);
}

void AIChatPage::setProfileIDText(const QString &id)
{
    // Text that is not a UUID gives the null id, which profileIDText reads back as empty. The
    // conversations on show are not reloaded here; loadThreads does that for the id held when it
    // is called.
    const QUuid profile(id);
    if (profile == m_profileID)
        return;
    m_profileID = profile;
    emit profileChanged();
}

void AIChatPage::setNickname(const QString &name)
{
    if (name == m_nickname)
        return;
    m_nickname = name;
    emit profileChanged();
}

void AIChatPage::setGrade(int grade)
{
    if (grade == m_grade)
        return;
    m_grade = grade;
    emit profileChanged();
}

void AIChatPage::setTrainer(Trainer *trainer)
{
    if (trainer == m_trainer)
        return;
    m_trainer = trainer;
    // The closure holds a guarded pointer, so once the trainer is destroyed, or when nullptr is
    // set in place of a trainer, the page counts as inactive.
    QPointer<Trainer> held(trainer);
    m_active = [held]() { return held && held->isActive(); };
    emit profileChanged();
}

void AIChatPage::setActive(std::function<bool()> active)
{
    m_active = std::move(active);
}

bool AIChatPage::isActive() const
{
    // With no test installed the page counts as active, so it works without a trainer.
    return !m_active || m_active();
}

QVariantList AIChatPage::turnRows() const
{
    QVariantList rows;
    for (const ChatTurn &turn : m_turns) {
        QVariantList pictures;
        for (const QByteArray &picture : turn.images)
            pictures.append(picture);
        rows.append(QVariantMap{{QStringLiteral("id"), uuidText(turn.id)},
                                {QStringLiteral("fromChild"), turn.role == chatUserRole},
                                {QStringLiteral("text"), turn.text},
                                {QStringLiteral("images"), pictures}});
    }
    return rows;
}

void AIChatPage::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

QVariantList AIChatPage::imageList() const
{
    QVariantList pictures;
    for (const QByteArray &picture : m_images)
        pictures.append(picture);
    return pictures;
}

void AIChatPage::setImporting(bool importing)
{
    if (importing == m_importing)
        return;
    m_importing = importing;
    emit importingChanged();
}

void AIChatPage::setDeleting(bool deleting)
{
    if (deleting == m_deleting)
        return;
    m_deleting = deleting;
    emit deletingChanged();
}

bool AIChatPage::canAsk() const
{
    if (!m_workspace)
        return false;
    const AIPreferences &settings = m_workspace->settings();
    if (!settings.enabled || !settings.defaultConnection())
        return false;
    // A new conversation may use any current route, but a saved one continues only on the route it
    // was held on. One with destination "a" stays readable while the route is "b", but takes no
    // further questions.
    return !m_current || std::optional<QString>(m_current->destination) == m_workspace->currentRoute();
}

QString AIChatPage::notice() const
{
    // Stays empty on a new page; the text explains only why an open conversation cannot be
    // continued.
    if (canAsk() || !m_current || !m_workspace)
        return QString();
    return m_workspace->settings().enabled ? QStringLiteral("默认服务已更换。可查看这段历史，或新建对话继续提问。")
                                           : QStringLiteral("请家长启用 AI 后再提问。");
}

QStringList AIChatPage::suggestions() const
{
    return {QStringLiteral("帮我用简单的话讲讲这道题"), QStringLiteral("用英语夸夸可爱的小猫"),
            QStringLiteral("背一首适合我的古诗")};
}

void AIChatPage::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void AIChatPage::setJob(const std::optional<CancellationToken> &job)
{
    // Only a switch between sending and idle is announced; replacing one token by another is not.
    const bool was = m_job.has_value();
    m_job = job;
    if (was != m_job.has_value())
        emit sendingChanged();
}

void AIChatPage::setThreads(const QList<AIThread> &threads)
{
    m_threads = threads;
    m_threadList->show(threads);
}

void AIChatPage::loadThreads()
{
    if (!m_workspace)
        return;
    QList<AIThread> threads;
    try {
        threads = m_workspace->store().threads(m_profileID);
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
        return;
    }
    // Reached only after a successful read, so a failing store leaves the old list and
    // conversation in place.
    setThreads(threads);
    const std::optional<QString> route = m_workspace->currentRoute();
    // Picks the first conversation, in the store's order, that can be continued on the current
    // route. Without a match or a route, the page starts empty.
    open(route ? firstThread(m_threads, [&route](const AIThread &thread) { return thread.destination == *route; })
               : std::nullopt);
}

void AIChatPage::openAt(int index)
{
    // An index outside the list, such as -1, starts a new conversation.
    open(index >= 0 && index < m_threads.size() ? std::optional<AIThread>(m_threads.at(index)) : std::nullopt);
}

void AIChatPage::open(const std::optional<AIThread> &thread)
{
    QList<ChatTurn> turns;
    if (thread && m_workspace) {
        try {
            // Read into a local before any member changes: if the store throws, the open
            // conversation and the draft stay as they were.
            turns = m_workspace->store().turns(m_profileID, thread->id);
        } catch (const std::exception &failure) {
            setProblem(QString::fromUtf8(failure.what()));
            return;
        }
    }
    m_turns = turns;
    m_turnList->show(turns);
    m_current = thread;
    emit currentChanged();
    emit askingChanged();
    setText(QString());
    if (!m_images.isEmpty()) {
        m_images.clear();
        emit imagesChanged();
    }
    // Comes last and wipes any earlier message, so a problem that should remain visible must be
    // set after open, not before.
    setProblem(std::nullopt);
}

void AIChatPage::deleteCurrent()
{
    if (!m_current || !m_workspace)
        return;
    QList<AIThread> threads;
    try {
        m_workspace->store().deleteThread(m_profileID, m_current->id);
        threads = m_workspace->store().threads(m_profileID);
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
        return;
    }
    setThreads(threads);
    open(std::nullopt);
}

void AIChatPage::importFiles(const QList<QUrl> &files)
{
    if (!canAsk() || m_job)
        return;
    // Counts the whole selection before any file is read. At the limit of 4 named in the message,
    // 3 pictures held plus 2 chosen makes 5, and neither is added.
    if (m_images.size() + files.size() > pictureLimit) {
        setProblem(tooManyPictures);
        return;
    }
    try {
        addPrepared(files.size(), [&files](qsizetype index) { return preparePicture(readPictureFile(files.at(index))); });
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
    }
}

void AIChatPage::importFailed(const QString &message)
{
    setProblem(message);
}

void AIChatPage::addImages(const QList<QByteArray> &blocks)
{
    if (!canAsk() || m_job)
        return;
    // Throws where importFiles would show the message; failures in preparing a block reach the
    // caller as well.
    if (m_images.size() + blocks.size() > pictureLimit)
        throw PairingFailure(tooManyPictures);
    addPrepared(blocks.size(), [&blocks](qsizetype index) { return preparePicture(blocks.at(index)); });
}

void AIChatPage::addPrepared(qsizetype count, const std::function<QByteArray(qsizetype)> &prepare)
{
    // All pictures are prepared in a local list first. If the third of three throws, the first two
    // are not added either, and the draft is unchanged.
    QList<QByteArray> prepared;
    for (qsizetype index = 0; index < count; ++index)
        prepared.append(prepare(index));
    m_images.append(prepared);
    emit imagesChanged();
    setProblem(std::nullopt);
}

void AIChatPage::pasteFromClipboard()
{
    paste(QGuiApplication::clipboard()->mimeData());
}

void AIChatPage::paste(const QMimeData *data)
{
    // Missing data and data without an image both end as a null image. This is tested before
    // canAsk, so the child gets the message even when asking is not possible.
    const QImage image = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    if (image.isNull()) {
        setProblem(noClipboardPicture);
        return;
    }
    if (!canAsk() || m_job)
        return;
    if (m_images.size() + 1 > pictureLimit) {
        setProblem(tooManyPictures);
        return;
    }
    try {
        addPrepared(1, [&image](qsizetype) { return preparePicture(image); });
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
    }
}

void AIChatPage::removePicture(int index)
{
    if (index < 0 || index >= m_images.size())
        return;
    m_images.removeAt(index);
    emit imagesChanged();
}

void AIChatPage::send()
{
    if (!isActive() || !canAsk() || m_job)
        return;
    setProblem(std::nullopt);
    const CancellationToken token;
    // Stored before the coroutine starts. A run that finishes without waiting clears m_job itself;
    // storing the token afterwards would leave the page sending for good and block the next
    // question.
    setJob(token);
    startDetachedJob(runSend(token));
}

void AIChatPage::stop()
{
    if (m_job)
        m_job->cancel();
    // Cleared at once instead of when the coroutine ends, so a new question can be sent while the
    // cancelled one winds down.
    setJob(std::nullopt);
}

QCoro::Task<> AIChatPage::runSend(CancellationToken token)
{
    // The page may be destroyed during the wait, so what is needed before self is tested again
    // lives in locals.
    QPointer<AIChatPage> self(this);
    AIWorkspace *workspace = m_workspace;
    const QUuid child = m_profileID;
    std::function<bool()> active = [self]() { return self && self->isActive(); };
    std::exception_ptr failure;
    QUuid conversation;
    try {
        conversation = co_await workspace->send(child, m_nickname, m_grade, m_current, m_text, m_images, active, token);
    } catch (...) {
        // Kept for later, because whether the page still exists must be settled before a message
        // can be set on it.
        failure = std::current_exception();
    }
    // self is tested before any member is touched. A cancelled run leaves m_job alone: it was
    // already cleared, and may by now hold the token of a newer question.
    if (!self || token.isCancelled())
        co_return;
    if (failure) {
        setProblem(AssistantMessages::childFailureText(failure));
        setJob(std::nullopt);
        co_return;
    }
    // The page became inactive during the wait, so the answer is not shown; only the sending state
    // ends, and the draft stays.
    if (!isActive()) {
        setJob(std::nullopt);
        co_return;
    }
    QList<AIThread> threads;
    try {
        threads = workspace->store().threads(child);
    } catch (const std::exception &error) {
        setProblem(QString::fromUtf8(error.what()));
        setJob(std::nullopt);
        co_return;
    }
    setThreads(threads);
    // Opening the conversation shows the new turns and empties the draft. The failure paths above
    // skip this, so text and pictures remain for another try.
    open(firstThread(m_threads, [&conversation](const AIThread &thread) { return thread.id == conversation; }));
    // Cleared last, so a handler reacting to the signals from open cannot start a second question
    // before the page is up to date.
    setJob(std::nullopt);
}

} // namespace kivora
