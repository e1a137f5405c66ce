/*
 * Polls an idle-time callback while watching is on and signals at each check that finds it past
 * the limit, until watching is turned off.
 */
#include "Kivora/Migration/MigrationIdleLock.h"

namespace kivora {

MigrationIdleLock::MigrationIdleLock(IdleSeconds idleSeconds, std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_idleSeconds(std::move(idleSeconds))
{
    m_checks.setInterval(interval);
    connect(&m_checks, &QTimer::timeout, this, &MigrationIdleLock::check);
}

void MigrationIdleLock::setWatching(bool watching)
{
    // Starting an active timer again would postpone its next check.
    if (watching == m_checks.isActive())
        return;
    if (watching)
        m_checks.start();
    else
        m_checks.stop();
}

void MigrationIdleLock::check()
{
    if (m_idleSeconds && pastLimit(m_idleSeconds()))
        emit idleTooLong();
}

} // namespace kivora
