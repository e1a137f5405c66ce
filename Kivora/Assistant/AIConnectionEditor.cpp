/*
 * Edits a private copy of one connection and hands it to the workspace only in save. The setters
 * of the connection's fields go through changeDraft, which drops the typed key and earlier results
 * once the endpoint differs. The model read and the test share one job slot: startJob cancels the
 * former holder, and runJob awaits the work and clears the slot. Cancellation is also how the
 * destructor detaches a running coroutine, so code after a co_await must check its token before
 * touching the editor.
 */
#include "Kivora/Assistant/AIConnectionEditor.h"

#include "Kivora/Assistant/AssistantMessages.h"
#include "Kivora/Assistant/AssistantWorkspace.h"
#include "KivoraAI/Records/ChatTurn.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "KivoraCore/Foundation/OperationCancelled.h"

#include <exception>

namespace kivora {

namespace {

// Texts used inside coroutines are made outside them (GCC 12).
const QString editorTestPrompt = QStringLiteral("请回复 OK。");
const QString editorTestText = QStringLiteral("连接测试");
const QString editorTestRole = QStringLiteral("user");
const QString editorTestSuccess = QStringLiteral("连接成功");
const QString editorNoModels = QStringLiteral("服务没有列出模型，可手动填写。");
constexpr qint64 editorTestTokens = 64;

QString modelsRead(qsizetype count)
{
    return QStringLiteral("已读取 ") + QString::number(count) + QStringLiteral(" 个模型。");
}

// Returns a copy, so the editor keeps comparing with the connection as it was when the sheet
// opened. Without a match the editor counts as adding one.
std::optional<AIConnection> storedConnection(const AIWorkspace *workspace, const QUuid &id)
{
    if (!workspace)
        return std::nullopt;
    for (const AIConnection &connection : workspace->settings().profiles) {
        if (connection.id == id)
            return connection;
    }
    return std::nullopt;
}

} // namespace

AIConnectionEditor::AIConnectionEditor(AIWorkspace *workspace, const AIConnection &connection, QObject *parent)
    : QObject(parent), m_workspace(workspace), m_original(storedConnection(workspace, connection.id)),
      m_draft(connection)
{
}

AIConnectionEditor::~AIConnectionEditor()
{
    cancelJob();
}

QString AIConnectionEditor::title() const
{
    return m_original ? QStringLiteral("编辑 API 配置") : QStringLiteral("添加 API 配置");
}

QStringList AIConnectionEditor::formats() const
{
    return {rawValue(ProviderFormat::chat), rawValue(ProviderFormat::messages)};
}

void AIConnectionEditor::changeDraft(const std::function<void(AIConnection &)> &change)
{
    // Read before the change, as the comparison below needs the old value. Two addresses that both
    // give no endpoint count as the same.
    const std::optional<QUrl> endpoint = m_draft.endpoint();
    AIConnection draft = m_draft;
    change(draft);
    // A field that writes back the value it was just given ends here, without another signal.
    if (draft == m_draft)
        return;
    m_draft = draft;
    emit draftChanged();
    if (m_draft.endpoint() != endpoint) {
        // Each typed character of an address may change the endpoint again: the notice
        // stays until a key is typed.
        m_keyDropped = m_keyDropped || !m_key.isEmpty();
        m_key.clear();
        // Nothing sets this back to false, so typing the old address again does not bring the
        // saved key back into use.
        m_replaceKey = true;
        emit keyChanged();
        resetResults();
    }
    // Sent even for a change of name or rate, because canLoadModels and canTest depend on the
    // draft and notify through this signal.
    emit resultsChanged();
}

void AIConnectionEditor::setName(const QString &name)
{
    changeDraft([&name](AIConnection &draft) { draft.name = name; });
}

void AIConnectionEditor::setFormat(int format)
{
    changeDraft([format](AIConnection &draft) {
        draft.format = format == 0 ? ProviderFormat::chat : ProviderFormat::messages;
    });
}

void AIConnectionEditor::setAddress(const QString &address)
{
    changeDraft([&address](AIConnection &draft) { draft.address = address; });
}

void AIConnectionEditor::setModel(const QString &model)
{
    changeDraft([&model](AIConnection &draft) { draft.model = model; });
}

void AIConnectionEditor::setBudget(double budget)
{
    changeDraft([budget](AIConnection &draft) { draft.budget = budget; });
}

void AIConnectionEditor::setInputRate(double rate)
{
    changeDraft([rate](AIConnection &draft) { draft.inputRate = rate; });
}

void AIConnectionEditor::setOutputRate(double rate)
{
    changeDraft([rate](AIConnection &draft) { draft.outputRate = rate; });
}

void AIConnectionEditor::setKey(const QString &key)
{
    // After a drop the key is already empty, so a field writing back its emptied text returns here
    // and the notice stays.
    if (key == m_key)
        return;
    m_key = key;
    m_keyDropped = false;
    emit keyChanged();
    resetResults();
}

// True only if a stored connection has a credential, its endpoint and format equal the draft's,
// and no replacement was begun. It is computed on each call, so a draft change takes effect at
// once.
bool AIConnectionEditor::keepsSavedKey() const
{
    return m_original && m_original->credential && m_original->endpoint() == m_draft.endpoint()
           && m_original->format == m_draft.format && !m_replaceKey;
}

void AIConnectionEditor::replaceSavedKey()
{
    if (m_replaceKey)
        return;
    m_replaceKey = true;
    emit keyChanged();
}

void AIConnectionEditor::resetResults()
{
    // The coroutine holds its own copy of the token. Emptying the slot alone would let it go on
    // and write old results.
    if (m_job)
        m_job->cancel();
    m_job.reset();
    m_models.clear();
    m_status.reset();
    m_problem.reset();
    emit resultsChanged();
}

// Unlike resetResults, this keeps the models, status and problem already shown.
void AIConnectionEditor::cancelJob()
{
    if (!m_job)
        return;
    m_job->cancel();
    m_job.reset();
    emit resultsChanged();
}

QString AIConnectionEditor::serviceKey() const
{
    // A kept key implies a stored original, which exists only with a workspace, so the pointer is
    // not null here.
    if (keepsSavedKey())
        return m_workspace->apiKey(*m_original);
    return m_key.trimmed();
}

void AIConnectionEditor::startJob(const std::function<QCoro::Task<>(CancellationToken)> &operation)
{
    if (!m_workspace)
        return;
    if (m_job)
        m_job->cancel();
    m_status.reset();
    m_problem.reset();
    const CancellationToken token;
    // Set before operation(token) is called, because a QCoro task runs at once up to its first
    // suspension. Work that ends without suspending must find the slot filled, so that runJob can
    // clear it afterwards.
    m_job = token;
    emit resultsChanged();
    startDetachedJob(runJob(token, operation(token)));
}

QCoro::Task<> AIConnectionEditor::runJob(CancellationToken token, QCoro::Task<> operation)
{
    // Held until after the try block, so success and failure pass the same token check before any
    // member is written.
    std::exception_ptr failure;
    try {
        co_await std::move(operation);
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled job's editor may be gone: nothing of it is touched.
    if (token.isCancelled())
        co_return;
    if (failure)
        m_problem = AssistantMessages::failureText(failure);
    // The slot still belongs to this job: startJob, resetResults and cancelJob all cancel the old
    // token before they replace or empty it.
    m_job.reset();
    emit resultsChanged();
}

void AIConnectionEditor::loadModels()
{
    if (canLoadModels())
        startJob([this](CancellationToken token) { return readModels(token); });
}

void AIConnectionEditor::testConnection()
{
    if (canTest())
        startJob([this](CancellationToken token) { return runTest(token); });
}

QCoro::Task<> AIConnectionEditor::readModels(CancellationToken token)
{
    // Copied before the suspension, since the parent can go on typing. A new key or endpoint
    // cancels this read, while a new name does not.
    const AIConnection draft = m_draft;
    // If reading the saved key throws, the exception ends up in the task and runJob shows it as
    // the problem.
    const QString key = serviceKey();
    const QStringList names = co_await m_workspace->service().models(draft, key, token);
    // The editor may have been destroyed during the wait, so this comes before the first use of a
    // member.
    if (token.isCancelled())
        throw OperationCancelled();
    m_models = names;
    // Looks at the live draft, not the copy, so a model typed during the read is kept.
    if (m_draft.model.isEmpty() && !names.isEmpty()) {
        m_draft.model = names.first();
        emit draftChanged();
    }
    // No resultsChanged here: runJob sends it once the slot is empty as well.
    m_status = names.isEmpty() ? editorNoModels : modelsRead(names.size());
}

QCoro::Task<> AIConnectionEditor::runTest(CancellationToken token)
{
    const AIConnection draft = m_draft;
    const QString key = serviceKey();
    ChatTurn turn;
    turn.role = editorTestRole;
    turn.text = editorTestText;
    const QList<ChatTurn> conversation{turn};
    // The reply's content is not looked at; returning without an exception is the success.
    co_await m_workspace->service().send(draft, key, editorTestPrompt, conversation, editorTestTokens, token);
    if (token.isCancelled())
        throw OperationCancelled();
    m_status = editorTestSuccess;
}

void AIConnectionEditor::save()
{
    if (!m_workspace)
        return;
    try {
        // No key is passed while the saved one is kept; otherwise the typed text goes along, even
        // when empty.
        m_workspace->saveConnection(m_draft, keepsSavedKey() ? std::nullopt : std::optional<QString>(m_key),
                                    m_original);
    } catch (const std::exception &failure) {
        m_problem = QString::fromUtf8(failure.what());
        emit resultsChanged();
        return;
    }
    // Reached only after a successful save; a failed one leaves the sheet open with its draft. The
    // job ends before dismissed, whose receiver may discard the editor.
    cancelJob();
    emit dismissed();
}

void AIConnectionEditor::cancel()
{
    cancelJob();
    emit dismissed();
}

} // namespace kivora
