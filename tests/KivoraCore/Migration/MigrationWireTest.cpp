/*
 * Tests the migration protocol from both ends against a separate peer process: the peer as client
 * sends requests to the program's server, and the peer as server answers the program's client.
 * Other tests use bare sockets for connection limits, deadlines and restarts, call sealing
 * directly, or have the peer dump a manifest the program wrote. One key, one snapshot id and one
 * client id are shared throughout. A server has to report its port before a client can be pointed
 * at it, so each test starts the listening side first.
 */
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Migration/MigrationHandoff.h"
#include "KivoraCore/Migration/MigrationLAN.h"
#include "KivoraCore/Migration/MigrationManifest.h"
#include "KivoraCore/Migration/MigrationServer.h"
#include "KivoraPlatform/Crypto/Crypto.h"
#include "tests/KivoraCore/Migration/MigrationAwait.h"
#include "tests/KivoraCore/Migration/MigrationPeerProcess.h"
#include "tests/support/TestRegistry.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kivora;
using namespace std::chrono_literals;
using kivora::test::awaitMigrationTask;
using kivora::test::MigrationPeerProcess;
using Action = MigrationRequest::Action;

namespace {

const QByteArray wireKey = QByteArray::fromHex("00112233445566778899aabbccddeeff");
// Both ids consist of digits only, so their text is the same in upper and lower case and can be
// compared directly, unlike a random nonce.
const QUuid wireSnapshot = QUuid::fromString(QStringLiteral("55555555-5555-5555-5555-555555555555"));
const QUuid wireClient = QUuid::fromString(QStringLiteral("66666666-6666-6666-6666-666666666666"));

/// The old computer's side as the controller runs it: every request passes the hand-over
/// check, and a refused one leaves the state as it was.
struct OldComputer {
    MigrationLAN::Server server;
    MigrationHandoff handoff;
    // Counts the requests that reached the handler, including those it then refuses. A request
    // dropped earlier, for its key, purpose or length, leaves the count alone.
    int handled = 0;
    quint16 port = 0;

