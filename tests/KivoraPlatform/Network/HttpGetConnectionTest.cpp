// A download connection against real servers on loopback addresses: it reads the answer
// only from a server whose certificate its trust accepts for the address asked, and every
// wait ends at the stall bound or when its owner stops it.
#include "KivoraPlatform/Network/HttpGetConnection.h"
#include "tests/support/LoopbackCertificates.h"
#include "tests/support/TestRegistry.h"

#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <sys/eventfd.h>
#include <unistd.h>

using namespace kivora;

namespace {

// The length matches the five bytes of "hello". Tests compare the whole text, status line and
// headers included, since the connection hands back raw bytes.
const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";

/// "answer <bytes>", "network <error>", "stalled" or "stopped".
QString fetched(const QUrl &address, const std::optional<QSslConfiguration> &trust, std::chrono::milliseconds stall,
                int stopSignal)
{
    // Each outcome becomes one string, so it can travel back from a worker thread and be compared
    // with a single QCOMPARE.
    try {
        HttpGetConnection connection(address, trust, stall, stopSignal);
        connection.send("GET / HTTP/1.1\r\nHost: " + address.host().toLatin1() + "\r\nConnection: close\r\n\r\n");
        QByteArray bytes;
        char block[4096];
        // A read of 0 ends the loop as the end of the answer. Failures leave through
        // HttpGetStopped, whichever of the three calls raises it.
        while (const qint64 got = connection.read(block, sizeof block))
            bytes.append(block, got);
        return QStringLiteral("answer ") + QString::fromLatin1(bytes);
    } catch (const HttpGetStopped &stopped) {
        switch (stopped.reason) {
        case HttpGetStopped::Reason::Stalled:
            return QStringLiteral("stalled");
        case HttpGetStopped::Reason::Stopped:
            return QStringLiteral("stopped");
        // Only this reason goes on to the return below, which adds the error number.
        case HttpGetStopped::Reason::Network:
            break;
        }
        return QStringLiteral("network %1").arg(int(stopped.networkError));
    }
}

/// Answers every request with `answer` over TLS with the loopback certificate.
void answerEveryRequest(QSslServer &server)
{
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // A request can arrive in pieces, so they are gathered on the socket until the
                // blank line that ends the headers. "GET / HTTP/1.1\r\n" alone, for example, gets
                // no answer yet.
                socket->setProperty("request", socket->property("request").toByteArray() + socket->readAll());
                if (socket->property("request").toByteArray().contains("\r\n\r\n")) {
                    socket->write(answer);
                    // Qt sends what is still waiting to be written before it closes, so the answer
                    // is not cut short.
                    socket->disconnectFromHost();
                }
            });
        }
    });
}

} // namespace

