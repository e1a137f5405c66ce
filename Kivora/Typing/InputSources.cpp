/*
 * Chooses the provider for the running input method framework and hands the same one to every
 * caller of shared(). A replacement set through setShared() comes first; otherwise detect() runs
 * once and its result is kept. detect() probes the buses for a registered service, using
 * ibusAddress() to find IBus's own bus.
 */
#include "Kivora/Typing/InputSources.h"

#include "Kivora/Typing/Fcitx5InputSources.h"
#include "Kivora/Typing/IBusInputSources.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QPointer>

namespace kivora::InputSources {

namespace {

/// No input method framework answers: the source is unknown and cannot be switched.
class UnknownInputSources : public InputSourceProvider {
public:
    Framework framework() const override { return Framework::Unknown; }
    // With nothing to read, the current source stays empty and the English input help stays
    // hidden.
    void refresh() override {}
    std::optional<InputSource> sourceForLanguage(const QString &) override { return std::nullopt; }
    bool select(const InputSource &) override { return false; }
};

QPointer<InputSourceProvider> &desktopProvider()
{
    static QPointer<InputSourceProvider> provider;
    return provider;
}

// Held apart from the desktop provider, so taking the replacement away brings back the one already
// made. QPointer becomes null if the replacement is destroyed, which has the same effect.
QPointer<InputSourceProvider> &replacement()
{
    static QPointer<InputSourceProvider> provider;
    return provider;
}

bool hasService(const QDBusConnection &connection, const char *service)
{
    // The order matters: interface() is null without a connection. A failed query yields false.
    return connection.isConnected() && connection.interface()
        && connection.interface()->isServiceRegistered(QString::fromLatin1(service)).value();
}

QString ibusAddressFile()
{
    const QString explicitFile = qEnvironmentVariable("IBUS_ADDRESS_FILE");
    if (!explicitFile.isEmpty())
        return explicitFile;
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    // When WAYLAND_DISPLAY is set, its whole value is the last part of the file name: "wayland-0"
    // gives "-unix-wayland-0".
    const QString display = qEnvironmentVariable(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
    QString host = QStringLiteral("unix");
    QString number = display;
    if (!wayland) {
        // For X, "box:1.0" gives host "box" and number "1". In ":0.0" the colon is at 0, so the
        // host stays "unix" and the number is "0"; an empty DISPLAY also ends at "0".
        const qsizetype colon = display.indexOf(u':');
        if (colon > 0)
            host = display.left(colon);
        number = display.mid(colon + 1).section(u'.', 0, 0);
        if (number.isEmpty())
            number = QStringLiteral("0");
    }
    const QString configHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
        ? qEnvironmentVariable("XDG_CONFIG_HOME")
        : QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/ibus/bus/") + QString::fromLatin1(QDBusConnection::localMachineId())
        + u'-' + host + u'-' + number;
}

} // namespace

QString ibusAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("IBUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QFile file(ibusAddressFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Cutting by the prefix length keeps any further equals signs in the value.
        if (line.startsWith("IBUS_ADDRESS="))
            return QString::fromUtf8(line.mid(int(qstrlen("IBUS_ADDRESS="))));
    }
    return {};
}

std::unique_ptr<InputSourceProvider> detect()
{
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (hasService(session, Fcitx5InputSources::serviceName))
        return std::make_unique<Fcitx5InputSources>(session);
    const QString address = ibusAddress();
    if (!address.isEmpty()) {
        const QDBusConnection ibus = QDBusConnection::connectToBus(address, QStringLiteral("kivora-ibus"));
        // The address may be left over from a daemon that has gone. The failed check then falls
        // through to the session bus.
        if (hasService(ibus, IBusInputSources::serviceName))
            return std::make_unique<IBusInputSources>(ibus);
    }
    if (hasService(session, IBusInputSources::serviceName))
        return std::make_unique<IBusInputSources>(session);
    return std::make_unique<UnknownInputSources>();
}

InputSourceProvider &shared()
{
    if (replacement())
        return *replacement();
    QPointer<InputSourceProvider> &provider = desktopProvider();
    if (!provider) {
        // QPointer does not own the object, so the application object takes it over in the next
        // step and must already exist.
        provider = detect().release();
        provider->setParent(QCoreApplication::instance());
    }
    return *provider;
}

void setShared(InputSourceProvider *provider)
{
    // Affects later calls to shared() only. EnglishInputHelpModel keeps the reference it got at
    // construction, so a replacement has to be set before the model is made and must outlive it.
    replacement() = provider;
}

} // namespace kivora::InputSources
