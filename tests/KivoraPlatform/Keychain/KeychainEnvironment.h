#pragma once

// What a keychain test changes in the process environment, undone when it goes out of scope:
// the data root (where the store choice is remembered) and the reach of the keyring.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <optional>

namespace kivora::test {

/// One environment variable set to another value while the object lives. Give it only
/// variables that are set before the test starts (the keyring runner and ctest set those the
/// keychain tests change): a value changed in place is safe while other threads read the
/// environment, but adding or removing a variable may move the whole environment under them.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_previous = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnvironment() { m_previous ? qputenv(m_name, *m_previous) : qunsetenv(m_name); }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    std::optional<QByteArray> m_previous;
};

/// A fresh data root ($XDG_DATA_HOME) for one test.
class DataHome {
public:
    DataHome()
        : m_home("XDG_DATA_HOME", QFile::encodeName(m_folder.path()))
    {
    }

private:
    QTemporaryDir m_folder;
    ScopedEnvironment m_home;
};

/// How the desktop keyring goes out of reach.
enum class KeyringOutage {
    keyringGone, ///< the bus is there, nobody owns the keyring's name
    busGone,     ///< an empty session bus address, read as none (a login item started before the bus)
};

} // namespace kivora::test

// Declared before its first use in a data table (addOutageOrders), as a Release build needs.
Q_DECLARE_METATYPE(kivora::test::KeyringOutage)

namespace kivora::test {

/// While it lives, the keyring of the private test bus cannot be reached. Only the variable of
/// the outage is changed, in place, never removed: GLib's threads of the earlier rows'
/// connections read the environment meanwhile.
class KeyringOut {
public:
    explicit KeyringOut(KeyringOutage outage)
    {
        if (outage == KeyringOutage::keyringGone)
            m_changed.emplace("SECRET_SERVICE_BUS_NAME", QByteArrayLiteral("org.freedesktop.secrets.kivora.absent"));
        else
            m_changed.emplace("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    }

private:
    std::optional<ScopedEnvironment> m_changed;
};

/// The rows of a table-driven outage test: "keyringFirst" (the first start found the
/// keyring, else the outage) and "outage" (how it was out of reach at the other start).
inline void addOutageOrders()
{
    QTest::addColumn<bool>("keyringFirst");
    QTest::addColumn<KeyringOutage>("outage");
    QTest::newRow("keyring, then no keyring on the bus") << true << KeyringOutage::keyringGone;
    QTest::newRow("keyring, then no bus address") << true << KeyringOutage::busGone;
    QTest::newRow("no keyring on the bus, then the keyring") << false << KeyringOutage::keyringGone;
    QTest::newRow("no bus address, then the keyring") << false << KeyringOutage::busGone;
}

} // namespace kivora::test
