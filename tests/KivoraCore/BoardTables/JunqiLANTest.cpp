#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

#include <memory>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Compared byte for byte with what the host sends. The title is not ASCII, so the Content-Length
// expected by lanAnswer counts UTF-8 bytes, not characters.
const QByteArray lanPage = QByteArrayLiteral("<html><head><title>五子棋</title></head><body>board</body></html>");

/// A board-page folder for the host: the gomoku page, a script, a sound, a folder, and a
/// file beside the folder that no request may reach.
struct LanWebFolder {
    // Deleted with its contents when the struct goes, so the folder has to outlive the host that
    // reads from it.
    QTemporaryDir folder;

    LanWebFolder()
    {
        QDir(folder.path()).mkpath(QStringLiteral("Web/sounds"));
        write(QStringLiteral("Web/gomoku.html"), lanPage);
        write(QStringLiteral("Web/board.js"), "let board = 1;");
        write(QStringLiteral("Web/style.css"), "body {}");
        // Exists on disk so that the 404 expected for /cover.jpeg can only come from its
        // extension, not from a missing file.
        write(QStringLiteral("Web/cover.jpeg"), "jpeg");
        write(QStringLiteral("Web/sounds/move.wav"), "RIFF");
        // Lies one level above the web root and has the extension of a page, so only the path
        // check can keep it from being served.
        write(QStringLiteral("secret.html"), "secret");
    }

    QString root() const { return folder.filePath(QStringLiteral("Web")); }

    // The file is flushed and closed when QFile is destroyed on return. A failed QVERIFY here
    // records the failure but leaves only this function, not the test that built the folder.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

/// A browser table of gomoku on a fresh training database with its host on 127.0.0.1, started
/// and ready.
struct LanTable {
    // The order of the members matters: the store is opened from the file, the room is saved in
    // that store, and the host is built from both. As destruction runs backwards, the host goes
    // before the web folder, the store and the file.
    TrainingFile file;
    std::shared_ptr<TrainingStore> store{file.open()};
    JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::gomoku, JunqiMode::browser, std::nullopt,
                                                   std::nullopt, GoBoardSize::nineteen);
    LanWebFolder web;
    JunqiLAN lan{store, room, QStringLiteral("127.0.0.1")};
    QList<QUrl> links;
    QList<JunqiRoom> changes;

    LanTable()
    {
        // The web root and the callbacks are set before start, so that no report from the host can
        // be missed.
        lan.setWebRoot(web.root());
        lan.onReady = [this](const QUrl &link) { links.append(link); };
        lan.onChange = [this](const JunqiRoom &changed) { changes.append(changed); };
        // Port 0 lets the system pick a free port, so tables in different tests, or two in one
        // test, do not collide. The real number is read back through port().
        lan.start(0);
    }

    bool waitReady() { return QTest::qWaitFor([this] { return !links.isEmpty(); }, 5000); }
    // Dereferences an optional, so call it only while the host is running and after waitReady()
    // has succeeded.
    quint16 port() const { return *lan.httpPort(); }
};

/// What a raw connection received after sending `pieces` (one after another, apart in
/// time), and whether the host closed it.
struct LanExchange {
    QByteArray received;
    bool closed = false;
};

