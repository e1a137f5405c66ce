/*
 * Turns logind's D-Bus signals and properties into Qt signals about the machine and the login
 * session. The constructor subscribes to the machine's events at once and starts an asynchronous
 * search for the session, by process id and then by session id. When one is found, watchSession
 * subscribes to it and reads its present state. Session signals and property readings meet in the
 * setters, which compare with the stored state so that the same change is not announced twice.
 * askWhetherSystemEnds uses that stored state first and queries logind only when it does not
 * already say yes.
 */
#include "KivoraPlatform/SystemEvents/LogindWatcher.h"

#include "KivoraPlatform/SystemEvents/SystemEventsLogging.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <memory>
#include <utility>

#include <unistd.h>

namespace kivora {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString activeProperty = QStringLiteral("Active");
const QString lockedHintProperty = QStringLiteral("LockedHint");
const QString stateProperty = QStringLiteral("State");
const QString closingState = QStringLiteral("closing");

} // namespace

LogindWatcher::LogindWatcher(const QDBusConnection &systemBus, QObject *parent)
    : QObject(parent), m_bus(systemBus)
{
    // SLOT() names the slot as text that is matched at run time: renaming the slot or changing its
    // parameters still compiles but ends the delivery.
    m_bus.connect(logindService, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                  SLOT(onPrepareForSleep(bool)));
    m_bus.connect(logindService, managerPath, managerInterface, QStringLiteral("PrepareForShutdown"), this,
                  SLOT(onPrepareForShutdown(bool)));
    findSessionByPid();
}

void LogindWatcher::askWhetherSystemEnds(std::function<void(bool)> answer)
{
    // Here the answer comes before this call returns; otherwise it comes later from the event
    // loop, so callers must cope with both.
    if (m_shuttingDown || m_closing)
        return answer(true);
    // Both readings go out at once: the first "yes" answers, else the last "no".
    struct Asking {
        std::function<void(bool)> answer;
        int open = 0;
        bool answered = false;
    };
    // Shared by the reply callbacks, which run after this function has returned and in either
    // order.
    auto asking = std::make_shared<Asking>();
    asking->answer = std::move(answer);
    // Without a known session only the machine can be asked. The count is fixed before the first
    // call goes out, so the first "no" is not mistaken for the last.
    asking->open = m_sessionPath.isEmpty() ? 1 : 2;
    const auto reply = [asking](bool ends) {
        // With two questions open, a first "no" lowers the count to 1 and waits, and a second
        // lowers it to 0 and answers false. A "yes" answers at once, and the reply after it stops
        // at the answered flag.
        --asking->open;
        if (asking->answered || (!ends && asking->open > 0))
            return;
        asking->answered = true;
        asking->answer(ends);
    };
    readEndingProperty(managerPath, managerInterface, QStringLiteral("PreparingForShutdown"),
                       [](const QVariant &value) { return value.toBool(); }, reply);
    if (!m_sessionPath.isEmpty()) {
        readEndingProperty(m_sessionPath, sessionInterface, stateProperty,
                           [](const QVariant &value) { return value.toString() == closingState; }, reply);
    }
}

void LogindWatcher::readEndingProperty(const QString &path, const QString &interface, const QString &name,
                                       std::function<bool(const QVariant &)> held, std::function<void(bool)> answer)
{
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, path, propertiesInterface, QStringLiteral("Get"));
    call << interface << name;
    // The explicit time limit keeps a silent logind from holding up the answer: after askTimeout
    // the call finishes with an error, which counts as "no" below.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(askTimeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [held = std::move(held), answer = std::move(answer)](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isError())
                    qCDebug(lcSystemEvents) << "logind does not say whether the system ends:" << reply.error().message();
                // An error is tested first, so `held` sees only a value that was really read.
                answer(!reply.isError() && held(reply.value().variant()));
            });
}

void LogindWatcher::onPrepareForSleep(bool start)
{
    if (start)
        emit willSleep();
    else
        emit didWake();
}

// The first true sets m_shuttingDown for good, so a repeated announcement is silent and
// askWhetherSystemEnds answers yes without asking.
void LogindWatcher::onPrepareForShutdown(bool start)
{
    // A shutdown called off (PrepareForShutdown(false)) is not followed: the program has
    // begun its end by then.
    if (!start || std::exchange(m_shuttingDown, true))
        return;
    emit systemWillShutDown();
}

void LogindWatcher::onSessionLock()
{
    // Goes through the same state as the LockedHint property, so a Lock signal followed by
    // LockedHint becoming true announces one lock, not two.
    setLocked(true, true);
}