// The servers live in the test's own thread and need its event loop, while a fetch blocks its
// caller. Fetches therefore run through QtConcurrent, and QTRY_VERIFY_WITH_TIMEOUT keeps the loop
// turning until they finish. Calling fetched() directly from a slot would leave the server unable
// to answer.
class HttpGetConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_certificates.isValid());
        QString error;
        const QString dir = m_certificates.path() + QLatin1Char('/');
        QVERIFY2(test::makeLoopbackCertificates(dir, QStringLiteral("Kivora download test authority"), &error), qPrintable(error));
        QFile authority(dir + QStringLiteral("ca.pem"));
        QVERIFY(authority.open(QIODevice::ReadOnly));
        m_trust = QSslConfiguration::defaultConfiguration();
        // This replaces the authority list, so m_trust accepts the test authority and no other.
        m_trust.setCaCertificates({QSslCertificate(authority.readAll())});
        // Both servers present the same certificate, which leaves the address as the only
        // difference between them.
        for (QSslServer *server : {&m_named, &m_unnamed}) {
            QVERIFY2(test::useLoopbackCertificate(*server, dir, &error), qPrintable(error));
            answerEveryRequest(*server);
        }
        // Port 0 lets the system pick a free port, and the tests read it back with serverPort().
        QVERIFY(m_named.listen(QHostAddress::LocalHost, 0));
        // Another loopback address, which the certificate does not name.
        QVERIFY(m_unnamed.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    }

    void readsOnlyFromAServerItCanVerify_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("unnamedServer");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("outcome");
        const QString ok = QStringLiteral("answer ") + QString::fromLatin1(answer);
        // Built in the same form that fetched() gives a network failure, so the two strings can be
        // compared.
        const QString refused = QStringLiteral("network %1").arg(int(QNetworkReply::SslHandshakeFailedError));
        QTest::newRow("trusted authority, address in the certificate") << "127.0.0.1" << false << true << ok;
        QTest::newRow("trusted authority, name in the certificate") << "localhost" << false << true << ok;
        QTest::newRow("the system's trust only") << "127.0.0.1" << false << false << refused;
        // The authority is trusted in this row, so the refusal can come only from the address
        // check.
        QTest::newRow("address not in the certificate") << "127.0.0.2" << true << true << refused;
    }

    void readsOnlyFromAServerItCanVerify()
    {
        QFETCH(QString, host);
        QFETCH(bool, unnamedServer);
        QFETCH(bool, trusted);
        QFETCH(QString, outcome);
        // The host "x" is only there to make a complete address, and the row's host replaces it
        // before use.
        QUrl address(QStringLiteral("https://x/"));
        address.setHost(host);
        address.setPort((unnamedServer ? m_unnamed : m_named).serverPort());
        const std::optional<QSslConfiguration> trust = trusted ? std::optional(m_trust) : std::nullopt;
        // The 10 second stall bound is shorter than the 20 second wait, so a hanging connection
        // shows up as "stalled" in the comparison. No stop descriptor is passed: -1.
        QFuture<QString> result = QtConcurrent::run([=] { return fetched(address, trust, std::chrono::seconds(10), -1); });
        QTRY_VERIFY_WITH_TIMEOUT(result.isFinished(), 20'000);
        QCOMPARE(result.result(), outcome);
    }

    void withoutATrustOfItsOwnItTrustsWhatTheProgramAddedToQtsDefault()
    {
        // The default configuration is shared by the whole process, so it is saved here and put
        // back after the fetch.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration added = before;
        added.addCaCertificates(m_trust.caCertificates());
        QSslConfiguration::setDefaultConfiguration(added);
        const QUrl address(QStringLiteral("https://127.0.0.1:%1/").arg(m_named.serverPort()));
        QFuture<QString> result = QtConcurrent::run([=] { return fetched(address, std::nullopt, std::chrono::seconds(10), -1); });
        QTRY_VERIFY_WITH_TIMEOUT(result.isFinished(), 20'000);
        // Restored ahead of the comparison, because a failing QCOMPARE leaves the slot at once.
        QSslConfiguration::setDefaultConfiguration(before);
        QCOMPARE(result.result(), QStringLiteral("answer ") + QString::fromLatin1(answer));
    }

    void aSilentServerEndsTheWaitAtTheBoundOrWhenStopped()
    {
        // A plain TCP server that never reads: the system completes the connection, but no one
        // answers the TLS handshake, so the client is left waiting.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        const QUrl address(QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort()));
        QFuture<QString> stalled =
            QtConcurrent::run([=, this] { return fetched(address, m_trust, std::chrono::milliseconds(300), -1); });
        QTRY_VERIFY_WITH_TIMEOUT(stalled.isFinished(), 10'000);
        QCOMPARE(stalled.result(), QStringLiteral("stalled"));

        const int stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        QVERIFY(stop >= 0);
        QFuture<QString> stopped =
            QtConcurrent::run([=, this] { return fetched(address, m_trust, std::chrono::seconds(60), stop); });
        // After 200 ms the fetch must still be waiting, which shows that the write below is what
        // ends it.
        QTest::qWait(200);
        QVERIFY(!stopped.isFinished());
        const quint64 one = 1;
        // An eventfd takes an 8-byte count, and a count above zero makes the descriptor readable.
        QCOMPARE(::write(stop, &one, sizeof one), ssize_t(sizeof one));
        // Five seconds is far below the 60 second stall bound, so finishing in time cannot be the
        // bound at work.
        QTRY_VERIFY_WITH_TIMEOUT(stopped.isFinished(), 5'000);
        QCOMPARE(stopped.result(), QStringLiteral("stopped"));
        ::close(stop);
    }

private:
    // Holds the generated authority and server certificate files, and is deleted along with the
    // test object.
    QTemporaryDir m_certificates;
    QSslConfiguration m_trust;
    QSslServer m_named;
    QSslServer m_unnamed;
};

KIVORA_REGISTER_TEST(HttpGetConnectionTest)

#include "HttpGetConnectionTest.moc"
