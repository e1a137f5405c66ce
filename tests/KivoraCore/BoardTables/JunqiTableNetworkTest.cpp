#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/KivoraCore/BoardTables/TunnelProviderInProcess.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>

#include <memory>

using namespace kivora;
using namespace kivora::testing;
using kivora::test::TunnelStandIn;

namespace {

/// A signed-in child's host whose tables find `addresses` as this computer's local addresses.
struct NetworkHome {
    // The order of these members matters: the store is opened from the file, and the host is built
    // from the store and the profile. They are destroyed in reverse, so the host goes before what
    // it uses.
    TrainingFile file;
    std::shared_ptr<TrainingStore> store{file.open()};
    QUuid profile = QUuid::createUuid();
    QStringList addresses{QStringLiteral("127.0.0.1")};
    std::unique_ptr<JunqiHost> host = std::make_unique<JunqiHost>(store, profile);

    NetworkHome()
    {
        // The callbacks capture this object and read its members at the time of the call. A test
        // may therefore change the addresses after construction, as long as it does so before
        // opening the table.
        for (const BoardGameKind kind : BoardGameKind::allCases()) {
            host->table(kind).setSignedIn([this](const QUuid &child) { return child == profile; });
            host->table(kind).setLocalAddresses([this] { return addresses; });
        }
    }

    // The remembered port lives in the shared user defaults and outlasts this object. Removing it
    // keeps one test's port from steering the next test.
    ~NetworkHome() { UserDefaults::standard().remove(host->table(BoardGameKind::go).rememberedPortKey()); }

