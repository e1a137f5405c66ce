/*
 * Asks for a lock, while enabled, when the person has been idle too long or the program stops
 * being active. An application-wide event filter restarts an idle clock at each input, a periodic
 * timer compares that clock with the limit, and a change of the application state is judged at
 * once. It only emits lock; the locking is left to whoever is connected.
 */
#include "Kivora/App/ParentAutoLock.h"

#include "Kivora/DesignSystem/SystemDialogState.h"

#include <QEvent>
#include <QGuiApplication>

namespace kivora {

namespace {

bool isPersonsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

ParentAutoLock::ParentAutoLock(QObject *parent)
    : ParentAutoLock(standardIdleLimit, standardCheckPeriod, parent)
{
}

ParentAutoLock::ParentAutoLock(std::chrono::milliseconds idleLimit, std::chrono::milliseconds checkPeriod,
                               QObject *parent)
    : QObject(parent)
    , m_idleLimit(idleLimit)
{
    m_check.setInterval(checkPeriod);
    connect(&m_check, &QTimer::timeout, this, &ParentAutoLock::check);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ParentAutoLock::applicationStateChanged);
    qApp->installEventFilter(this);
    m_sinceInput.start();
}

ParentAutoLock::~ParentAutoLock()
{
    qApp->removeEventFilter(this);
}

void ParentAutoLock::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Idle time from before the switch does not count towards the limit.
    m_sinceInput.restart();
    if (enabled)
        m_check.start();
    else
        m_check.stop();
    emit enabledChanged();
}

bool ParentAutoLock::eventFilter(QObject *watched, QEvent *event)
{
    if (isPersonsInput(event->type()))
        m_sinceInput.restart();
    return QObject::eventFilter(watched, event);
}

void ParentAutoLock::check()
{
    // With a limit of 60 s and checks every 10 s, a last input at 3 s locks at the 70 s check, so
    // up to one period late. The clock is not restarted here, so lock is emitted again at later
    // checks while idle and enabled.
    if (m_enabled && std::chrono::milliseconds(m_sinceInput.elapsed()) >= m_idleLimit)
        emit lock();
}

void ParentAutoLock::applicationStateChanged(Qt::ApplicationState state)
{
    // The desktop's file dialog takes the focus from the program while the parent uses it.
    if (m_enabled && state != Qt::ApplicationActive && !SystemDialogState::shared().isOpen())
        emit lock();
}

} // namespace kivora
