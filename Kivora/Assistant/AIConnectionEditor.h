#pragma once

#include "KivoraAI/Records/AIConnection.h"
#include "KivoraCore/Foundation/CancellationToken.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

namespace kivora {

class AIWorkspace;

/// The sheet in which a parent adds or edits one AI connection: the fields edit a draft,
/// the model list and the connection test run as one cancellable job, and only a
/// successful save changes the stored settings. A saved key is used only while the
/// endpoint and format stay those it was saved for. GUI thread only.
class AIConnectionEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the AI settings page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY draftChanged)
    /// 0: Chat Completions, 1: Anthropic Messages.
    Q_PROPERTY(int format READ format WRITE setFormat NOTIFY draftChanged)
    Q_PROPERTY(QStringList formats READ formats CONSTANT)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY draftChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY draftChanged)
    Q_PROPERTY(double budget READ budget WRITE setBudget NOTIFY draftChanged)
    Q_PROPERTY(double inputRate READ inputRate WRITE setInputRate NOTIFY draftChanged)
    Q_PROPERTY(double outputRate READ outputRate WRITE setOutputRate NOTIFY draftChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(bool keepsSavedKey READ keepsSavedKey NOTIFY keyChanged)
    /// A change of the endpoint has emptied a typed key, and no key has been typed since.
    Q_PROPERTY(bool keyDropped READ keyDropped NOTIFY keyChanged)
    Q_PROPERTY(QStringList models READ models NOTIFY resultsChanged)
    Q_PROPERTY(QString status READ status NOTIFY resultsChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY resultsChanged)
    Q_PROPERTY(bool running READ running NOTIFY resultsChanged)
    Q_PROPERTY(bool canLoadModels READ canLoadModels NOTIFY resultsChanged)
    Q_PROPERTY(bool canTest READ canTest NOTIFY resultsChanged)

public:
    /// Edits the stored connection with `connection`'s id, or adds `connection` when none
    /// is stored. `workspace` must outlive the editor.
    AIConnectionEditor(AIWorkspace *workspace, const AIConnection &connection, QObject *parent = nullptr);
    ~AIConnectionEditor() override;

    QString title() const;
    QString name() const { return m_draft.name; }
    void setName(const QString &name);
    int format() const { return m_draft.format == ProviderFormat::chat ? 0 : 1; }
    void setFormat(int format);
    QStringList formats() const;
    QString address() const { return m_draft.address; }
    void setAddress(const QString &address);
    QString model() const { return m_draft.model; }
    void setModel(const QString &model);
    double budget() const { return m_draft.budget; }
    void setBudget(double budget);
    double inputRate() const { return m_draft.inputRate; }
    void setInputRate(double rate);
    double outputRate() const { return m_draft.outputRate; }
    void setOutputRate(double rate);
    QString key() const { return m_key; }
    void setKey(const QString &key);
    bool keepsSavedKey() const;
    bool keyDropped() const { return m_keyDropped; }
    QStringList models() const { return m_models; }
    QString status() const { return m_status.value_or(QString()); }
    QString problem() const { return m_problem.value_or(QString()); }
    bool running() const { return m_job.has_value(); }
    bool canLoadModels() const { return !m_job && m_draft.baseURL().has_value(); }
    bool canTest() const { return canLoadModels() && !m_draft.model.isEmpty(); }
    const AIConnection &draft() const { return m_draft; }

    /// "更换已保存的密钥": the key field replaces the saved key.
    Q_INVOKABLE void replaceSavedKey();
    /// "读取列表".
    Q_INVOKABLE void loadModels();
    /// "测试连接".
    Q_INVOKABLE void testConnection();
    /// "保存": closes the sheet after a successful save; shows the failure otherwise.
    Q_INVOKABLE void save();
    /// "取消": closes the sheet without saving.
    Q_INVOKABLE void cancel();
    /// Cancels the running job; nothing of it is written afterwards.
    void cancelJob();

signals:
    void draftChanged();
    void keyChanged();
    void resultsChanged();
    /// The sheet is to close.
    void dismissed();

private:
    void changeDraft(const std::function<void(AIConnection &)> &change);
    void resetResults();
    void startJob(const std::function<QCoro::Task<>(CancellationToken)> &operation);
    /// The key the model read and the test use. Throws the saved key's read failure.
    QString serviceKey() const;
    QCoro::Task<> readModels(CancellationToken token);
    QCoro::Task<> runTest(CancellationToken token);
    QCoro::Task<> runJob(CancellationToken token, QCoro::Task<> operation);

    AIWorkspace *m_workspace;
    std::optional<AIConnection> m_original;
    AIConnection m_draft;
    QString m_key;
    bool m_replaceKey = false;
    bool m_keyDropped = false;
    QStringList m_models;
    std::optional<QString> m_status;
    std::optional<QString> m_problem;
    std::optional<CancellationToken> m_job;
};

} // namespace kivora
