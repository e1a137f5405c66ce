// The upload receiver announced through a real Avahi daemon: a private one, on a private
// system bus, in network and mount namespaces of its own where only the loopback interface
// exists, so nothing leaves this computer. A phone finds the receiver by the computer's
// installation id and gets its receipt there.
#include "KivoraCore/Files/FileTransferWire.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "KivoraPlatform/Network/LocalServiceDiscovery.h"
#include "tests/KivoraCore/Files/FileUploadFixture.h"
#include "tests/support/PrivateAvahiDaemon.h"
#include "tests/support/TestRegistry.h"

#include <QDBusConnection>
#include <QTest>

#include <memory>

using namespace kivora;
using namespace kivora::test;

class FileServiceAnnouncementTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateAvahiDaemon> m_avahi;

    QDBusConnection bus() const { return m_avahi->bus(); }

private slots:
    void initTestCase()
    {
        m_avahi = std::make_unique<PrivateAvahiDaemon>(QStringLiteral("kivora-files-test"),
                                                       QStringLiteral("kivora-files-avahi-test"));
        QVERIFY2(m_avahi->waitUntilServing(), qPrintable(m_avahi->error()));
    }

    void cleanupTestCase() { m_avahi.reset(); }

    void aPhoneFindsTheReceiverByTheInstallation()
    {
        UploadFixture computer;
        const QDBusConnection connection = bus();
        computer.receiver = std::make_unique<FileLANReceiver>(
            computer.base.path(), [] {}, [](const QString &) {},
            [connection](const QString &name, const QString &type, quint16 port) {
                return std::make_unique<ServiceAdvertisement>(name, type, port, connection);
            });
        computer.receiver->update(computer.installation, {computer.recipient});
        const QString name = computer.installation.toString(QUuid::WithoutBraces).toUpper();
        std::optional<ResolvedService> found;
        QTRY_VERIFY_WITH_TIMEOUT((found = resolveLocalService(name, QString::fromLatin1(FileTransferWire::serviceType),
                                                              QStringLiteral("local."), 1500, connection))
                                     .has_value(),
                                 20000);
        QVERIFY(found->address.isLoopback());
        computer.port.storeRelease(found->port);

        const StudyFile file{QUuid::createUuid(), QStringLiteral("f"), QStringLiteral("public.data"), 50'000'000,
                             Crypto::randomBytes(32), Date::now(), {}};
        const FileParcel::Request request = FileParcel{file, 0}.request(computer.address(), computer.recipient, QStringLiteral("HEAD"));
        const UploadAnswer answer = computer.exchange(UploadFixture::head(request));
        QCOMPARE(file.verifyReceipt(answer.status, answer.headers.value(QStringLiteral("x-received")),
                                    answer.headers.value(QStringLiteral("x-proof")), request.requestID, computer.recipient),
                 0);

        // No recipient left: the announcement goes with the listener.
        computer.receiver->update(computer.installation, {});
        QTRY_VERIFY_WITH_TIMEOUT(!resolveLocalService(name, QString::fromLatin1(FileTransferWire::serviceType),
                                                      QStringLiteral("local."), 1000, connection),
                                 20000);
    }
};

KIVORA_REGISTER_TEST(FileServiceAnnouncementTest)
#include "FileServiceAnnouncementTest.moc"
