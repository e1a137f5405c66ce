/*
 * Keeps a short history of security events and builds the status report from it. The stored events
 * are loaded at construction, so startUpCheck can recognise repeats from before a restart. An
 * accepted event goes to the journal, the list and the defaults. A marker file lives from
 * startUpCheck to recordNormalExit; finding it at a start means the last run did not end normally.
 * snapshot asks the sources afresh, except for the administrator state.
 */
#include "KivoraCore/Diagnostics/DeviceHealth.h"

#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/Json.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/SystemInfo/SystemInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cmath>

namespace kivora {

KIVORA_LOGGING_CATEGORY(lcDeviceHealth, "DeviceHealth")

namespace {

const QString systemActor = QStringLiteral("系统");
const QString idleActivity = QStringLiteral("空闲");

// Passes when there is no QCoreApplication, and checks nothing in builds where Q_ASSERT is
// disabled.
void assertMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

DeviceHealth::Sources DeviceHealth::Sources::system()
{
    // The members are filled by position. loginItemEnabled and libraryAvailable have the same
    // type, so swapping them would still compile.
    return {[] { return SystemInfo::isMemberOfGroup(); },
            [] { return SystemInfo::isLoginItemEnabled(); },
            // Read once: the system's version does not change while the program runs, and
            // every sync pass takes a snapshot for each child.
            [] {
                static const QString text = SystemInfo::operatingSystemText();
                return text;
            },
            [] { return Playback{}; },
            [] { return false; }};
}

DeviceHealth &DeviceHealth::shared()
{
    static DeviceHealth *health = new DeviceHealth(UserDefaults::standard(), MacActivityLog::shared(),
                                                   standardRunningMarker(), Sources::system());
    return *health;
}

QString DeviceHealth::standardRunningMarker()
{
    return AppPaths::dataRoot() + QStringLiteral("/deviceHealth.running");
}

// m_administrator is read through m_sources, so m_sources must stay declared before it.
DeviceHealth::DeviceHealth(UserDefaults &defaults, MacActivityLog &journal, QString runningMarker, Sources sources)
    : m_defaults(defaults)
    , m_journal(journal)
    , m_runningMarker(std::move(runningMarker))
    , m_sources(std::move(sources))
    , m_administrator(m_sources.administrator())
{
    loadEvents();
}

void DeviceHealth::loadEvents()
{
    if (!m_defaults.contains(eventsKey))
        return;
    try {
        m_events = Json::decode<QList<DeviceEvent>>(Json::parse(m_defaults.data(eventsKey)));
    } catch (const std::exception &failure) {
        qCWarning(lcDeviceHealth) << "Stored security events unreadable:" << failure.what();
        m_events.clear();
    }
}

void DeviceHealth::startUpCheck()
{
    assertMainThread();
    // Must come before writeRunningMarker, or this run's own marker would be taken for one left
    // behind.
    if (QFile::exists(m_runningMarker))
        record(uncleanExitMessage);
    writeRunningMarker();
    // An unknown membership does not equal true, so it records nothing.
    if (m_administrator == true)
        record(administratorMessage);
    if (!m_sources.loginItemEnabled())
        record(loginItemMessage);
}

void DeviceHealth::writeRunningMarker()
{
    try {
        AtomicFile::write(m_runningMarker, QByteArray("running\n"), {.createParentFolder = true});
    } catch (const std::exception &failure) {
        qCWarning(lcDeviceHealth) << "Running marker not written:" << failure.what();
    }
}

void DeviceHealth::recordNormalExit()
{
    assertMainThread();
    m_journal.record(systemActor, QStringLiteral("应用正常退出"), QString(), nullptr, ActivityModule::lifecycle);
    // Removed after journaling, so a crash in between still counts as unclean at the next start.
    if (QFile::exists(m_runningMarker) && !QFile::remove(m_runningMarker))
        qCWarning(lcDeviceHealth) << "Running marker not removed";
}

// Measures from recorded events, as dropped repeats are not stored. With one at 12:00:00, the same
// message at 12:04:59 is 299 seconds later and dropped; at 12:05:00 it is recorded.
bool DeviceHealth::isRepeat(const QString &message, Date now) const
{
    for (const DeviceEvent &event : m_events) {
        if (event.message == message && now.secondsSince(event.date) < repeatWindowSeconds)
            return true;
    }
    return false;
}

void DeviceHealth::record(const QString &message)
{
    assertMainThread();
    const Date now = Date::now();
    if (isRepeat(message, now))
        return;
    m_journal.record(systemActor, QStringLiteral("设备安全事件"), message, nullptr, ActivityModule::security);
    m_events.append(DeviceEvent::create(message, now));
    // New events are appended, so the oldest are at the front: with 31, the first one is removed.
    if (m_events.size() > eventLimit)
        m_events.remove(0, m_events.size() - eventLimit);
    saveEvents();
}

void DeviceHealth::saveEvents()
{
    try {
        m_defaults.set(eventsKey, Json::serialize(Json::encode(m_events)));
    } catch (const std::exception &failure) {
        qCWarning(lcDeviceHealth) << "Security events not stored:" << failure.what();
    }
}

DeviceStatus DeviceHealth::snapshot(bool includePlayback) const
{
    assertMainThread();
    // Rounds down to the whole minute: 125 seconds become 120, so snapshots within one minute
    // carry the same time.
    const double minute = std::floor(Date::now().unixSeconds() / 60) * 60;
    QString activity = idleActivity;
    if (includePlayback) {
        const Playback playback = m_sources.playback();
        // Whole minutes, rounded down: 119 seconds left show as 1, 59 as 0.
        activity = playback.resting
            ? m_activity
            : QStringLiteral("观看中 · 剩余 %1 分钟").arg(playback.remainingSeconds / 60);
    }
    DeviceStatus status{Date::fromUnixSeconds(minute), activity, m_administrator, m_sources.loginItemEnabled(),
                        m_sources.libraryAvailable(), std::nullopt, m_sources.operatingSystem(), m_events};
    return status;
}

} // namespace kivora