void LogindWatcher::onSessionUnlock()
{
    setLocked(false, true);
}

void LogindWatcher::onSessionPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                               const QStringList &invalidated)
{
    // The signal covers the whole D-Bus object, whose other interfaces may have properties of
    // their own.
    if (interface != sessionInterface)
        return;
    applySessionState(changed, true);
    // An invalidated property is named without its new value, so the state has to be read again.
    if (invalidated.contains(activeProperty) || invalidated.contains(lockedHintProperty)
        || invalidated.contains(stateProperty))
        fetchSessionState();
}

// Starts the call without blocking. The returned watcher belongs to this object, and the caller
// connects to it and deletes it once it has finished.
QDBusPendingCallWatcher *LogindWatcher::callManager(const QString &method, const QVariant &argument)
{
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, managerPath, managerInterface, method);
    call << argument;
    return new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
}

void LogindWatcher::findSessionByPid()
{
    // The method takes an unsigned 32-bit number. D-Bus matches argument types exactly, so a plain
    // int would not fit its signature.
    auto *watcher = callManager(QStringLiteral("GetSessionByPID"), QVariant::fromValue(quint32(::getpid())));
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (!reply.isError())
            return watchSession(reply.value().path());
        // The process may run outside the session's own process group, for instance when a service
        // manager started it; the environment can still name the session.
        const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
        if (!sessionId.isEmpty())
            return findSessionById(sessionId);
        qCDebug(lcSystemEvents) << "No login session to watch:" << reply.error().message();
    });
}

void LogindWatcher::findSessionById(const QString &sessionId)
{
    auto *watcher = callManager(QStringLiteral("GetSession"), sessionId);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError())
            qCDebug(lcSystemEvents) << "No login session to watch:" << reply.error().message();
        else
            watchSession(reply.value().path());
    });
}

void LogindWatcher::watchSession(const QString &path)
{
    // Also makes askWhetherSystemEnds ask about the session, and fetchSessionState needs it set
    // before it is called below.
    m_sessionPath = path;
    m_bus.connect(logindService, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
    m_bus.connect(logindService, path, sessionInterface, QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
    m_bus.connect(logindService, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
    // Asked after subscribing, so no change can fall between the answer and the first signal.
    fetchSessionState();
}

void LogindWatcher::fetchSessionState()
{
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, m_sessionPath, propertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << sessionInterface;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *call;
        if (reply.isError())
            qCDebug(lcSystemEvents) << "Cannot read the login session's state:" << reply.error().message();
        else
            applySessionState(reply.value(), m_stateKnown);
        // Set only after the reading was applied: a session already locked at the first reading
        // just sets m_locked, while a lock found by a later reading is announced.
        m_stateKnown = true;
    });
}

// The map may hold only some of the properties. Those absent are skipped, since a missing Active
// would otherwise read as false and look like a switch to another user.
void LogindWatcher::applySessionState(const QVariantMap &properties, bool announce)
{
    if (properties.contains(activeProperty))
        setActive(properties.value(activeProperty).toBool(), announce);
    if (properties.contains(lockedHintProperty))
        setLocked(properties.value(lockedHintProperty).toBool(), announce);
    if (properties.contains(stateProperty))
        setClosing(properties.value(stateProperty).toString() == closingState, announce);
}

// Moves one way only. The flag is set even when nothing is announced, so askWhetherSystemEnds
// knows of a session that was already closing at the first reading.
void LogindWatcher::setClosing(bool closing, bool announce)
{
    // A session that closes does not open again.
    if (!closing || std::exchange(m_closing, true))
        return;
    if (announce)
        emit sessionClosing();
}

void LogindWatcher::setLocked(bool locked, bool announce)
{
    updateState(m_locked, locked, announce, &LogindWatcher::sessionLocked, &LogindWatcher::sessionUnlocked);
}

void LogindWatcher::setActive(bool active, bool announce)
{
    updateState(m_active, active, announce, &LogindWatcher::sessionBecameActive,
                &LogindWatcher::sessionBecameInactive);
}

// Shared by the lock and activity states; the member pointers pick the signal for the new value.
// With m_locked false, a value of true stores it and emits sessionLocked, and a second true
// returns early.
void LogindWatcher::updateState(bool &state, bool value, bool announce, Announcement whenTrue,
                                Announcement whenFalse)
{
    if (state == value)
        return;
    // Stored before the signal goes out, so a slot that leads back here with the same value finds
    // nothing to change.
    state = value;
    if (announce)
        emit (this->*(value ? whenTrue : whenFalse))();
}

} // namespace kivora
