#include "Kivora/ParentAccess/ParentAutoLock.h"

#include "Kivora/DesignSystem/SystemDialogState.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace kivora {

namespace {

/// The window that `receiver` of the program's input belongs to, from Qt's meta-object. The
/// receivers include Qt WebEngine's items, whose library is built without RTTI: the undefined
/// behaviour sanitizer's vptr check reads a type from the vtable and takes them for objects of
/// no type, so it is not applied here.
__attribute__((no_sanitize("vptr"))) QWindow *windowOfInputReceiver(QObject *receiver)
{
    if (receiver->isWindowType())
        return static_cast<QWindow *>(receiver);
    if (receiver->metaObject()->inherits(&QQuickItem::staticMetaObject))
        return static_cast<QQuickItem *>(receiver)->window();
    return nullptr;
}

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
    : ParentAutoLock(standardIdleLimit, standardCheckPeriod, SystemEvents::shared(), parent)
{
}

ParentAutoLock::ParentAutoLock(std::chrono::milliseconds idleLimit, std::chrono::milliseconds checkPeriod,
                               SystemEvents &events, QObject *parent)
    : QObject(parent)
    , m_idleLimit(idleLimit)
{
    m_check.setInterval(checkPeriod);
    connect(&m_check, &QTimer::timeout, this, &ParentAutoLock::check);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ParentAutoLock::applicationStateChanged);
    followSystemEvents(events);
    qApp->installEventFilter(this);
    noteInput();
}

void ParentAutoLock::followSystemEvents(SystemEvents &events)
{
    connect(&events, &SystemEvents::screenSleep, this, [this](bool asleep) {
        if (asleep)
            lockIfEnabled();
    });
    connect(&events, &SystemEvents::willSleep, this, &ParentAutoLock::lockIfEnabled);
    connect(&events, &SystemEvents::sessionBecameInactive, this, &ParentAutoLock::lockIfEnabled);
}

void ParentAutoLock::lockIfEnabled()
{
    if (m_enabled)
        emit lock();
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
    noteInput();
    if (enabled)
        m_check.start();
    else
        m_check.stop();
    emit enabledChanged();
}

void ParentAutoLock::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    m_window = window;
    emit windowChanged();
}

bool ParentAutoLock::eventFilter(QObject *watched, QEvent *event)
{
    if (isPersonsInput(event->type()) && isInputToWindow(watched))
        noteInput();
    return QObject::eventFilter(watched, event);
}

bool ParentAutoLock::isInputToWindow(QObject *receiver) const
{
    if (!m_window)
        return false;
    const QWindow *window = windowOfInputReceiver(receiver);
    // A dialog shown over the window belongs to it.
    return window && (window == m_window || window->transientParent() == m_window);
}

void ParentAutoLock::noteInput()
{
    m_lastInput = Clock::current().continuousTime();
}

void ParentAutoLock::check()
{
    const std::chrono::duration<double> idle(Clock::current().continuousTime() - m_lastInput);
    if (m_enabled && idle >= m_idleLimit)
        emit lock();
}

void ParentAutoLock::applicationStateChanged(Qt::ApplicationState state)
{
    // The desktop's file dialog takes the focus from the program while the parent uses it.
    if (m_enabled && state != Qt::ApplicationActive && !SystemDialogState::shared().isOpen())
        emit lock();
}

} // namespace kivora
