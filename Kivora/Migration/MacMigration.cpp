#include "Kivora/Migration/MacMigration.h"

#include <QQmlEngine>

#include <exception>

namespace kivora {

MacMigration &MacMigration::shared()
{
    static MacMigration *migration = new MacMigration(false);
    return *migration;
}

MacMigration *MacMigration::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

MacMigration::MacMigration(bool maintenance, QObject *parent)
    : QObject(parent)
    , m_maintenance(maintenance)
{
}

void MacMigration::setRestarting(bool restarting)
{
    if (restarting == m_restarting)
        return;
    m_restarting = restarting;
    emit restartingChanged();
}

void MacMigration::setUnlocked(bool unlocked)
{
    if (unlocked == m_unlocked)
        return;
    m_unlocked = unlocked;
    emit unlockedChanged();
}

void MacMigration::startTask(std::function<QCoro::Task<>()> operation)
{
    if (m_busy || m_restarting)
        return;
    setBusy(true);
    setProblem(std::nullopt);
    run(std::move(operation));
}

QCoro::Task<> MacMigration::run(std::function<QCoro::Task<>()> operation)
{
    try {
        co_await operation();
    } catch (const std::exception &failure) {
        setProblem(QString::fromUtf8(failure.what()));
    }
    setBusy(false);
}

QCoro::Task<> MacMigration::resumeJob()
{
    co_return;
}

void MacMigration::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void MacMigration::setProblem(const std::optional<QString> &problem)
{
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

} // namespace kivora