// Gives back what was gathered so far, with closed still false, when connecting or writing fails.
// Otherwise it waits up to five seconds for the host to hang up, so a connection the host kept
// open would also show as closed == false.
LanExchange rawLanExchange(quint16 port, const QList<QByteArray> &pieces)
{
    QTcpSocket socket;
    LanExchange exchange;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { exchange.received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // This blocks without running the host's event loop. It still succeeds because the system
    // completes the TCP handshake for a listening port before the host accepts the connection.
    if (!socket.waitForConnected(5000))
        return exchange;
    for (const QByteArray &piece : pieces) {
        socket.write(piece);
        if (!QTest::qWaitFor([&] { return socket.bytesToWrite() == 0; }, 5000))
            return exchange;
        // The pause runs the event loop and keeps TCP from merging the pieces, so the host really
        // reads them apart. A head in three pieces takes about 180 ms to send.
        QTest::qWait(60);
    }
    exchange.closed = QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    // Picks up bytes that were still buffered when the connection ended.
    exchange.received += socket.readAll();
    return exchange;
}

// Each extra field must bring its own line end, as in "Upgrade: websocket, h2c\r\n"; the last
// "\r\n" here is the blank line that ends the head.
QByteArray lanGet(const QByteArray &target, const QByteArray &extraFields = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraFields + "\r\n";
}

// The whole answer is compared as one byte string, so the order, spelling and spacing of the
// header fields are part of the expectation. A change to the host's headers has to be repeated
// here. An empty body gives "Content-Length: 0".
QByteArray lanAnswer(const QByteArray &status, const QByteArray &type, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\nCache-Control: no-store\r\n"
          "Connection: close\r\n\r\n"
        + body;
}

// Missing files, folders, refused extensions and paths out of the root all get these same bytes,
// so the answer does not tell which reason applied.
const QByteArray lanNotFound = lanAnswer("404 Not Found", "text/plain", {});

/// A browser player on the table channel, through the relay on the HTTP port.
struct LanPlayer {
    QWebSocket socket;
    QList<QJsonObject> received;
    bool closed = false;

    explicit LanPlayer(quint16 port)
    {
        // Connected before open(), so the first message cannot slip past. A text that is not a
        // JSON object is still counted, as an empty object.
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { received.append(QJsonDocument::fromJson(text.toUtf8()).object()); });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/play").arg(port)));
    }

    bool waitOpen() { return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000); }
    // Counts the messages since the list was last cleared, not since this call, and returns at
    // once if enough are already there. Clear the list before sending when the answer to one
    // particular message is wanted.
    bool waitFor(qsizetype count) { return QTest::qWaitFor([&] { return received.size() >= count; }, 5000); }
    bool waitClosed() { return QTest::qWaitFor([this] { return closed; }, 5000); }

    void send(const QJsonObject &message)
    {
        // Compact form matters for the size limit: the test of the longest message measures the
        // same form to reach an exact byte count.
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
};

// A null invitation stands for the room's own one; any other text is sent as it is. The room id
// goes out in capitals without braces, the same form as in the invitation link.
QJsonObject lanJoin(const JunqiRoom &room, const QString &identity, const QString &invitation = {})
{
    return {{QStringLiteral("room"), room.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("invitation"), invitation.isNull() ? room.invitation : invitation},
            {QStringLiteral("identity"), identity}};
}

// Without an id the command has no "id" member at all, rather than an empty one.
QJsonObject lanPlace(int point, qint64 version, const QString &id = {})
{
    QJsonObject command{{QStringLiteral("type"), QStringLiteral("place")}, {QStringLiteral("to"), point},
                        {QStringLiteral("version"), version}};
    if (!id.isEmpty())
        command.insert(QStringLiteral("id"), id);
    return {{QStringLiteral("command"), command}};
}

// An identity is 64 hexadecimal digits. The denied joins try its edges with 63 digits and with a
// letter g in the last place.
const QString lanIdentity = QString(64, QLatin1Char('a'));

// A move by the child at the computer. It is applied to the store directly and not sent over a
// socket; the id is made from the point, so point 180 gives "host-180".
Command lanHostPlace(int point, qint64 version)
{
    Command command{.type = "place"};
    command.to = point;
    command.version = version;
    command.id = "host-" + std::to_string(point);
    return command;
}

