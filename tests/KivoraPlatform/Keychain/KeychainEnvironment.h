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

/// One environment variable set (or, with nullopt, removed) while the object lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const std::optional<QByteArray> &value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_previous = qgetenv(name);
        value ? qputenv(name, *value) : qunsetenv(name);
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
    busGone,     ///< no session bus address (a login item started before the bus)
};

} // namespace kivora::test

// Declared before its first use in a data table (addOutageOrders), as a Release build needs.
Q_DECLARE_METATYPE(kivora::test::KeyringOutage)

namespace kivora::test {

/// While it lives, the keyring of the private test bus cannot be reached.
class KeyringOut {
public:
    explicit KeyringOut(KeyringOutage outage)
        : m_busName("SECRET_SERVICE_BUS_NAME",
                    outage == KeyringOutage::keyringGone
                        ? std::optional<QByteArray>(QByteArrayLiteral("org.freedesktop.secrets.kivora.absent"))
                        : std::nullopt)
        , m_busAddress("DBUS_SESSION_BUS_ADDRESS",
                       outage == KeyringOutage::busGone ? std::nullopt
                                                        : std::optional<QByteArray>(qgetenv("DBUS_SESSION_BUS_ADDRESS")))
    {
    }

private:
    ScopedEnvironment m_busName;
    ScopedEnvironment m_busAddress;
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