    JunqiTable &go() { return host->table(BoardGameKind::go); }
    void open(JunqiMode mode) { host->openTable(mode, BoardGameKind::go, GoBoardSize::nine, std::nullopt); }
    // Waiting runs the event loop, which the servers need in order to make progress. The result is
    // false when no link appears within five seconds.
    bool waitLink() { return QTest::qWaitFor([this] { return go().link().has_value(); }, 5000); }
    std::optional<qint64> rememberedPort() { return UserDefaults::standard().optionalInteger(go().rememberedPortKey()); }
};

/// Runs `action` with a PATH holding nothing but an empty folder.
void withEmptyPath(const std::function<void()> &action)
{
    // The folder must live until the action has finished, since PATH points into it. The old value
    // is put back afterwards so that later tests find their programs again.
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    action();
    qputenv("PATH", path);
}

class JunqiTableNetworkTest : public QObject {
    Q_OBJECT

private slots:
    void aBrowserTableIsHostedOnceAndRemembersItsPort()
    {
        NetworkHome home;
        home.open(JunqiMode::browser);
        JunqiLAN *lan = home.go().lan();
        QVERIFY(lan);
        // Opening has already started the hosting. A second start must keep the running server,
        // which the unchanged pointer shows, because links already handed out depend on it.
        home.go().startNetwork(true);
        QCOMPARE(home.go().lan(), lan);
        QVERIFY(home.waitLink());
        QCOMPARE(home.go().link()->host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(home.rememberedPort(), qint64(home.go().link()->port()));
        // The fragment is the room id, a dot and the invitation. A friend's page needs both halves
        // to join.
        QCOMPARE(home.go().link()->fragment(),
                 home.go().room()->id.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + home.go().room()->invitation);
        QVERIFY(!home.go().lanProblem());
    }

    void tablesWithoutFriendsOrOtherChildrenAreNotHosted()
    {
        NetworkHome home;
        home.host->openTable(JunqiMode::computer, BoardGameKind::go, GoBoardSize::nine, ComputerDifficulty::low);
        // Even an explicit start must not host a game against the computer.
        home.go().startNetwork(true);
        QVERIFY(!home.go().lan());
        NetworkHome other;
        // The callback is replaced before opening, so the table belongs to a child who is not
        // signed in. It stays unhosted without reporting a problem.
        other.go().setSignedIn([](const QUuid &) { return false; });
        other.open(JunqiMode::browser);
        QVERIFY(!other.go().lan());
        QVERIFY(!other.go().lanProblem());
    }

    void withoutALocalAddressTheTableSaysSo()
    {
        NetworkHome home;
        home.addresses.clear();
        home.open(JunqiMode::browser);
        QVERIFY(!home.go().lan());
        // There is no wait here: the message must be present as soon as opening returns.
        QCOMPARE(home.go().lanProblem(), QStringLiteral("请将这台电脑和好友设备连到同一 Wi-Fi 或局域网。"));
    }

    void rememberedPortsOutOfRangeUseASystemPort_data()
    {
        QTest::addColumn<qint64>("remembered");
        // A port has 16 bits, so its highest value is 65535. Cut down to that width, 70000 would
        // become 4464 and -1 would become 65535, both plausible but wrong ports.
        QTest::newRow("70000") << qint64(70000);
        QTest::newRow("-1") << qint64(-1);
    }

    void rememberedPortsOutOfRangeUseASystemPort()
    {
        QFETCH(qint64, remembered);
        NetworkHome home;
        UserDefaults::standard().set(home.go().rememberedPortKey(), remembered);
        home.open(JunqiMode::browser);
        QVERIFY(home.waitLink());
        QVERIFY(home.go().link()->port() > 0);
        // The unusable number is replaced by the port actually in use, so the next opening has a
        // valid one to try.
        QCOMPARE(home.rememberedPort(), qint64(home.go().link()->port()));
    }

    void aTakenRememberedPortRestartsOnASystemPortWithoutAMessage()
    {
        QTcpServer taken;
        // Listening without a port number lets the system choose a free one. The server stays open
        // through the test, so the table cannot bind the port it remembers.
        QVERIFY(taken.listen(QHostAddress::LocalHost));
        NetworkHome home;
        UserDefaults::standard().set(home.go().rememberedPortKey(), qint64(taken.serverPort()));
        home.open(JunqiMode::browser);
        QVERIFY(home.waitLink());
        QVERIFY(home.go().link()->port() != taken.serverPort());
        QVERIFY(!home.go().lanProblem());
        QCOMPARE(home.rememberedPort(), qint64(home.go().link()->port()));
    }

    void anInternetTableWithoutCloudflaredShowsWhatToInstall()
    {
        NetworkHome home;
        // Port 1 is a marker that can be recognised afterwards; it must be neither used nor
        // overwritten.
        UserDefaults::standard().set(home.go().rememberedPortKey(), qint64(1));
        withEmptyPath([&] {
            home.open(JunqiMode::internet);
            // QVERIFY returns from the lambda alone when it fails, so PATH is still restored after
            // it.
            QVERIFY(QTest::qWaitFor([&] { return home.go().lanProblem().has_value(); }, 5000));
        });
        QCOMPARE(home.go().lanProblem(), QStringLiteral("请家长在这台电脑安装 cloudflared（Debian 的软件源里没有它：请从 Cloudflare 的发布页 https://github.com/cloudflare/cloudflared/releases 下载 .deb 安装包），然后重试。"));
        QVERIFY(!home.go().lan() && !home.go().tunnel() && !home.go().link());
        // Internet tables neither read nor write the remembered port.
        QCOMPARE(home.rememberedPort(), qint64(1));
    }

    void anInternetTableShowsThePublicLinkUntilItsTunnelDrops()
    {
        // Declared before the home so that it outlives the table and the tunnel it runs.
        TunnelProviderInProcess tunnels;
        NetworkHome home;
        // An internet table listens on loopback alone, whatever this computer's addresses.
        home.addresses = {QStringLiteral("192.0.2.7")};
        home.open(JunqiMode::internet);
        QVERIFY(QTest::qWaitFor([&] { return home.go().link().has_value(); }, 20000));
        // A copy of the room keeps its id and invitation at hand for building the expected link.
        const JunqiRoom room = *home.go().room();
        QCOMPARE(home.go().link()->toString(), QStringLiteral("https://%1/#%2.%3")
                                                   .arg(TunnelStandIn::publicHost,
                                                        room.id.toString(QUuid::WithoutBraces).toUpper(), room.invitation));
        QCOMPARE(home.go().lan()->host(), QStringLiteral("127.0.0.1"));
        QVERIFY(!home.rememberedPort());

        // The tunnel drops: the table says so and its hosting has stopped.
        QVERIFY(tunnels.provider.endCloudflared());
        QVERIFY(QTest::qWaitFor([&] { return home.go().lanProblem().has_value(); }, 10000));
        QCOMPARE(home.go().lanProblem(), QStringLiteral("公网连接已断开，请重新生成邀请链接。"));
        QVERIFY(!home.go().lan() && !home.go().tunnel() && !home.go().link());

        // Reconnecting starts from scratch: a new tunnel brings the public link back.
        home.go().startNetwork(true);
        // The old message must vanish when the new attempt starts, not when the link arrives.
        QVERIFY(!home.go().lanProblem());
        QVERIFY(QTest::qWaitFor([&] { return home.go().link().has_value(); }, 20000));
        QCOMPARE(home.go().link()->host(), TunnelStandIn::publicHost);
        QVERIFY(tunnels.provider.cloudflaredRuns());
        // Stopping on purpose ends the tunnel process as well, but unlike a dropped tunnel it
        // leaves no message.
        home.go().stopNetwork();
        QVERIFY(tunnels.waitCloudflaredGone());
        QVERIFY(!home.go().lanProblem());
        QVERIFY(!home.rememberedPort());
    }

    void aFriendsMoveReachesTheTableAndTheChildsMoveReachesTheFriend()
    {
        NetworkHome home;
        home.open(JunqiMode::browser);
        QVERIFY(home.waitLink());
        const QUrl link = *home.go().link();
        QWebSocket friendSocket;
        QList<QJsonObject> received;
        QObject::connect(&friendSocket, &QWebSocket::textMessageReceived, [&](const QString &text) {
            received.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        // The play socket shares the port of the page link, so one server answers both.
        friendSocket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/play").arg(link.port())));
        QVERIFY(QTest::qWaitFor([&] { return friendSocket.state() == QAbstractSocket::ConnectedState; }, 5000));
        const QStringList fragment = link.fragment().split(QLatin1Char('.'));
        // The first message must prove the right to join with both halves of the link's fragment.
        // The identity is a made-up string of 64 characters.
        const QJsonObject join{{QStringLiteral("room"), fragment.at(0)},
                               {QStringLiteral("invitation"), fragment.at(1)},
                               {QStringLiteral("identity"), QString(64, QLatin1Char('c'))}};
        friendSocket.sendTextMessage(QString::fromUtf8(QJsonDocument(join).toJson(QJsonDocument::Compact)));
        QVERIFY(QTest::qWaitFor([&] { return home.go().room()->opponent.has_value(); }, 5000));

        Command place{.type = "place"};
        place.to = 40;
        // A command names the version it was made for, so it is read just before playing, after
        // the friend's seating has raised it.
        place.version = home.go().room()->version;
        place.id = "child-move";
        // Messages received so far, such as those from joining, are dropped so they are not
        // mistaken for the move.
        received.clear();
        home.go().play(place, home.go().room()->id);
        QVERIFY(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
        QVERIFY(received.first().contains(QStringLiteral("board")));

        // Read again after the child's move, since the friend's answer must name the new version.
        // An accepted answer raises it by exactly one.
        const qint64 before = home.go().room()->version;
        const QJsonObject answer{{QStringLiteral("command"),
                                  QJsonObject{{QStringLiteral("type"), QStringLiteral("place")},
                                              {QStringLiteral("to"), 41},
                                              {QStringLiteral("version"), before},
                                              {QStringLiteral("id"), QStringLiteral("friend-move")}}}};
        friendSocket.sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
        QVERIFY(QTest::qWaitFor([&] { return home.go().room()->version == before + 1; }, 5000));
        QVERIFY(home.go().board()->size() > 0);

        // Closing the table ends its hosting; the friend's page is told so before its
        // connection ends.
        received.clear();
        home.host->closeRoom(*home.go().room());
        // The host's side is gone at once, whereas the friend's socket needs time to receive the
        // closing message and disconnect. That message must be the last one received.
        QVERIFY(!home.go().lan() && !home.go().link());
        QVERIFY(QTest::qWaitFor([&] { return friendSocket.state() == QAbstractSocket::UnconnectedState; }, 5000));
        QVERIFY(!received.isEmpty());
        QCOMPARE(received.last().value(QStringLiteral("closed")).toString(), QStringLiteral("这张棋桌已关闭。"));
    }
};

} // namespace

KIVORA_REGISTER_TEST(JunqiTableNetworkTest)
#include "JunqiTableNetworkTest.moc"
