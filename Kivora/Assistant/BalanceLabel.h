#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace kivora {

class AIWorkspace;

/// The account balance of an official DeepSeek connection, read with its saved key when
/// the label is shown, when the connection's key changes and on each refresh. GUI thread
/// only; a newer query cancels the one running, and a cancelled query writes nothing.
class BalanceLabel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The index of the connection in the workspace's list.
    Q_PROPERTY(int connectionIndex READ connectionIndex WRITE setConnectionIndex NOTIFY connectionIndexChanged)
    Q_PROPERTY(QString balance READ balance NOTIFY resultChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY resultChanged)

public:
    /// A label over the run's AI workspace.
    explicit BalanceLabel(QObject *parent = nullptr);
    /// A label over `workspace`, which must outlive it.
    BalanceLabel(AIWorkspace *workspace, QObject *parent = nullptr);
    ~BalanceLabel() override;

    int connectionIndex() const { return m_index; }
    void setConnectionIndex(int index);
    QString balance() const { return m_balance.value_or(QString()); }
    QString failure() const { return m_failure.value_or(QString()); }

    /// The refresh button.
    Q_INVOKABLE void refresh();

signals:
    void connectionIndexChanged();
    void resultChanged();

private:
    /// The query's identity: connection, key and refresh count.
    QString identity() const;
    void followIdentity();
    void reloadBalance();
    QCoro::Task<> runQuery(CancellationToken token);

    AIWorkspace *m_workspace = nullptr;
    int m_index = -1;
    int m_refresh = 0;
    QString m_identity;
    std::optional<QString> m_balance;
    std::optional<QString> m_failure;
    std::optional<CancellationToken> m_query;
};

} // namespace kivora
