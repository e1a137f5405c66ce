#pragma once

#include "KivoraAI/Records/AIConnection.h"
#include "KivoraAI/Records/WeeklyReport.h"
#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Profiles/ChildProfile.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

namespace kivora {

class AIConnectionEditor;
class AIWorkspace;
struct StudyBrief;

/// The state of the parents' AI settings page: the connections with their editor and
/// removal confirmation, the children's use with this month's usage, and the weekly
/// report of the chosen child. Stores nothing of its own: the settings change only
/// through the workspace. GUI thread only.
class ParentConfiguration : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString workspaceProblem READ workspaceProblem CONSTANT)
    Q_PROPERTY(QStringList presets READ presets CONSTANT)
    /// {name, model, isDefault, officialDeepSeek} per connection, in list order.
    Q_PROPERTY(QVariantList connections READ connectionRows NOTIFY settingsChanged)
    Q_PROPERTY(bool hasDefault READ hasDefault NOTIFY settingsChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY settingsChanged)
    Q_PROPERTY(int dailyLimit READ dailyLimit NOTIFY settingsChanged)
    /// Where the children's questions go.
    Q_PROPERTY(QString notice READ notice NOTIFY settingsChanged)
    /// "3 次 · 输入 120 / 输出 480 tokens"; empty when the usage cannot be read.
    Q_PROPERTY(QString usageLine READ usageLine NOTIFY usageChanged)
    /// "cost / budget"; empty without a budget or when the usage cannot be read.
    Q_PROPERTY(QString budgetLine READ budgetLine NOTIFY usageChanged)
    Q_PROPERTY(QStringList childNames READ childNames NOTIFY childrenChanged)
    /// The index of the chosen child in `childNames`, -1 for none.
    Q_PROPERTY(int selectedChildIndex READ selectedChildIndex WRITE selectChildAt NOTIFY selectedChildChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(QString reportText READ reportText NOTIFY reportChanged)
    Q_PROPERTY(QString reportDate READ reportDate NOTIFY reportChanged)
    Q_PROPERTY(bool generating READ generating NOTIFY generatingChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    /// The damage sentence while no seal vouches for the stored limits (a parent's save
    /// repairs them); empty otherwise.
    Q_PROPERTY(QString limitsDamage READ limitsDamage NOTIFY usageChanged)
    /// The editor of the connection being added or edited; null while the sheet is closed.
    Q_PROPERTY(kivora::AIConnectionEditor *editor READ editor NOTIFY editingChanged)
    Q_PROPERTY(bool isDeleting READ isDeleting WRITE setDeleting NOTIFY deletingChanged)
    Q_PROPERTY(QString deletionMessage READ deletionMessage NOTIFY deletingChanged)

public:
    using Brief = std::function<StudyBrief(const ChildProfile &)>;

    /// The page of the parent centre: the run's workspace, the session's available
    /// children and their study briefs.
    explicit ParentConfiguration(QObject *parent = nullptr);
    /// A page over `workspace` (which must outlive it) with `children` and `brief`.
    ParentConfiguration(AIWorkspace *workspace, QList<ChildProfile> children, Brief brief, QObject *parent = nullptr);
    ~ParentConfiguration() override;

    QString workspaceProblem() const { return m_workspaceProblem; }
    QStringList presets() const;
    QVariantList connectionRows() const;
    bool hasDefault() const;
    bool enabled() const;
    int dailyLimit() const;
    QString notice() const;
    QString usageLine() const;
    QString budgetLine() const;
    QStringList childNames() const;
    int selectedChildIndex() const;
    void selectChildAt(int index);
    const std::optional<QUuid> &selectedChild() const { return m_selectedChild; }
    void setSelectedChild(const std::optional<QUuid> &child);
    bool hasReport() const { return m_report.has_value(); }
    QString reportText() const { return m_report ? m_report->text : QString(); }
    QString reportDate() const;
    bool generating() const { return m_job.has_value(); }
    QString problem() const { return m_problem.value_or(QString()); }
    QString limitsDamage() const;
    AIConnectionEditor *editor() const { return m_editor; }
    bool isDeleting() const { return m_deleting.has_value(); }
    /// False clears the pending removal; true does nothing.
    void setDeleting(bool deleting);
    QString deletionMessage() const;

    /// Replaces the children offered by the report section (the list of the host's order).
    void setChildren(const QList<ChildProfile> &children);

    Q_INVOKABLE void add(int preset);
    Q_INVOKABLE void edit(int index);
    /// The editor sheet closed, however.
    Q_INVOKABLE void closeEditor();
    Q_INVOKABLE void makeDefault(int index);
    Q_INVOKABLE void askToRemove(int index);
    /// The removal dialog's "删除配置".
    Q_INVOKABLE void removeConnection();
    Q_INVOKABLE void setUse(bool enabled);
    Q_INVOKABLE void setDailyLimit(int limit);
    Q_INVOKABLE void generateReport();
    /// The page left the screen.
    Q_INVOKABLE void disappear() { cancelReportJob(); }

signals:
    void settingsChanged();
    void usageChanged();
    void childrenChanged();
    void selectedChildChanged();
    void reportChanged();
    void generatingChanged();
    void problemChanged();
    void editingChanged();
    void deletingChanged();

private:
    void followWorkspace();
    void workspaceSettingsChanged();
    std::optional<AIConnection> connectionAt(int index) const;
    void selectDefaultChild();
    void loadReport();
    void cancelReportJob();
    void setProblem(const std::optional<QString> &problem);
    void setReport(const std::optional<WeeklyReport> &report);
    void setJob(const std::optional<CancellationToken> &job);
    void openEditor(const AIConnection &connection);
    /// Runs a settings change of the workspace: clears `problem` or shows the failure.
    void changeSettings(const std::function<void()> &change);
    QCoro::Task<> runReport(CancellationToken token, ChildProfile child, StudyBrief brief);

    AIWorkspace *m_workspace = nullptr;
    QString m_workspaceProblem;
    QList<ChildProfile> m_children;
    Brief m_brief;
    QPointer<AIConnectionEditor> m_editor;
    std::optional<AIConnection> m_deleting;
    std::optional<QString> m_problem;
    std::optional<QUuid> m_selectedChild;
    std::optional<WeeklyReport> m_report;
    std::optional<CancellationToken> m_job;
    std::optional<QString> m_routeSignature;
    bool m_enabled = false;
};

} // namespace kivora
