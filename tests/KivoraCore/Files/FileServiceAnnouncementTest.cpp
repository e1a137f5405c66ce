// The upload receiver announced through a real Avahi daemon: a private one, on a private
// system bus, in network and mount namespaces of its own where only the loopback interface
// exists, so nothing leaves this computer. A phone finds the receiver by the computer's
// installation id and gets its receipt there.
#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"
#include "tests/KivoraCore/Files/FileUploadFixture.h"
#include "tests/support/TestRegistry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace kivora;
using namespace kivora::test;

namespace {

// Qt keeps the connection under this name: connectToBus registers it, bus() looks it up and
// disconnectFromBus removes it.
const QString filesAvahiBusName = QStringLiteral("kivora-files-avahi-test");

// Succeeds only if the whole text was accepted. The count is compared in UTF-8 bytes, since write
// returns bytes and not characters.
bool writeFilesAvahiFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

// initTestCase starts the bus daemon, passes its address to Avahi and waits until Avahi has its
// name on that bus. The test then announces and resolves over the same private connection, and
// cleanupTestCase stops both daemons.
class FileServiceAnnouncementTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so the processes are destroyed before the folder that holds their
    // configuration and the socket.
    QProcess m_bus;
    QProcess m_avahi;

    // Looks the connection up by name on each call, so it is usable only between connectToBus and
    // the disconnect in cleanupTestCase.
    QDBusConnection bus() const { return QDBusConnection(filesAvahiBusName); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString socket = m_dir.filePath(QStringLiteral("system_bus_socket"));
        // A bus of type system denies owning names and calling services unless a policy allows it.
        // The open policy lets Avahi take its name and the test talk to it under whatever user
        // runs them.
        QVERIFY(writeFilesAvahiFile(
            m_dir.filePath(QStringLiteral("bus.conf")),
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>system</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n")
                .arg(socket)));
        // D-Bus has to be on, since both the readiness check and the lookups go through it. IPv4
        // alone and no host or workstation records keep the announcements down to what the test
        // publishes.
        QVERIFY(writeFilesAvahiFile(m_dir.filePath(QStringLiteral("avahi.conf")),
                                    QStringLiteral("[server]\nhost-name=kivora-files-test\nuse-ipv4=yes\nuse-ipv6=no\n"
                                                   "enable-dbus=yes\n[publish]\npublish-hinfo=no\n"
                                                   "publish-workstation=no\n")));
        // --nofork keeps the daemon as the process that QProcess started, so terminate reaches it.
        // --print-address writes the address to standard output, where the next lines read it.
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + m_dir.filePath(QStringLiteral("bus.conf")),
                                                    QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(m_bus.waitForStarted());
        // A started process is not yet a listening one; the printed line gives the address the
        // other steps need.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();

        // Starts from the full environment so that PATH and the rest stay, and changes only the
        // bus address. It must be set before start, as a running process does not pick it up.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        m_avahi.setProcessEnvironment(environment);
        // Avahi's errors are merged into its output, so the readAll in the last check below can
        // show them.
        m_avahi.setProcessChannelMode(QProcess::MergedChannels);
        // The daemon's run folder is made in a /run of the namespace's own: the host need not
        // have one for it.
        m_avahi.start(QStringLiteral("unshare"),
                      {geteuid() == 0 ? QStringLiteral("-mn") : QStringLiteral("-rmn"), QStringLiteral("sh"),
                       QStringLiteral("-c"),
                       QStringLiteral("ip link set lo up && mount -t tmpfs tmpfs /run && mkdir /run/avahi-daemon && exec avahi-daemon "
                                      "--no-drop-root --no-chroot --no-rlimits --no-proc-title -f \"$0\""),
                       m_dir.filePath(QStringLiteral("avahi.conf"))});
        // This only says that unshare was launched. A user other than root also needs -r, which
        // maps it to root inside the namespace so that the interface and the mount can be set up.
        // The configuration path after the script becomes $0, and exec puts the daemon in the
        // shell's place, so terminate later reaches Avahi itself.
        QVERIFY(m_avahi.waitForStarted());
        QDBusConnection::connectToBus(address, filesAvahiBusName);
        QVERIFY(bus().isConnected());
        // Avahi owns this name once it can answer on the bus; announcing before that would fail
        // for want of a service.
        QTRY_VERIFY2_WITH_TIMEOUT(bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Avahi")),
                                  qPrintable(QString::fromUtf8(m_avahi.readAll())), 20000);
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(filesAvahiBusName);
        // Avahi goes first because it depends on the bus. Each process gets five seconds to end by
        // itself before it is killed.
        for (QProcess *process : {&m_avahi, &m_bus}) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    void aPhoneFindsTheReceiverByTheInstallation()
    {
        UploadFixture computer;
        const QDBusConnection connection = bus();
        // The last argument makes the receiver's announcement on the private bus. The lambda holds
        // its own copy of the connection, since the receiver calls it later, from update.
        computer.receiver = std::make_unique<FileLANReceiver>(
            computer.base.path(), [] {}, [](const QString &) {},
            [connection](const QString &name, const QString &type, quint16 port) {
                return std::make_unique<ServiceAdvertisement>(name, type, port, connection);
            });
        computer.receiver->update(computer.installation, {computer.recipient});
        // The instance name to look for is the installation id in capitals without braces; a phone
        // that knows the id can form it without asking.
        const QString name = computer.installation.toString(QUuid::WithoutBraces).toUpper();
        std::optional<ResolvedService> found;
        // The lookup is repeated until it succeeds, because the announcement takes time to appear.
        // The assignment inside the condition keeps the last result in found.
        QTRY_VERIFY_WITH_TIMEOUT((found = resolveLocalService(name, QString::fromLatin1(FileTransferWire::serviceType),
                                                              QStringLiteral("local."), 1500, connection))
                                     .has_value(),
                                 20000);
        // The daemon's namespace has only the loopback interface, so no other address can be
        // announced.
        QVERIFY(found->address.isLoopback());
        // The port comes from discovery, not from the receiver, and must be stored before
        // address() is used for the request.
        computer.port.storeRelease(found->port);

        // The digest is random and no content exists; a HEAD request only asks how much has
        // arrived.
        const StudyFile file{QUuid::createUuid(), QStringLiteral("f"), QStringLiteral("public.data"), 50'000'000,
                             Crypto::randomBytes(32), Date::now(), {}};
        const FileParcel::Request request = FileParcel{file, 0}.request(computer.address(), computer.recipient, QStringLiteral("HEAD"));
        const UploadAnswer answer = computer.exchange(UploadFixture::head(request));
        // The receipt is checked against this request's id and the recipient. Nothing of the file
        // was sent, so the verified count is 0.
        QCOMPARE(file.verifyReceipt(answer.status, answer.headers.value(QStringLiteral("x-received")),
                                    answer.headers.value(QStringLiteral("x-proof")), request.requestID, computer.recipient),
                 0);

        // No recipient left: the announcement goes with the listener.
        computer.receiver->update(computer.installation, {});
        // Withdrawal also takes time, so a lookup that still finds the service is tried again
        // until none is found or 20 seconds have passed.
        QTRY_VERIFY_WITH_TIMEOUT(!resolveLocalService(name, QString::fromLatin1(FileTransferWire::serviceType),
                                                      QStringLiteral("local."), 1000, connection),
                                 20000);
    }
};

KIVORA_REGISTER_TEST(FileServiceAnnouncementTest)
#include "FileServiceAnnouncementTest.moc"
