#pragma once

#include "Kivora/AppShell/UpdateFeed.h"
#include "KivoraCore/Foundation/Date.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

#include <chrono>
#include <optional>

class QNetworkReply;

namespace kivora {

class UserDefaults;

/// What one update check found.
struct UpdateCheckResult {
    enum class Outcome { updateAvailable, upToDate, failed };

    Outcome outcome = Outcome::failed;
    /// The newest release above the running version (updateAvailable only).
    std::optional<UpdateRelease> release;
    /// Why the check failed, one sentence for the user (failed only).
    QString failure;
};

/// The program's updater: reads the update feed and tells whether a newer release exists.
///
/// Created stopped; `startUpdater()` enables checks and, when automatic checks are on,
/// schedules one a day. Settings (user defaults): "updates.feedURL" (the feed's address,
/// default on the product web site; HTTPS, or plain HTTP to this machine only),
/// "updates.automaticallyChecks" (bool, off unless chosen) and "updates.lastCheckDate"
/// (seconds since 2001, written after every check that read the feed). The updater never
/// downloads or installs anything: a found release is offered as a page to open.
class AppUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)

public:
    static constexpr const char *feedUrlKey = "updates.feedURL";
    static constexpr const char *automaticChecksKey = "updates.automaticallyChecks";
    static constexpr const char *lastCheckKey = "updates.lastCheckDate";

    AppUpdater(UserDefaults &defaults, const QVersionNumber &currentVersion, QObject *parent = nullptr);

    void startUpdater();
    bool isStarted() const { return m_started; }

    /// Whether a check can start now: started and no check running.
    bool canCheckForUpdates() const { return m_started && !m_checking; }
    bool automaticallyChecksForUpdates() const { return m_automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool on);
    std::optional<Date> lastUpdateCheckDate() const { return m_lastCheck; }

    /// The check a person asked for; its result is always reported. Ignored while
    /// `canCheckForUpdates()` is false.
    Q_INVOKABLE void checkForUpdates();

    /// The feed address from the settings; invalid when the setting is not acceptable.
    QUrl feedUrl() const;
    QVersionNumber currentVersion() const { return m_currentVersion; }

    // Timing, adjustable for tests.
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }
    void setAutomaticCheckInterval(std::chrono::seconds interval) { m_automaticInterval = interval; }
    void setMinimumAutomaticDelay(std::chrono::milliseconds delay) { m_minimumAutomaticDelay = delay; }

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void lastUpdateCheckDateChanged();
    /// A check ended; `userInitiated` is false for automatic checks.
    void checkFinished(const kivora::UpdateCheckResult &result, bool userInitiated);

private:
    void beginCheck(bool userInitiated);
    void readReply(QNetworkReply *reply, bool userInitiated);
    UpdateCheckResult resultOf(QNetworkReply *reply) const;
    void finishCheck(const UpdateCheckResult &result, bool userInitiated);
    void setChecking(bool checking);
    void recordCheck();
    void scheduleAutomaticCheck();

    UserDefaults &m_defaults;
    const QVersionNumber m_currentVersion;
    QNetworkAccessManager m_network;
    QTimer m_automaticTimer;
    bool m_started = false;
    bool m_checking = false;
    bool m_automaticChecks = false;
    std::optional<Date> m_lastCheck;
    std::optional<Date> m_lastAttempt;
    std::chrono::milliseconds m_transferTimeout{15000};
    std::chrono::seconds m_automaticInterval{24 * 60 * 60};
    std::chrono::milliseconds m_minimumAutomaticDelay{10000};
};

} // namespace kivora

Q_DECLARE_METATYPE(kivora::UpdateCheckResult)
