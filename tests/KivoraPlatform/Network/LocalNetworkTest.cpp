#include "KivoraPlatform/Network/LocalNetworkInterfaces.h"
#include "tests/support/TestRegistry.h"

#include <QNetworkInterface>
#include <QTest>

using namespace kivora;

class LocalNetworkTest : public QObject {
    Q_OBJECT

private slots:
    // Addresses are only compared, never contacted.
    void loopbackAndOutsiders_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("local");
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << true;
        QTest::newRow("another loopback address") << "127.8.9.10" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("IPv4 loopback mapped into IPv6") << "::ffff:127.0.0.1" << true;
        QTest::newRow("documentation address") << "198.51.100.77" << false;
        QTest::newRow("IPv6 documentation address") << "2001:db8::5" << false;
    }

    void loopbackAndOutsiders()
    {
        QFETCH(QString, address);
        QFETCH(bool, local);
        QCOMPARE(LocalNetwork::isLocalPeer(QHostAddress(address)), local);
    }

    void neighboursOnThisComputersSubnetsAreLocal()
    {
        for (const QNetworkAddressEntry &entry : LocalNetwork::interfaceEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() > 30)
                continue;
            // The neighbour one above this computer's own address, in the same subnet.
            const QHostAddress neighbour(entry.ip().toIPv4Address() ^ 1u);
            QVERIFY(LocalNetwork::isLocalPeer(neighbour));
        }
    }

    void anEntryWithoutANetmaskMakesNothingLocal()
    {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress("10.1.2.3"));
        entry.setPrefixLength(0);
        QVERIFY(!LocalNetwork::isLocalPeer(QHostAddress("198.51.100.77"), {entry}));
    }
};

KIVORA_REGISTER_TEST(LocalNetworkTest)
#include "LocalNetworkTest.moc"
