#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kivora::test {

/// The desktop of a family's first day, for end-to-end tests: a fresh home with its own
/// XDG data, config, cache and runtime folders, a session bus, and a login keyring
/// (gnome-keyring-daemon) made for the test and unlocked with a throw-away password, so
/// the program under test finds the Secret Service as on a real desktop and never the
/// keyring of the person running the tests.
///
/// The shared session bus is started once per test process and lives as long as the
/// process: GLib (which libsecret uses) keeps one connection to the session bus and ends
/// the process when that bus goes away. A session with a bus of its own (two computers on
/// one display, each with its own keyring) ends its bus with it; the test process must then
/// never enter it, and reaches its keyring only through programs it starts there. Every
/// session has a keyring of its own, which ends with it. Not thread-safe.
class DesktopSession {
public:
    enum class Bus { shared, own };

    /// Makes the folders and starts the bus (the shared one on first use, or its own) and
    /// the keyring; see `isReady()`.
    explicit DesktopSession(Bus bus = Bus::shared);
    /// Stops the keyring, gives this process its environment back (see `enter()`) and
    /// removes the folders (clearing the journal's append-only attribute first).
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    /// Whether the bus answers and the keyring's default collection is unlocked.
    bool isReady() const { return m_failure.isEmpty(); }
    /// What went wrong while starting, for the test's failure message.
    QString failure() const { return m_failure; }

    QString home() const { return m_home.path(); }
    /// $XDG_DATA_HOME of the session.
    QString dataHome() const;
    /// The variables a program started in this session gets: HOME, the XDG folders and
    /// the bus address.
    const QHash<QString, QString> &variables() const { return m_variables; }
    /// The system environment with `variables()` set.
    QProcessEnvironment environment() const;

    /// Moves this test process into the session, so code of the program run inside the
    /// test (a profile store made before the program starts) uses the same folders, bus and
    /// keyring. Call before anything in the process reads those folders or the bus. The
    /// earlier values come back when the session ends.
    void enter();

private:
    /// The process-wide session bus's address; starts the bus on first use.
    static QString busAddress(QString &failure);
    /// Starts a session bus in `bus`; its address, or nothing with the reason in `failure`.
    static QString startBus(QProcess &bus, QString &failure);
    bool startKeyring();
    bool waitForUnlockedKeyring();

    QTemporaryDir m_home;
    QHash<QString, QString> m_variables;
    QHash<QString, std::optional<QByteArray>> m_saved;
    QProcess m_keyring;
    QProcess m_ownBus;
    QString m_failure;
};

} // namespace kivora::test