    // Waits until the server has reported its port. The wait only looks for a nonzero port, so a
    // caller that starts the server again must set it back to 0 first, or the old value ends the
    // wait at once. The callbacks hold this object's address, so it must stay where it is while
    // the server runs.
    void start(quint16 requested = 0)
    {
        server.start(
            wireKey, requested, [this](quint16 ready) { port = ready; }, [](const QString &) {},
            [this](const MigrationRequest &request) {
                ++handled;
                // A refusal leaves checkTransition as an exception, so the assignment is not
                // reached and the earlier state stands. An accepted request is answered with the
                // name of its action.
                handoff = handoff.checkTransition(request, wireSnapshot);
                return MigrationRequest::actionText(request.action()).toUtf8();
            });
        QTRY_VERIFY(port != 0);
    }
};

// Builds the command line for one request by the peer. The extra arguments go last and carry what
// a test varies, such as the sequence, the box size or a kind of damage.
QStringList peerClientArguments(quint16 port, const QString &action, const QStringList &more = {})
{
    return QStringList{"client", "--port", QString::number(port), "--key", QString::fromLatin1(wireKey.toHex()), "--client",
                       wireClient.toString(QUuid::WithoutBraces), "--snapshot", wireSnapshot.toString(QUuid::WithoutBraces),
                       "--action", action}
           + more;
}

// Runs one exchange against a peer server in the given mode and turns its ending into text that a
// data row can hold. An empty result means the exchange returned a reply without throwing.
QString peerServerSentenceOf(const QString &mode, int boxSize = 28)
{
    MigrationPeerProcess peer({"server", "--key", QString::fromLatin1(wireKey.toHex()), "--mode", mode, "--box-size",
                               QString::number(boxSize)});
    const quint16 port = peer.serverPort();
    const MigrationRequest request(Action::pause, wireClient, wireSnapshot, -1, 0, 5, 1, std::nullopt);
    try {
        awaitMigrationTask(MigrationLAN::exchange(request, QStringLiteral("127.0.0.1"), port, wireKey));
    } catch (const DecodingError &) {
        return QStringLiteral("decoding failed");
    } catch (const Crypto::CryptoError &) {
        return QStringLiteral("box did not open");
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

} // namespace

class MigrationWireTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed one, so a
    // shortened deadline cannot leak into the next test.
    void cleanup() { MigrationLAN::setConnectionDeadlineForTesting(45s); }

    void referenceClientTalksToTheServer()
    {
        OldComputer old;
        old.start();
        MigrationPeerProcess inspect(peerClientArguments(old.port, "inspect", {"--sequence", "10"}));
        const QJsonArray replies = inspect.replies();
        QCOMPARE(replies.size(), 1);
        QCOMPARE(QByteArray::fromBase64(replies.at(0)["bytes"].toString().toLatin1()), QByteArray("inspect"));
        // The first accepted request ties the job to the client that sent it; the reserve that
        // follows comes from the same client with a higher sequence.
        QCOMPARE(old.handoff.peer, std::optional(wireClient));
        MigrationPeerProcess reserve(peerClientArguments(old.port, "reserve", {"--sequence", "11"}));
        QCOMPARE(reserve.replies().at(0)["bytes"].toString(), QString(QByteArray("reserve").toBase64()));
        QCOMPARE(old.handoff.phase, MigrationHandoff::Phase::reserved);
        // A handler's refusal reaches the client as its sentence.
        MigrationPeerProcess release(peerClientArguments(old.port, "finished", {"--sequence", "12"}));
        QCOMPARE(release.replies().at(0)["error"].toString(), MigrationHandoff::notCompleteText);
    }

    // Each refused the way the protocol refuses it, and the reservation stays.
    void hostileRequestsLeaveTheJobIntact_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("replyExpected");
        // The reserve sent beforehand already counts as one. A row with 1 therefore says the
        // hostile request never reached the handler, while 3 stands for the reserve, the withdraw
        // and its replay.
        QTest::addColumn<int>("handled");
        const QString otherKey = QString::fromLatin1(QByteArray(16, '\x42').toHex());
        // The replay is sealed correctly and gets as far as the handler; the hand-over check
        // refuses it, which is why this row alone expects a reply.
        QTest::newRow("replayed withdraw") << QStringList{"--sequence", "30", "--replay"} << true << 3;
        QTest::newRow("wrong key") << QStringList{"--seal-key", otherKey} << false << 1;
        QTest::newRow("other purpose") << QStringList{"--purpose", "settings"} << false << 1;
        QTest::newRow("truncated frame") << QStringList{"--damage", "truncated"} << false << 1;
        QTest::newRow("oversized length") << QStringList{"--damage", "oversized"} << false << 1;
        QTest::newRow("length below a box") << QStringList{"--damage", "short"} << false << 1;
    }

