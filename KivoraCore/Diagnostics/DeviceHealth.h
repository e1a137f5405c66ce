#pragma once

#include "KivoraCore/Profiles/DeviceEvent.h"
#include "KivoraCore/Profiles/DeviceStatus.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kivora {

class MacActivityLog;
class UserDefaults;

/// Watches the computer for what parents should know: an unclean end of the last run, an
/// administrator account, a missing login item, and security events reported by other
/// parts of the program (repeats within five minutes dropped, the last 30 kept in
/// "deviceHealth.events", each one journaled). Builds the status report sent to the parents.
/// GUI thread.
class DeviceHealth {
public:
    static constexpr int eventLimit = 30;
    static constexpr double repeatWindowSeconds = 300;
    static inline const QString eventsKey = QStringLiteral("deviceHealth.events");

    static inline const QString uncleanExitMessage = QStringLiteral("上次未正常退出，钱包已从最近一次落盘恢复");
    static inline const QString administratorMessage = QStringLiteral("孩子 Mac 当前使用管理员账户");
    static inline const QString loginItemMessage = QStringLiteral("登录项尚未启用");

    /// What the reward player reports of the running viewing.
    struct Playback {
        /// True while no viewing is running.
        bool resting = true;
        qint64 remainingSeconds = 0;
    };

    /// Where the monitor reads the computer's state. `system()` reads the real computer; the
    /// video parts answer "no viewing" and "no library" until the player and the library
    /// install their own readers (setPlayback, setLibraryAvailable).
    struct Sources {
        /// Member of the administrators' group; absent when unknown.
        std::function<std::optional<bool>()> administrator;
        std::function<bool()> loginItemEnabled;
        std::function<QString()> operatingSystem;
        std::function<Playback()> playback;
        /// An open video library that holds videos other than free ones.
        std::function<bool()> libraryAvailable;

        static Sources system();
    };

    /// The program's monitor: standard defaults, the shared journal, the running marker in
    /// the data root and the real computer.
    static DeviceHealth &shared();
    /// "deviceHealth.running" in the data root.
    static QString standardRunningMarker();

    /// Reads the administrator membership (once, for the run) and the stored events (none
    /// when they cannot be decoded; the stored data stays until the next recording).
    DeviceHealth(UserDefaults &defaults, MacActivityLog &journal, QString runningMarker, Sources sources);

    /// At launch: notes an unclean end of the last run (the marker is still there), writes
    /// the marker, then notes an administrator account and a missing login item.
    void startUpCheck();
    /// Last step of a normal exit: journals it, then removes the marker.
    void recordNormalExit();
    /// Records one security event unless the same message was recorded less than five
    /// minutes ago (or is dated in the future).
    void record(const QString &message);

    /// The status for the parents; with `includePlayback` the viewing state and activity of
    /// the child on this computer, else "空闲". `freeVideoUsage` is left to the caller.
    DeviceStatus snapshot(bool includePlayback) const;

    std::optional<bool> administrator() const { return m_administrator; }
    const QString &activity() const { return m_activity; }
    /// What the child is doing, set by the learning window.
    void setActivity(const QString &activity) { m_activity = activity; }
    const QList<DeviceEvent> &events() const { return m_events; }

    void setPlayback(std::function<Playback()> playback) { m_sources.playback = std::move(playback); }
    void setLibraryAvailable(std::function<bool()> available) { m_sources.libraryAvailable = std::move(available); }

private:
    bool isRepeat(const QString &message, Date now) const;
    void loadEvents();
    void saveEvents();
    void writeRunningMarker();

    UserDefaults &m_defaults;
    MacActivityLog &m_journal;
    const QString m_runningMarker;
    Sources m_sources;
    std::optional<bool> m_administrator;
    QString m_activity = QStringLiteral("空闲");
    QList<DeviceEvent> m_events;
};

} // namespace kivora
