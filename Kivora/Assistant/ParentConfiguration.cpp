/*
 * Turns workspace settings, usage and stored reports into page values, and hands the page's
 * changes back to the workspace. Settings changes run through one wrapper that catches failures
 * into the problem text; the workspace's signals then make the page read its values again. The
 * child list determines the selected child, and a new selection loads that child's stored report.
 * Generating a report reads the study brief first, then runs a coroutine whose token stays in
 * m_job until it finishes or is cancelled by a new selection, a changed route or enabled switch,
 * leaving the page, or destruction.
 */
#include "Kivora/Assistant/ParentConfiguration.h"

#include "Kivora/Assistant/AIConnectionEditor.h"
#include "Kivora/Assistant/AssistantMessages.h"
#include "Kivora/Assistant/AssistantWorkspace.h"
#include "KivoraAI/Workspace/AIWorkspace.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/StudyBrief.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QDateTime>
#include <QLocale>

#include <exception>

namespace kivora {

namespace {

QList<ChildProfile> availableChildren(const ChildSession &session)
{
    QList<ChildProfile> children;
    for (const ChildProfile &profile : session.profiles()) {
        if (profile.available)
            children.append(profile);
    }
    return children;
}

// The child's brief of the seven days up to now, read from the child's training store.
StudyBrief sessionBrief(const ChildSession &session, const ChildProfile &child)
{
    ChildProfiles *catalog = session.catalog();
    if (!catalog)
        throw PairingFailure(QStringLiteral("无法打开孩子档案。"));
    const std::shared_ptr<TrainingStore> store = catalog->store(child.id);
    return store->parentStudyReport(Date::now()).result().brief;
}

qint64 reportGrade(const ChildProfile &child)
{
    // A child without learning data is reported on as grade 3.
    return child.learning ? child.learning->grade : 3;
}

} // namespace

ParentConfiguration::ParentConfiguration(QObject *parent)
    : QObject(parent)
{
    const SharedAIWorkspace::Opened &opened = AssistantWorkspace::opened();
    m_workspace = opened.workspace;
    m_workspaceProblem = opened.problem;
    ChildSession &session = ChildSession::shared();
    m_brief = [&session](const ChildProfile &child) { return sessionBrief(session, child); };
    connect(&session, &ChildSession::profilesChanged, this,
            [this, &session] { setChildren(availableChildren(session)); });
    // Workspace and brief source have to be in place by now: setChildren selects a first child,
    // which at once loads its report from the workspace.
    followWorkspace();
    setChildren(availableChildren(session));
}

ParentConfiguration::ParentConfiguration(AIWorkspace *workspace, QList<ChildProfile> children, Brief brief,
                                         QObject *parent)
    : QObject(parent), m_workspace(workspace), m_brief(std::move(brief))
{
    followWorkspace();
    setChildren(children);
}

ParentConfiguration::~ParentConfiguration()
{
    if (m_job)
        m_job->cancel();
}

void ParentConfiguration::followWorkspace()
{
    if (!m_workspace)
        return;
    // Taken as the baseline before connecting, so that the first settings signal is compared with
    // the real state and does not look like a change of route or switch.
    m_routeSignature = m_workspace->currentRoute();
    m_enabled = m_workspace->settings().enabled;
    connect(m_workspace, &AIWorkspace::settingsChanged, this, &ParentConfiguration::workspaceSettingsChanged);
    connect(m_workspace, &AIWorkspace::usageRevisionChanged, this, &ParentConfiguration::usageChanged);
}

void ParentConfiguration::workspaceSettingsChanged()
{
    const std::optional<QString> route = m_workspace->currentRoute();
    const bool enabled = m_workspace->settings().enabled;
    // A running report depends on the route and the switch, so it is dropped when either differs.
    // A settings change that leaves both alone lets the report run on.
    if (route != m_routeSignature || enabled != m_enabled)
        cancelReportJob();
    m_routeSignature = route;
    m_enabled = enabled;
    emit settingsChanged();
    // Usage lines follow the default connection and its budget, and the deletion message follows
    // the connection list, so both are read again after a settings change.
    emit usageChanged();
    emit deletingChanged();
}

QStringList ParentConfiguration::presets() const
{
    QStringList names;
    for (ProviderPreset preset : allProviderPresets)
        names.append(rawValue(preset));
    return names;
}

QVariantList ParentConfiguration::connectionRows() const
{
    QVariantList rows;
    if (!m_workspace)
        return rows;
    const AIPreferences &settings = m_workspace->settings();
    for (const AIConnection &connection : settings.profiles) {
        rows.append(QVariantMap{{QStringLiteral("name"), connection.name},
                                {QStringLiteral("model"), connection.model},
                                {QStringLiteral("isDefault"), settings.defaultID == connection.id},
                                {QStringLiteral("officialDeepSeek"), connection.isOfficialDeepSeek()}});
    }
    return rows;
}

// An index out of range or a missing workspace gives no value, which makes edit, makeDefault and
// askToRemove do nothing for it. The result is a copy, so it stays usable after the list changes.
std::optional<AIConnection> ParentConfiguration::connectionAt(int index) const
{
    if (!m_workspace || index < 0 || index >= m_workspace->settings().profiles.size())
        return std::nullopt;
    return m_workspace->settings().profiles.at(index);
}

bool ParentConfiguration::hasDefault() const
{
    return m_workspace && m_workspace->settings().defaultConnection().has_value();
}

bool ParentConfiguration::enabled() const
{
    return m_workspace && m_workspace->settings().enabled;
}

int ParentConfiguration::dailyLimit() const
{
    return m_workspace ? int(m_workspace->settings().dailyLimit) : 1;
}

QString ParentConfiguration::notice() const
{
    const std::optional<AIConnection> connection =
        m_workspace ? m_workspace->settings().defaultConnection() : std::nullopt;
    if (!connection)
        return QString();
    // A connection whose address yields no URL still gets the notice, with nothing between the
    // brackets.
    const std::optional<QUrl> base = connection->baseURL();
    return QStringLiteral("孩子发送的问题、所选图片及本次对话的上下文会发送至 ") + connection->name
           + QStringLiteral("（") + (base ? base->host() : QString())
           + QStringLiteral("）。生成周报会向同一服务发送学习统计。费用由该服务账户承担。");
}

QString ParentConfiguration::usageLine() const
{
    const std::optional<AIConnection> connection =
        m_workspace ? m_workspace->settings().defaultConnection() : std::nullopt;
    if (!connection)
        return QString();
    try {
        const MonthUsage usage = m_workspace->store().monthUsage(connection->id, Date::now());
        return QString::number(usage.calls) + QStringLiteral(" 次 · 输入 ") + QString::number(usage.input)
               + QStringLiteral(" / 输出 ") + QString::number(usage.output) + QStringLiteral(" tokens");
    } catch (const std::exception &) {
        // An unreadable month leaves the usage rows out, without a message.
        return QString();
    }
}

QString ParentConfiguration::budgetLine() const
{
    const std::optional<AIConnection> connection =
        m_workspace ? m_workspace->settings().defaultConnection() : std::nullopt;
    // A budget of zero or less counts as no budget and leaves the line out.
    if (!connection || connection->budget <= 0)
        return QString();
    try {
        const MonthUsage usage = m_workspace->store().monthUsage(connection->id, Date::now());
        const QLocale locale;
        return locale.toString(usage.cost) + QStringLiteral(" / ") + locale.toString(connection->budget);
    } catch (const std::exception &) {
        return QString();
    }
}

QString ParentConfiguration::limitsDamage() const
{
    if (!m_workspace)
        return QString();
    try {
        return m_workspace->store().limitsDamage().value_or(QString());
    } catch (const std::exception &failure) {
        // A failure to read the limits is shown in the same place as the damage sentence, so the
        // parent does not see an empty line that would mean all is well.
        return QString::fromUtf8(failure.what());
    }
}

QStringList ParentConfiguration::childNames() const
{
    QStringList names;
    for (const ChildProfile &child : m_children)
        names.append(child.name);
    return names;
}

// Derived from the stored id on each read, so the selection follows the child and not the
// position: with B selected, a list going from A, B to B, A moves the index from 1 to 0.
int ParentConfiguration::selectedChildIndex() const
{
    for (qsizetype index = 0; index < m_children.size(); ++index) {
        if (m_children.at(index).id == m_selectedChild)
            return int(index);
    }
    return -1;
}

void ParentConfiguration::selectChildAt(int index)
{
    setSelectedChild(index >= 0 && index < m_children.size() ? std::optional<QUuid>(m_children.at(index).id)
                                                            : std::nullopt);
}

void ParentConfiguration::setSelectedChild(const std::optional<QUuid> &child)
{
    // Choosing the same child again returns here, so it neither cancels a running report nor
    // reloads the stored one.
    if (child == m_selectedChild)
        return;
    m_selectedChild = child;
    emit selectedChildChanged();
    loadReport();
}

QString ParentConfiguration::reportDate() const
{
    return m_report ? QLocale().toString(m_report->date.toDateTime().toLocalTime(), QLocale::ShortFormat) : QString();
}

void ParentConfiguration::setDeleting(bool deleting)
{
    if (deleting || !m_deleting)
        return;
    m_deleting.reset();
    emit deletingChanged();
}

QString ParentConfiguration::deletionMessage() const
{
    if (!m_deleting || !m_workspace)
        return QString();
    // Three cases, for example with A as default and B second: removing B only says that old
    // conversations stay; removing A names B, the first other connection in list order; removing A
    // when it stands alone warns that AI will be switched off.
    const AIPreferences &settings = m_workspace->settings();
    if (settings.defaultID != m_deleting->id)
        return QStringLiteral("已有对话仍可在孩子的本机历史中查看。");
    for (const AIConnection &connection : settings.profiles) {
        if (connection.id != m_deleting->id)
            return QStringLiteral("删除后，本机默认使用「") + connection.name + QStringLiteral("」。已有对话仍可查看。");
    }
    return QStringLiteral("删除最后一项配置将关闭本机 AI。已有对话仍可查看。");
}

void ParentConfiguration::setChildren(const QList<ChildProfile> &children)
{
    QList<QUuid> before;
    for (const ChildProfile &child : m_children)
        before.append(child.id);
    m_children = children;
    emit childrenChanged();
    QList<QUuid> after;
    for (const ChildProfile &child : m_children)
        after.append(child.id);
    // Only ids and their order are compared, so a renamed child leaves the selection untouched. An
    // empty selection is tried again each time.
    if (after != before || !m_selectedChild)
        selectDefaultChild();
    // Sent even when the selected id stays the same, because its index may have moved: with B
    // selected, going from A, B to B alone changes it from 1 to 0.
    emit selectedChildChanged();
}

void ParentConfiguration::selectDefaultChild()
{
    // A selected child still in the list is kept. Otherwise the first child takes over, or none
    // when the list is empty, which also clears the report.
    for (const ChildProfile &child : m_children) {
        if (child.id == m_selectedChild)
            return;
    }
    setSelectedChild(m_children.isEmpty() ? std::nullopt : std::optional<QUuid>(m_children.first().id));
}

void ParentConfiguration::loadReport()
{
    // Cancelling comes first so that a report being generated for the previous child cannot land
    // under the new one. The old report is cleared before reading, so a failed read leaves the
    // problem text without another child's report beside it.
    cancelReportJob();
    setReport(std::nullopt);
    if (!m_selectedChild || !m_workspace) {
        setProblem(std::nullopt);
        return;
    }
    try {
        setReport(m_workspace->store().report(*m_selectedChild));
        setProblem(std::nullopt);
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
    }
}

void ParentConfiguration::cancelReportJob()
{
    // The running coroutine holds its own copy of the token, so it has to be cancelled before the
    // member is dropped. Emptying m_job at once lets a new report start while the old coroutine is
    // still winding down.
    if (m_job)
        m_job->cancel();
    setJob(std::nullopt);
}

void ParentConfiguration::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void ParentConfiguration::setReport(const std::optional<WeeklyReport> &report)
{
    if (report == m_report)
        return;
    m_report = report;
    emit reportChanged();
}

void ParentConfiguration::setJob(const std::optional<CancellationToken> &job)
{
    // The page sees only whether a job exists, so replacing one token with another sends no
    // signal.
    const bool was = m_job.has_value();
    m_job = job;
    if (was != m_job.has_value())
        emit generatingChanged();
}

void ParentConfiguration::openEditor(const AIConnection &connection)
{
    if (m_editor)
        m_editor->deleteLater();
    // The page is the editor's parent, so an editor still open is destroyed together with the
    // page.
    m_editor = new AIConnectionEditor(m_workspace, connection, this);
    connect(m_editor, &AIConnectionEditor::dismissed, this, &ParentConfiguration::closeEditor);
    emit editingChanged();
}

void ParentConfiguration::add(int preset)
{
    // The number is a position in allProviderPresets, the same order in which presets() lists the
    // names.
    if (m_workspace && preset >= 0 && preset < int(allProviderPresets.size()))
        openEditor(AIConnection::fromPreset(allProviderPresets.at(preset)));
}

void ParentConfiguration::edit(int index)
{
    if (const std::optional<AIConnection> connection = connectionAt(index))
        openEditor(*connection);
}

void ParentConfiguration::closeEditor()
{
    if (!m_editor)
        return;
    m_editor->cancelJob();
    // This can run inside the editor's own dismissed signal, so deletion waits for the event loop.
    // The pointer is cleared right away, and a second call for the same closing returns at the
    // top.
    m_editor->deleteLater();
    m_editor = nullptr;
    emit editingChanged();
}

void ParentConfiguration::changeSettings(const std::function<void()> &change)
{
    // Success sends no settings signal from here; the page hears of the new values through the
    // workspace's own settingsChanged.
    try {
        change();
        setProblem(std::nullopt);
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
        // Controls that took the refused value show the stored one again.
        emit settingsChanged();
    }
}

void ParentConfiguration::makeDefault(int index)
{
    if (const std::optional<AIConnection> connection = connectionAt(index))
        changeSettings([this, id = connection->id] { m_workspace->setDefault(id); });
}

void ParentConfiguration::askToRemove(int index)
{
    if (const std::optional<AIConnection> connection = connectionAt(index)) {
        // Keeps the connection itself and not its index, so a list that changes while the dialog
        // is open cannot turn the removal onto another entry.
        m_deleting = connection;
        emit deletingChanged();
    }
}

void ParentConfiguration::removeConnection()
{
    if (!m_deleting)
        return;
    changeSettings([this, id = m_deleting->id] { m_workspace->removeConnection(id); });
    // The pending removal ends even when the workspace refused it; the reason is then in the
    // problem text and the parent has to ask again.
    setDeleting(false);
}

void ParentConfiguration::setUse(bool enabled)
{
    // The workspace takes switch and limit together, so each of the two setters passes the stored
    // value of the other one along.
    if (m_workspace)
        changeSettings([this, enabled] { m_workspace->setUse(enabled, m_workspace->settings().dailyLimit); });
}

void ParentConfiguration::setDailyLimit(int limit)
{
    if (m_workspace)
        changeSettings([this, limit] { m_workspace->setUse(m_workspace->settings().enabled, limit); });
}

void ParentConfiguration::generateReport()
{
    // A job already running blocks a second one, so repeated presses do not start parallel
    // requests.
    if (!m_workspace || !m_selectedChild || m_job || !m_workspace->settings().enabled)
        return;
    const int index = selectedChildIndex();
    if (index < 0)
        return;
    setProblem(std::nullopt);
    const ChildProfile child = m_children.at(index);
    StudyBrief brief;
    try {
        // Read before the job is set, so a brief that cannot be read ends here with a problem and
        // generating never turns true.
        brief = m_brief(child);
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
        return;
    }
    const CancellationToken token;
    // Must precede the start: the coroutine runs at once up to its first suspension, and if it
    // finished without suspending, setting the token afterwards would leave generating true with
    // nothing running.
    setJob(token);
    startDetachedJob(runReport(token, child, brief));
}

// The arguments are taken by value because the coroutine outlives the call that starts it and
// needs the child again after generateReport has returned.
QCoro::Task<> ParentConfiguration::runReport(CancellationToken token, ChildProfile child, StudyBrief brief)
{
    QPointer<ParentConfiguration> self(this);
    std::exception_ptr failure;
    std::optional<WeeklyReport> report;
    try {
        report = co_await m_workspace->weeklyReport(child.id, reportGrade(child), brief, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may have been destroyed during the await, so the guarded pointer is tested before
    // members are used. A cancelled run also leaves m_job alone: cancelReportJob has already
    // emptied it, and it may by now hold the token of a newer report.
    if (!self || token.isCancelled())
        co_return;
    if (failure)
        setProblem(AssistantMessages::failureText(failure));
    else
        setReport(report);
    setJob(std::nullopt);
}

} // namespace kivora