    void hostileRequestsLeaveTheJobIntact()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, replyExpected);
        QFETCH(int, handled);
        OldComputer old;
        old.start();
        // The job is put straight into the reserved state for this client, so that every row
        // starts from the same point without an inspect.
        old.handoff.peer = wireClient;
        old.handoff.phase = MigrationHandoff::Phase::reserved;
        MigrationPeerProcess reserve(peerClientArguments(old.port, "reserve", {"--sequence", "20"}));
        QVERIFY(reserve.replies().at(0)["error"].isUndefined());

        MigrationPeerProcess hostile(peerClientArguments(old.port, "withdraw", arguments));
        const QJsonArray replies = hostile.replies();
        QCOMPARE(old.handled, handled);
        if (replyExpected) {
            // The first withdraw is the owner's own; its recording played again is refused.
            QCOMPARE(replies.size(), 2);
            QCOMPARE(replies.at(1)["error"].toString(), MigrationHandoff::replayedText);
            // The genuine withdraw moved the job back to sending, and the refused replay changed
            // nothing after that.
            QCOMPARE(old.handoff.phase, MigrationHandoff::Phase::sending);
            return;
        }
        QCOMPARE(replies.at(0)["closed"].toBool(), true);
        QCOMPARE(old.handoff.phase, MigrationHandoff::Phase::reserved);
        QCOMPARE(old.handoff.peer, std::optional(wireClient));
        // The peer may be done before the server's event loop has let go of the connection, so the
        // count is polled.
        QTRY_COMPARE(old.server.connectionCount(), 0);
    }

    void requestBoxLimitOfTheServer_data()
    {
        QTest::addColumn<int>("boxSize");
        QTest::addColumn<bool>("answered");
        QTest::newRow("4096 bytes") << 4096 << true;
        QTest::newRow("4097 bytes") << 4097 << false;
    }

    void requestBoxLimitOfTheServer()
    {
        QFETCH(int, boxSize);
        QFETCH(bool, answered);
        OldComputer old;
        old.start();
        MigrationPeerProcess peer(peerClientArguments(old.port, "inspect", {"--box-size", QString::number(boxSize)}));
        const QJsonObject reply = peer.replies().at(0).toObject();
        QCOMPARE(reply.contains("bytes"), answered);
        // The box that is one byte too long is dropped before the handler runs, so it gets no
        // answer and is not counted either.
        QCOMPARE(old.handled, answered ? 1 : 0);
    }

    // The program's client against the reference server: what the server read of the
    // request (plistlib) and how each kind of reply ends the exchange.
    void clientAgainstTheReferenceServer()
    {
        MigrationPeerProcess peer({"server", "--key", QString::fromLatin1(wireKey.toHex())});
        const quint16 port = peer.serverPort();
        // The fields get different values, so two of them swapped on the wire would show up in the
        // comparison. The last one is left empty and must be absent from what the server read, not
        // sent as a zero.
        const MigrationRequest request(Action::pause, wireClient, wireSnapshot, -1, 7, 123, 4, std::nullopt);
        const QByteArray echoed = awaitMigrationTask(MigrationLAN::exchange(request, QStringLiteral("127.0.0.1"), port, wireKey));
        const QJsonObject seen = QJsonDocument::fromJson(echoed).object();
        QCOMPARE(seen["action"].toString(), QString("pause"));
        QCOMPARE(seen["client"].toString(), QString("66666666-6666-6666-6666-666666666666"));
        QCOMPARE(seen["snapshot"].toString(), QString("55555555-5555-5555-5555-555555555555"));
        QCOMPARE(seen["index"].toInteger(), -1);
        QCOMPARE(seen["offset"].toInteger(), 7);
        QCOMPARE(seen["receivedBytes"].toInteger(), 123);
        QCOMPARE(seen["completedFiles"].toInteger(), 4);
        QVERIFY(!seen.contains("transferAttempt"));
        // The server reports the nonce in capitals while QUuid writes small letters, hence the
        // conversion.
        QCOMPARE(seen["nonce"].toString(), request.nonce().toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(seen["sequence"].toInteger(), request.sequence());
    }

    void replyEndings_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("boxSize");
        QTest::addColumn<QString>("outcome");
        // A reply that carries both an error and bytes must end as the error.
        QTest::newRow("error with bytes") << "error" << 28 << MigrationHandoff::boundElsewhereText;
        QTest::newRow("closed without reply") << "close" << 28 << MigrationLAN::interruptedText;
        QTest::newRow("sealed for another request") << "wrong-nonce" << 28 << "box did not open";
        QTest::newRow("empty box") << "size" << 28 << "decoding failed";
        // The two rows at the limit differ in how they fail: the largest box is read and opened,
        // and only its content fails to decode, while one more byte is refused for its length. The
        // column holds int, so the constants are cast to match.
        QTest::newRow("largest box is read") << "size" << int(MigrationLAN::largestBox) << "decoding failed";
        QTest::newRow("one byte more") << "size" << int(MigrationLAN::largestBox + 1) << MigrationLAN::invalidLengthText;
    }

    void replyEndings()
    {
        QFETCH(QString, mode);
        QFETCH(int, boxSize);
        QFETCH(QString, outcome);
        QCOMPARE(peerServerSentenceOf(mode, boxSize), outcome);
    }

    void portZeroIsRefusedWithoutConnecting()
    {
        const MigrationRequest request(Action::inspect, wireClient, std::nullopt, 0, 0, std::nullopt, std::nullopt, std::nullopt);
        // The macro checks the type but does not hand over the exception, so the call is made a
        // second time to read its message.
        QVERIFY_THROWS_EXCEPTION(PairingFailure, awaitMigrationTask(MigrationLAN::exchange(request, "127.0.0.1", 0, wireKey)));
        try {
            awaitMigrationTask(MigrationLAN::exchange(request, "127.0.0.1", 0, wireKey));
        } catch (const PairingFailure &failure) {
            QCOMPARE(failure.message(), MigrationLAN::invalidPortText);
        }
    }

    void writerRefusesABoxOverTheLimit()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        QTcpSocket writer;
        writer.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        QVERIFY(writer.waitForConnected(10'000));
        try {
            awaitMigrationTask(MigrationLAN::send(QByteArray(MigrationLAN::largestBox + 1, 'x'), &writer));
            QFAIL("the box was sent");
        } catch (const PairingFailure &failure) {
            QCOMPARE(failure.message(), MigrationLAN::tooLargeText);
        }
        // Nothing may be queued, not even a length prefix, or the other end would wait for a box
        // that never comes.
        QCOMPARE(writer.bytesToWrite(), 0);
    }

    void everyRequestDiffersOnTheWire()
    {
        const MigrationRequest first(Action::block, wireClient, wireSnapshot, 1, 0, 0, 0, std::nullopt);
        const MigrationRequest second(Action::block, wireClient, wireSnapshot, 1, 0, 0, 0, std::nullopt);
        QVERIFY(first.nonce() != second.nonce());
        // The sequence rises in the order in which requests are created, even when all their other
        // fields are equal.
        QVERIFY(second.sequence() > first.sequence());
        const QByteArray box = MigrationLAN::seal(first.encoded(), wireKey, "request");
        // Sealing the same bytes twice gives different boxes, yet a box opens again with its key
        // and purpose. The purpose is part of the seal: a box made for "request" does not open as
        // "settings".
        QVERIFY(box != MigrationLAN::seal(first.encoded(), wireKey, "request"));
        QCOMPARE(MigrationRequest::decode(MigrationLAN::open(box, wireKey, "request")).nonce(), first.nonce());
        QVERIFY_THROWS_EXCEPTION(Crypto::CryptoError, MigrationLAN::open(box, wireKey, "settings"));
        QCOMPARE(MigrationLAN::open(MigrationLAN::seal({}, wireKey, "x"), wireKey, "x"), QByteArray());
    }

    // A sixth waiting connection is cancelled at once; a slot that frees up takes a new one.
    void fiveConnectionsAtMost()
    {
        OldComputer old;
        old.start();
        std::vector<std::unique_ptr<QTcpSocket>> waiting;
        for (int i = 0; i < 5; ++i) {
            waiting.push_back(std::make_unique<QTcpSocket>());
            waiting.back()->connectToHost(QHostAddress::LocalHost, old.port);
            // Each connection is counted before the next one is made, so the sixth is certain to
            // meet five taken slots.
            QTRY_COMPARE(old.server.connectionCount(), i + 1);
        }
        QTcpSocket sixth;
        sixth.connectToHost(QHostAddress::LocalHost, old.port);
        QTRY_COMPARE(sixth.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(old.server.connectionCount(), 5);
        waiting.front()->abort();
        QTRY_COMPARE(old.server.connectionCount(), 4);
        QTcpSocket next;
        next.connectToHost(QHostAddress::LocalHost, old.port);
        QTRY_COMPARE(old.server.connectionCount(), 5);
        QCOMPARE(next.state(), QAbstractSocket::ConnectedState);
    }

    void silentConnectionEndsAtItsDeadline()
    {
        // Has to be set before the connection is made. QTRY_COMPARE gives up after five seconds by
        // default, far short of the usual 45 s deadline.
        MigrationLAN::setConnectionDeadlineForTesting(300ms);
        OldComputer old;
        old.start();
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, old.port);
        // Seeing the connection counted first gives the following zero its meaning; without this
        // the count could be zero because nothing had arrived yet.
        QTRY_COMPARE(old.server.connectionCount(), 1);
        QTRY_COMPARE(old.server.connectionCount(), 0);
        QTRY_COMPARE(silent.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(old.handled, 0);
    }

    void restartAndStop()
    {
        OldComputer old;
        old.start();
        const quint16 first = old.port;
        QTcpSocket waiting;
        waiting.connectToHost(QHostAddress::LocalHost, first);
        QTRY_COMPARE(old.server.connectionCount(), 1);
        old.server.stop();
        // The server's own count drops inside stop, so it is compared directly; the client hears
        // of it through the event loop and has to be polled.
        QCOMPARE(old.server.connectionCount(), 0);
        QTRY_COMPARE(waiting.state(), QAbstractSocket::UnconnectedState);
        old.port = 0;
        old.start(first); // the same port again, once it is free
        QCOMPARE(old.port, first);
        old.port = 0;
        old.start(); // twice in a row: one listener, the first one's report ignored
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, first);
        // The listener on the earlier port must be gone after the second start, so the probe ends
        // unconnected while the new port answers the peer.
        QTRY_COMPARE(probe.state(), QAbstractSocket::UnconnectedState);
        MigrationPeerProcess peer(peerClientArguments(old.port, "inspect"));
        QCOMPARE(peer.replies().at(0)["bytes"].toString(), QString(QByteArray("inspect").toBase64()));
        QCOMPARE(old.handled, 1);
        old.server.stop();
        QVERIFY(!old.server.isListening());
    }

    // What plistlib reads of a manifest the program wrote.
    void manifestAsPlistlibReadsIt()
    {
        MigrationManifest manifest;
        manifest.id = wireSnapshot;
        manifest.name = QStringLiteral("书房");
        manifest.profiles = 3;
        manifest.installation = wireClient;
        manifest.emptyDirectories = {"data/empty"};
        manifest.entries = {{"data/a.sqlite", 4096, QByteArray(32, '\x01')}, {"settings", 0, QByteArray(32, '\x02')}};
        QTemporaryDir folder;
        QFile file(folder.filePath("manifest.plist"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(manifest.encoded());
        // Closing writes out what the file object still buffers; the peer opens the file by name
        // and would otherwise read an incomplete manifest.
        file.close();
        MigrationPeerProcess dump({"dump", file.fileName()});
        const QJsonObject read = QJsonDocument::fromJson(dump.finishedOutput()).object();
        QVERIFY(read["binary"].toBool());
        const QJsonObject value = read["value"].toObject();
        // The version is not set above; encoded writes it by itself. The family and account were
        // not set either, and those are left out.
        QCOMPARE(value["version"].toInt(), 7);
        QCOMPARE(value["id"].toString(), QString("55555555-5555-5555-5555-555555555555"));
        QCOMPARE(value["name"].toString(), QStringLiteral("书房"));
        QCOMPARE(value["installation"].toString(), QString("66666666-6666-6666-6666-666666666666"));
        QVERIFY(!value.contains("family") && !value.contains("account"));
        QCOMPARE(value["emptyDirectories"].toArray().at(0).toString(), QString("data/empty"));
        const QJsonObject entry = value["entries"].toArray().at(0).toObject();
        QCOMPARE(entry["path"].toString(), QString("data/a.sqlite"));
        QCOMPARE(entry["size"].toInt(), 4096);
        QCOMPARE(entry["digest"].toString(), QString(QByteArray(32, '\x01').toHex()));
    }
};

KIVORA_REGISTER_TEST(MigrationWireTest)
#include "MigrationWireTest.moc"