class JunqiLANTest : public QObject {
    Q_OBJECT

private slots:
    // On a machine without a suitable network address the list may be empty, and the loop then
    // checks nothing.
    void localAddressesAreUpIPv4WithoutLoopbackOrLinkLocal()
    {
        for (const QString &text : JunqiLAN::localIPv4Address()) {
            const QHostAddress address(text);
            QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
            QVERIFY(!address.isLoopback());
            QVERIFY2(!address.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16), qPrintable(text));
        }
    }

    void startRefusesTablesItCannotHost_data()
    {
        QTest::addColumn<JunqiMode>("mode");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("alreadyStarted");
        QTest::newRow("family table") << JunqiMode::family << false << false;
        QTest::newRow("computer table") << JunqiMode::computer << false << false;
        QTest::newRow("closed browser table") << JunqiMode::browser << true << false;
        // An internet table can be hosted, so here it is the second start that has to be refused.
        QTest::newRow("host already active") << JunqiMode::internet << false << true;
    }

    void startRefusesTablesItCannotHost()
    {
        QFETCH(JunqiMode, mode);
        QFETCH(bool, closed);
        QFETCH(bool, alreadyStarted);
        TrainingFile file;
        std::shared_ptr<TrainingStore> store = file.open();
        JunqiRoom room = JunqiRoom::create(BoardGameKind::go, mode, std::nullopt, std::nullopt, GoBoardSize::nine);
        // Set by hand on the room in memory, so the mode alone would allow hosting and the closed
        // flag is the only reason to refuse.
        room.closed = closed;
        JunqiLAN lan(store, room, QStringLiteral("127.0.0.1"));
        // Outside the try block, so a first start that throws fails the test instead of passing
        // for the expected refusal.
        if (alreadyStarted)
            lan.start(0);
        try {
            lan.start(0);
            QFAIL("start went ahead");
        } catch (const PairingFailure &failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("无法开启这张棋桌。"));
        }
        // A refusal leaves the host as it was: idle in the first three rows, and still running in
        // the row that had already started it.
        QCOMPARE(lan.active(), alreadyStarted);
    }

    void bothListenersReadyGiveOneInvitationLink()
    {
        LanTable table;
        QVERIFY(table.waitReady());
        // The host has an HTTP port and a socket port. The extra wait would catch a second link,
        // for example one for each listener.
        QTest::qWait(100);
        QCOMPARE(table.links.size(), 1);
        QVERIFY(table.lan.socketPort());
        // The room id and invitation stand after the '#', a part that browsers do not send in the
        // HTTP request. The last arg() fills %2 and %3 in one pass, so a percent sign in the first
        // value is not mistaken for a marker.
        QCOMPARE(table.links.first().toString(),
                 QStringLiteral("http://127.0.0.1:%1/#%2.%3")
                     .arg(table.port())
                     .arg(table.room.id.toString(QUuid::WithoutBraces).toUpper(), table.room.invitation));
    }

    void stopClosesEverythingAndTheHostStartsAgain()
    {
        LanTable table;
        QVERIFY(table.waitReady());
        LanPlayer player(table.port());
        QVERIFY(player.waitOpen());
        player.send(lanJoin(table.room, lanIdentity));
        QVERIFY(player.waitFor(1));
        table.lan.stop();
        // These four checks run without waiting: ports, connections and players must be gone when
        // stop() returns. Only the player's side needs time to notice the closing.
        QVERIFY(!table.lan.active());
        QVERIFY(!table.lan.httpPort() && !table.lan.socketPort());
        QCOMPARE(table.lan.connectionCount(), 0);
        QCOMPARE(table.lan.playerCount(), 0);
        QVERIFY(player.waitClosed());
        table.lan.start(0);
        // The list still holds the link from the first start, so the second one makes two. The
        // port may have changed, which is why the request below asks port() again.
        QVERIFY(QTest::qWaitFor([&] { return table.links.size() == 2; }, 5000));
        QCOMPARE(rawLanExchange(table.port(), {lanGet("/")}).received, lanAnswer("200 OK", "text/html", lanPage));
    }

    void aTakenPortIsReportedAsAListenerFailure()
    {
        LanTable first;
        QVERIFY(first.waitReady());
        TrainingFile file;
        std::shared_ptr<TrainingStore> store = file.open();
        // Built by hand instead of through LanTable, which would already have started its host on
        // a free port.
        const JunqiRoom room = BoardRoomStore::openBoardRoom(*store, BoardGameKind::go, JunqiMode::browser, std::nullopt,
                                                             std::nullopt, GoBoardSize::nine);
        JunqiLAN second(store, room, QStringLiteral("127.0.0.1"));
        QStringList errors;
        second.onError = [&](const QString &error) { errors.append(error); };
        second.onReady = [](const QUrl &) { QFAIL("a link for a port that is taken"); };
        // A port in use does not throw here, unlike a table that cannot be hosted; it is reported
        // through onError while the event loop runs.
        second.start(first.port());
        QVERIFY(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 5000));
        QTest::qWait(100);
        // The failure must be told once, even though the host opens two listeners.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(JunqiLAN::listenerFailure + QLatin1Char('\n')));
        // The fixed sentence is followed by a line break and a detail. The + 1 stands for that
        // line break, so this demands at least one character of detail.
        QVERIFY(errors.first().size() > JunqiLAN::listenerFailure.size() + 1);
        QVERIFY(!second.active());
    }

    // Each row gives the bytes to send, in pieces, and the whole answer. An empty answer means
    // that the host hangs up without sending a byte, which differs from a 404.
    void requestsGetThePartsAnswer_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("the game's page") << QList<QByteArray>{lanGet("/")} << lanAnswer("200 OK", "text/html", lanPage);
        QTest::newRow("the page by name, with a query") << QList<QByteArray>{lanGet("/gomoku.html?x=1")}
                                                       << lanAnswer("200 OK", "text/html", lanPage);
        QTest::newRow("a script") << QList<QByteArray>{lanGet("/board.js")}
                                  << lanAnswer("200 OK", "text/javascript", "let board = 1;");
        QTest::newRow("a sound in a folder") << QList<QByteArray>{lanGet("/sounds/move.wav")}
                                             << lanAnswer("200 OK", "audio/wav", "RIFF");
        // The first cut falls inside the word HTTP and the last piece is only the blank line, so
        // the host has to collect the head across reads before it judges it.
        QTest::newRow("a head in three pieces")
            << QList<QByteArray>{"GET /style.css HT", "TP/1.1\r\nHost: 127.0.0.1\r\n", "\r\n"}
            << lanAnswer("200 OK", "text/css", "body {}");
        // Sent over a raw socket because an HTTP client might tidy the dots away before the host
        // sees them.
        QTest::newRow("dots climbing out") << QList<QByteArray>{lanGet("/../secret.html")} << lanNotFound;
        QTest::newRow("encoded dots climbing out") << QList<QByteArray>{lanGet("/%2e%2e/secret.html")} << lanNotFound;
        QTest::newRow("encoded capital dots climbing out")
            << QList<QByteArray>{lanGet("/sounds/%2E%2E/%2E%2E/secret.html")} << lanNotFound;
        // Decoded, this is /sounds/../../secret.html, which climbs from the sounds folder past the
        // web root.
        QTest::newRow("encoded slash and dots") << QList<QByteArray>{lanGet("/sounds%2f..%2f..%2fsecret.html")}
                                                << lanNotFound;
        // board.js exists, so on a file system that ignores case this name would find it. The
        // answer has to be 404 there too.
        QTest::newRow("capitalised extension") << QList<QByteArray>{lanGet("/board.JS")} << lanNotFound;
        QTest::newRow("capitalised page extension") << QList<QByteArray>{lanGet("/gomoku.HTML")} << lanNotFound;
        QTest::newRow("jpeg spelled out") << QList<QByteArray>{lanGet("/cover.jpeg")} << lanNotFound;
        QTest::newRow("a folder") << QList<QByteArray>{lanGet("/sounds")} << lanNotFound;
        QTest::newRow("a folder named like a page") << QList<QByteArray>{lanGet("/sounds/")} << lanNotFound;
        QTest::newRow("a missing file") << QList<QByteArray>{lanGet("/missing.js")} << lanNotFound;
        QTest::newRow("play without upgrade") << QList<QByteArray>{lanGet("/play")} << lanNotFound;
        // The Upgrade field must name websocket alone; a list that merely contains it is answered
        // like any other unknown page.
        QTest::newRow("play upgrading to more than websocket")
            << QList<QByteArray>{lanGet("/play", "Upgrade: websocket, h2c\r\n")} << lanNotFound;
        QTest::newRow("POST") << QList<QByteArray>{"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n"}
                              << QByteArray();
        QTest::newRow("HEAD") << QList<QByteArray>{"HEAD / HTTP/1.1\r\nHost: a\r\n\r\n"} << QByteArray();
        QTest::newRow("lower-case get") << QList<QByteArray>{"get / HTTP/1.1\r\nHost: a\r\n\r\n"} << QByteArray();
        QTest::newRow("not HTTP") << QList<QByteArray>{"hello there\r\n\r\n"} << QByteArray();
        // The filler is 8024 bytes: 16 for the request line, 8 for the field name and 8000
        // letters. With 4 bytes for the closing line ends, 165 more letters make 8193 bytes and
        // 164 make 8192, the longest head that is still answered.
        const QByteArray filler = "GET / HTTP/1.1\r\nX-Fill: " + QByteArray(8000, 'a');
        // Here the first read is within the limit and the second completes the head, so the limit
        // has to be checked even when the end of the head has arrived.
        QTest::newRow("8193 bytes, the head ending in the last piece")
            << QList<QByteArray>{filler, QByteArray(8193 - filler.size() - 4, 'b') + "\r\n\r\n"} << QByteArray();
        QTest::newRow("8193 bytes in one piece")
            << QList<QByteArray>{filler + QByteArray(8193 - filler.size() - 4, 'b') + "\r\n\r\n"} << QByteArray();
        QTest::newRow("8192 bytes in two pieces")
            << QList<QByteArray>{filler, QByteArray(8192 - filler.size() - 4, 'b') + "\r\n\r\n"}
            << lanAnswer("200 OK", "text/html", lanPage);
    }

    void requestsGetThePartsAnswer()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, answer);
        LanTable table;
        QVERIFY(table.waitReady());
        const LanExchange exchange = rawLanExchange(table.port(), pieces);
        QVERIFY(exchange.closed);
        QCOMPARE(exchange.received, answer);
        // The host keeps serving.
        QCOMPARE(rawLanExchange(table.port(), {lanGet("/")}).received, lanAnswer("200 OK", "text/html", lanPage));
        // Finished connections must be given back, since the count is held against the maximum
        // number of connections.
        QCOMPARE(table.lan.connectionCount(), 0);
    }

    void theSocketPortIsAnsweredOnceKnown()
    {
        LanTable table;
        QVERIFY(table.waitReady());
        QCOMPARE(rawLanExchange(table.port(), {lanGet("/socket-port")}).received,
                 lanAnswer("200 OK", "text/plain", QByteArray::number(*table.lan.socketPort())));
    }

    void theSixtyFifthConnectionIsClosedAtOnce()
    {
        LanTable table;
        QVERIFY(table.waitReady());
        std::vector<std::unique_ptr<QTcpSocket>> open;
        for (int index = 0; index < JunqiLAN::maximumConnections; ++index) {
            open.push_back(std::make_unique<QTcpSocket>());
            open.back()->connectToHost(QHostAddress::LocalHost, table.port());
        }
        // The connections are only begun in the loop above; waiting here runs both ends until the
        // host has accepted all of them.
        QVERIFY(QTest::qWaitFor([&] { return table.lan.connectionCount() == JunqiLAN::maximumConnections; }, 10000));
        const LanExchange refused = rawLanExchange(table.port(), {lanGet("/")});
        // The connection over the limit gets no answer at all, not even an error page, and is not
        // added to the count.
        QVERIFY(refused.closed);
        QVERIFY(refused.received.isEmpty());
        QCOMPARE(table.lan.connectionCount(), JunqiLAN::maximumConnections);
        // Destroying the sockets ends their connections, which must free the places for new
        // visitors.
        open.clear();
        QVERIFY(QTest::qWaitFor([&] { return table.lan.connectionCount() == 0; }, 5000));
        QCOMPARE(rawLanExchange(table.port(), {lanGet("/")}).received, lanAnswer("200 OK", "text/html", lanPage));
    }

    void idleConnectionsAreClosedAfterTenSeconds()
    {
        LanTable table;
        QVERIFY(table.waitReady());
        QTcpSocket silent;
        silent.connectToHost(QHostAddress::LocalHost, table.port());
        QTcpSocket halfHead;
        halfHead.connectToHost(QHostAddress::LocalHost, table.port());
        // Begins a request but never ends its head, so receiving some bytes must not spare a
        // connection from the time limit.
        halfHead.write("GET / HTTP/1.1\r\n");
        QTcpSocket silentChannel;
        silentChannel.connectToHost(QHostAddress::LocalHost, *table.lan.socketPort());
        LanPlayer unseated(table.port());
        QVERIFY(unseated.waitOpen());
        // Four clients make five connections, because the player on /play counts both on the HTTP
        // port and on the socket port that the relay reaches.
        QVERIFY(QTest::qWaitFor([&] { return table.lan.connectionCount() == 5; }, 5000));
        // Together with the wait below this brackets the limit: the silent connection is still
        // open after about 8 seconds, and all must be gone by about 12.
        QTest::qWait(8000);
        QCOMPARE(silent.state(), QAbstractSocket::ConnectedState);
        const auto allClosed = [&] {
            return silent.state() == QAbstractSocket::UnconnectedState
                && halfHead.state() == QAbstractSocket::UnconnectedState
                && silentChannel.state() == QAbstractSocket::UnconnectedState && unseated.closed;
        };
        QVERIFY(QTest::qWaitFor(allClosed, 4000));
        QCOMPARE(table.lan.connectionCount(), 0);
    }

    void aPlayerJoinsWithTheInvitationAndPlays()
    {
        LanTable table;
        QVERIFY(table.waitReady());
        LanPlayer player(table.port());
        QVERIFY(player.waitOpen());
        player.send(lanJoin(table.room, lanIdentity));
        QVERIFY(player.waitFor(1));
        QVERIFY(player.received.first().contains(QStringLiteral("board")));
        // The reply to a join has "board" as its only member, with no receipt and no error.
        QCOMPARE(player.received.first().size(), 1);
        QCOMPARE(table.changes.size(), 1);
        QCOMPARE(table.changes.first().opponent, lanIdentity);
        QCOMPARE(table.lan.room().opponent, lanIdentity);

        // The same identity from a second connection is seated too.
        LanPlayer second(table.port());
        QVERIFY(second.waitOpen());
        second.send(lanJoin(table.room, lanIdentity));
        QVERIFY(second.waitFor(1));
        QVERIFY(second.received.first().contains(QStringLiteral("board")));
        // The first player gets a second message because the board is sent to the players already
        // seated when another one joins.
        QVERIFY(player.waitFor(2));
        // The child moves at the computer; the browsers see it.
        second.received.clear();
        player.received.clear();
        // The move is written to the store without passing through the host, so the browsers learn
        // of it only through the broadcast that follows.
        const JunqiRoom moved = BoardRoomStore::applyBoardCommand(*table.store, table.room.id, std::nullopt,
                                                                  lanHostPlace(180, table.lan.room().version));
        table.lan.broadcast(moved);
        QVERIFY(player.waitFor(1) && second.waitFor(1));

        // A command with an id: its receipt first, then the board, to both.
        player.received.clear();
        second.received.clear();
        // The sender waits for two messages, the receipt and the board; the other browser needs
        // only the board.
        player.send(lanPlace(181, moved.version, QStringLiteral("r1")));
        QVERIFY(player.waitFor(2) && second.waitFor(1));
        QCOMPARE(player.received.at(0), (QJsonObject{{QStringLiteral("receipt"), QStringLiteral("r1")}}));
        QVERIFY(player.received.at(1).contains(QStringLiteral("board")));
        // The count was one after the first join. It reaches three over the second join, the
        // child's broadcast move and this one.
        QCOMPARE(table.changes.size(), 3);
        QCOMPARE(table.lan.room().version, moved.version + 1);

        // A stale version: the store's sentence with the receipt; the player stays seated.
        player.received.clear();
        // Uses moved.version again, which the accepted move has just raised by one, so it is now
        // one behind.
        player.send(lanPlace(182, moved.version, QStringLiteral("r2")));
        QVERIFY(player.waitFor(1));
        QCOMPARE(player.received.first(),
                 (QJsonObject{{QStringLiteral("error"), QStringLiteral("棋局已更新，请重新选择。")},
                              {QStringLiteral("denied"), false},
                              {QStringLiteral("receipt"), QStringLiteral("r2")}}));
        // A join message from a seated connection is no board command; a text that is not JSON
        // fails; the connection keeps working after both.
        player.received.clear();
        player.send(lanJoin(table.room, lanIdentity));
        player.socket.sendTextMessage(QStringLiteral("not json"));
        QVERIFY(player.waitFor(2));
        // The message carried no command id, so the reply has no "receipt" member; comparing the
        // whole object checks that too.
        QCOMPARE(player.received.at(0),
                 (QJsonObject{{QStringLiteral("error"), QStringLiteral("无效的棋盘操作。")}, {QStringLiteral("denied"), false}}));
        QCOMPARE(player.received.at(1).value(QStringLiteral("denied")), QJsonValue(false));
        QVERIFY(!player.closed);
        // Players are counted by connection and not by person: both connections have the same
        // identity.
        QCOMPARE(table.lan.playerCount(), 2);

        // A broadcast of another table, or a command without id, sends what it should.
        player.received.clear();
        JunqiRoom other = table.lan.room();
        other.id = QUuid::createUuid();
        table.lan.broadcast(other);
        // Something that must not arrive cannot be waited for, so the test gives it 200 ms and
        // then looks.
        QTest::qWait(200);
        QVERIFY(player.received.isEmpty());
        QCOMPARE(BoardRoomStore::boardRooms(*table.store).first().version, table.lan.room().version);
    }

    void anUpperCaseIdentityIsSeatedDirectlyOnTheSocketPort()
    {
        LanTable table;
        QVERIFY(table.waitReady());
        QWebSocket direct;
        QList<QJsonObject> received;
        QObject::connect(&direct, &QWebSocket::textMessageReceived,
                         [&](const QString &text) { received.append(QJsonDocument::fromJson(text.toUtf8()).object()); });
        direct.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(*table.lan.socketPort())));
        QVERIFY(QTest::qWaitFor([&] { return direct.state() == QAbstractSocket::ConnectedState; }, 5000));
        // Sixteen digits four times make the 64 required. The capitals are accepted and kept as
        // sent, as the opponent compared below shows.
        const QString upper = QStringLiteral("0123456789ABCDEF").repeated(4);
        direct.sendTextMessage(QString::fromUtf8(QJsonDocument(lanJoin(table.room, upper)).toJson(QJsonDocument::Compact)));
        QVERIFY(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
        QVERIFY(received.first().contains(QStringLiteral("board")));
        QCOMPARE(table.lan.room().opponent, upper);
        QCOMPARE(table.lan.playerCount(), 1);
    }

    // The first column is a keyword that the test turns into a message, not the text to send. A
    // null sentence means that the wording is left open and the error only has to be non-empty.
    void wrongJoinsAreDeniedAndClosed_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sentence");
        const QString invitation = QStringLiteral("请使用本局邀请链接。");
        QTest::newRow("63 digits") << QStringLiteral("identity:63") << invitation;
        QTest::newRow("one letter not hexadecimal") << QStringLiteral("identity:g") << invitation;
        QTest::newRow("no invitation") << QStringLiteral("no invitation") << invitation;
        QTest::newRow("another table") << QStringLiteral("other room") << invitation;
        QTest::newRow("a wrong invitation") << QStringLiteral("wrong invitation") << QStringLiteral("邀请已失效。");
        QTest::newRow("a command only") << QStringLiteral("command") << invitation;
        QTest::newRow("not JSON") << QStringLiteral("not json") << QString();
    }

    void wrongJoinsAreDeniedAndClosed()
    {
        QFETCH(QString, message);
        QFETCH(QString, sentence);
        LanTable table;
        QVERIFY(table.waitReady());
        LanPlayer player(table.port());
        QVERIFY(player.waitOpen());
        // Starts from a join that would be accepted and then spoils one part of it, so the denial
        // can only be due to that part.
        QJsonObject join = lanJoin(table.room, lanIdentity);
        if (message == QStringLiteral("identity:63"))
            join.insert(QStringLiteral("identity"), QString(63, QLatin1Char('b')));
        else if (message == QStringLiteral("identity:g"))
            join.insert(QStringLiteral("identity"), QString(63, QLatin1Char('b')) + QLatin1Char('g'));
        else if (message == QStringLiteral("no invitation"))
            join.remove(QStringLiteral("invitation"));
        else if (message == QStringLiteral("other room"))
            join.insert(QStringLiteral("room"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        else if (message == QStringLiteral("wrong invitation"))
            join.insert(QStringLiteral("invitation"), QStringLiteral("nope"));
        else if (message == QStringLiteral("command"))
            join = lanPlace(180, 0);
        // JSON cut off in the middle, which could not be sent through send(), as that takes a
        // finished object.
        if (message == QStringLiteral("not json"))
            player.socket.sendTextMessage(QStringLiteral("{\"room\":"));
        else
            player.send(join);
        QVERIFY(player.waitFor(1));
        const QJsonObject reply = player.received.first();
        if (!sentence.isNull())
            QCOMPARE(reply.value(QStringLiteral("error")).toString(), sentence);
        else
            QVERIFY(!reply.value(QStringLiteral("error")).toString().isEmpty());
        // "denied" is true for a refused join, after which the host closes the connection. A
        // seated player's bad command gets false and stays connected.
        QCOMPARE(reply.value(QStringLiteral("denied")), QJsonValue(true));
        QVERIFY(!reply.contains(QStringLiteral("receipt")));
        QVERIFY(player.waitClosed());
        QCOMPARE(player.received.size(), 1);
        // A denied join must leave no trace: no change is reported and the stored room still has
        // no opponent.
        QVERIFY(table.changes.isEmpty());
        QVERIFY(!BoardRoomStore::boardRooms(*table.store).first().opponent);
    }

    void binaryAndOversizedMessagesCloseWithoutReply_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::addColumn<int>("size");
        QTest::newRow("binary") << true << 10;
        QTest::newRow("8193 bytes of text") << false << 8193;
    }

    void binaryAndOversizedMessagesCloseWithoutReply()
    {
        QFETCH(bool, binary);
        QFETCH(int, size);
        LanTable table;
        QVERIFY(table.waitReady());
        LanPlayer player(table.port());
        QVERIFY(player.waitOpen());
        // The player is seated first, so the closing below comes from the message itself and not
        // from a failed join.
        player.send(lanJoin(table.room, lanIdentity));
        QVERIFY(player.waitFor(1));
        player.received.clear();
        if (binary)
            player.socket.sendBinaryMessage(QByteArray(size, '{'));
        else
            player.socket.sendTextMessage(QString(size, QLatin1Char(' ')));
        QVERIFY(player.waitClosed());
        QVERIFY(player.received.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return table.lan.connectionCount() == 0; }, 5000));
        // An 8192-byte message is still read: the stale command gets its refusal.
        LanPlayer next(table.port());
        QVERIFY(next.waitOpen());
        next.send(lanJoin(table.room, lanIdentity));
        QVERIFY(next.waitFor(1));
        QVERIFY(next.received.first().contains(QStringLiteral("board")));
        QJsonObject padded = lanPlace(180, 0);
        padded.insert(QStringLiteral("padding"), QString());
        // Measured with an empty "padding" member, so that its name and quotes are already
        // counted. Each added 'p' is one byte, and 8192 - bare of them bring the message to
        // exactly 8192 bytes.
        const qsizetype bare = QJsonDocument(padded).toJson(QJsonDocument::Compact).size();
        padded.insert(QStringLiteral("padding"), QString(8192 - bare, QLatin1Char('p')));
        next.received.clear();
        next.send(padded);
        QCOMPARE(QJsonDocument(padded).toJson(QJsonDocument::Compact).size(), JunqiLAN::maximumMessage);
        QVERIFY(next.waitFor(1));
        // The refusal proves that the message was read and judged as a command; one byte over the
        // limit would have ended the connection without a reply.
        QCOMPARE(next.received.first().value(QStringLiteral("denied")), QJsonValue(false));
        QVERIFY(!next.closed);
    }
};

} // namespace

// Registration and the moc include stay in this file because the class lies in the unnamed
// namespace and cannot be named from another one.
KIVORA_REGISTER_TEST(JunqiLANTest)
#include "JunqiLANTest.moc"
