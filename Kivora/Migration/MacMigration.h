#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace kivora {

/// The controller of moving this computer's data to another one. Its creation decides
/// `maintenance`: while a move holds the data, nothing else may touch it. This build
/// carries no move of its own, so the program's controller never starts in maintenance
/// and has no job to resume. QML sees the shared controller as the singleton `MacMigration`.
/// GUI thread.
class MacMigration : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool maintenance READ maintenance CONSTANT)
    Q_PROPERTY(bool restarting READ restarting NOTIFY restartingChanged)
    Q_PROPERTY(bool unlocked READ unlocked NOTIFY unlockedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)

public:
    static MacMigration &shared();
    static MacMigration *create(QQmlEngine *, QJSEngine *);

    explicit MacMigration(bool maintenance = false, QObject *parent = nullptr);

    bool maintenance() const { return m_maintenance; }
    bool restarting() const { return m_restarting; }
    bool unlocked() const { return m_unlocked; }
    bool busy() const { return m_busy; }
    QString problemText() const { return m_problem.value_or(QString()); }

    void setRestarting(bool restarting);
    void setUnlocked(bool unlocked);

    /// Runs `operation` as the controller's background task unless it is busy or
    /// restarting: marks it busy, clears the problem, and keeps the operation's error text
    /// as the problem.
    void startTask(std::function<QCoro::Task<>()> operation);
    /// Continues the pending job of a launch in maintenance; without one it returns.
    QCoro::Task<> resumeJob();

signals:
    void restartingChanged();
    void unlockedChanged();
    void busyChanged();
    void problemChanged();

private:
    QCoro::Task<> run(std::function<QCoro::Task<>()> operation);
    void setBusy(bool busy);
    void setProblem(const std::optional<QString> &problem);

    const bool m_maintenance;
    bool m_restarting = false;
    bool m_unlocked = false;
    bool m_busy = false;
    std::optional<QString> m_problem;
};

} // namespace kivora
