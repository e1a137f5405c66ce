#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/BoardTables/JunqiTunnel.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/KivoraCore/BoardTables/TunnelProviderInProcess.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using namespace kivora;
using namespace kivora::testing;
using kivora::test::TunnelStandIn;

namespace {

// Catches only what start throws at once. Failures after the launch go to the callback and end up
// in TunnelSetting's failures.
QString tunnelFailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

/// A browser table of `kind` served on 127.0.0.1 from a page folder whose pages carry
/// `pageTitle`, and the tunnel's provider on loopback: the stand-in cloudflared first on the
/// PATH, its edge for the probe and a test authority the probe trusts.
struct TunnelSetting {
    QTemporaryDir folder;
    TrainingFile file;
    // Opened from file, which therefore has to be declared above it.
    std::shared_ptr<TrainingStore> store{file.open()};
    JunqiRoom room;
    // Declared after the store and the room it is built from, so it is destroyed before them.
    std::unique_ptr<JunqiLAN> lan;
    // Empty until the host reports its link through onReady; start checks this before it hands the
    // link to a tunnel.
    QUrl local;
    TunnelProviderInProcess tunnels;
    // Refers into tunnels, so it must stay below that member.
    TunnelStandIn &provider = tunnels.provider;
    // Lists and not single values, so a test can see that a link or a failure was reported once
    // and not twice.
    QList<QUrl> links;
    QStringList failures;

    // The page title is a parameter of its own, so a test can serve a page that doesn't belong to
    // the table's kind.
    TunnelSetting(BoardGameKind kind, const QString &pageTitle)
        : room(JunqiRoom::create(kind, JunqiMode::internet, std::nullopt, std::nullopt, GoBoardSize::nine))
    {
        BoardRoomStore::openBoardRoom(*store, kind, JunqiMode::internet, std::nullopt, std::nullopt, GoBoardSize::nine);
        // Replaces the room from the initializer with the one the store holds, so the host serves
        // a room whose id exists in the store.
        room = BoardRoomStore::boardRooms(*store).first();
        QDir(folder.path()).mkpath(QStringLiteral("Web"));
        QFile page(folder.filePath(QStringLiteral("Web/") + kind.pageFile()));
        if (page.open(QIODevice::WriteOnly))
            page.write("<html><head><title>" + pageTitle.toUtf8() + "</title></head></html>");
        page.close();
        lan = std::make_unique<JunqiLAN>(store, room, QStringLiteral("127.0.0.1"));
        lan->setWebRoot(folder.filePath(QStringLiteral("Web")));
        // Set before start, so the host can't become ready without the link being noted.
        lan->onReady = [this](const QUrl &link) { local = link; };
        lan->start(0);
        // start() fails the test if the host never got ready.
        static_cast<void>(QTest::qWaitFor([this] { return !local.isEmpty(); }, 5000));
    }

    // Call this before start: a process gets its environment when it is launched.
    void setVariable(const QString &name, const QByteArray &value) { tunnels.setVariable(name, value); }

    // The callbacks capture this setting. Tests declare the setting before the tunnel, so the
    // tunnel is destroyed first and can't call into a dead setting.
    void start(JunqiTunnel &tunnel, BoardGameKind kind)
    {
        QVERIFY2(!local.isEmpty(), "the table's host never got ready");
        tunnel.start(
            local, kind, [this](const QUrl &link) { links.append(link); },
            [this](const QString &failure) { failures.append(failure); });
    }

    bool waitStandInGone() { return tunnels.waitCloudflaredGone(); }
};

class JunqiTunnelTest : public QObject {
    Q_OBJECT

private slots:
    void localLinksOtherThanTheTablesOwnAreRefused_data()
    {
        QTest::addColumn<QString>("local");
        QTest::newRow("https") << QStringLiteral("https://127.0.0.1:8080/#A.B");
        QTest::newRow("another host") << QStringLiteral("http://192.168.1.2:8080/#A.B");
        QTest::newRow("localhost by name") << QStringLiteral("http://localhost:8080/#A.B");
        QTest::newRow("no port") << QStringLiteral("http://127.0.0.1/#A.B");
        QTest::newRow("no fragment") << QStringLiteral("http://127.0.0.1:8080/");
    }

    void localLinksOtherThanTheTablesOwnAreRefused()
    {
        QFETCH(QString, local);
        JunqiTunnel tunnel;
        const QString failure = tunnelFailureOf([&] {
            tunnel.start(QUrl(local), BoardGameKind::go, [](const QUrl &) {}, [](const QString &) {});
        });
        QCOMPARE(failure, QStringLiteral("无法连接本机棋桌。"));
        // A refused start leaves no attempt behind.
        QVERIFY(!tunnel.running());
    }

    void theTestEdgeIsOnlyTakenOnLoopback_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<bool>("taken");
        QTest::newRow("IPv4 loopback") << QStringLiteral("127.0.0.1:8443") << true;
        QTest::newRow("IPv6 loopback") << QStringLiteral("[::1]:8443") << true;
        QTest::newRow("local network") << QStringLiteral("192.168.1.2:8443") << false;
        // Refused although the name usually leads to loopback: what counts is a literal address.
        QTest::newRow("a name") << QStringLiteral("localhost:8443") << false;
        QTest::newRow("no port") << QStringLiteral("127.0.0.1") << false;
        QTest::newRow("port 0") << QStringLiteral("127.0.0.1:0") << false;
        QTest::newRow("with a path") << QStringLiteral("127.0.0.1:8443/edge") << false;
        QTest::newRow("with a user") << QStringLiteral("me@127.0.0.1:8443") << false;
    }

    void theTestEdgeIsOnlyTakenOnLoopback()
    {
        QFETCH(QString, edge);
        QFETCH(bool, taken);
        QCOMPARE(JunqiTunnel::useEdgeForTests(edge), taken);
        // Passing nothing clears the edge and returns false, so a row that was taken doesn't leave
        // its edge to the tests that follow.
        QVERIFY(!JunqiTunnel::useEdgeForTests(std::nullopt));
    }

    void withoutCloudflaredTheParentIsAskedToInstallIt()
    {
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        // An empty directory as the whole PATH hides any cloudflared installed on the machine that
        // runs the test.
        qputenv("PATH", empty.path().toUtf8());
        JunqiTunnel tunnel;
        const QString failure = tunnelFailureOf([&] {
            tunnel.start(QUrl(QStringLiteral("http://127.0.0.1:8080/#A.B")), BoardGameKind::go, [](const QUrl &) {},
                         [](const QString &) {});
        });
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the empty PATH to later tests.
        qputenv("PATH", path);
        QCOMPARE(failure, QStringLiteral("请家长在这台电脑安装 cloudflared（Debian 的软件源里没有它：请从 Cloudflare 的发布页 https://github.com/cloudflare/cloudflared/releases 下载 .deb 安装包），然后重试。"));
    }

    void theCheckedPublicAddressBecomesTheLink()
    {
        ManualClock clock;
        // In force before the setting and the tunnel exist, so the deadline is measured on the
        // manual clock from the start.
        ScopedClock scoped(clock);
        TunnelSetting setting(BoardGameKind::gomoku, BoardGameKind(BoardGameKind::gomoku).pageTitle());
        JunqiTunnel tunnel;
        setting.start(tunnel, BoardGameKind::gomoku);
        // An attempt counts as running from the launch on, before any public address is known.
        QVERIFY(tunnel.running());
        // A second start is refused while the first goes on; the link awaited below comes from the
        // first.
        QCOMPARE(tunnelFailureOf([&] { setting.start(tunnel, BoardGameKind::gomoku); }),
                 QStringLiteral("无法连接本机棋桌。"));
        QVERIFY(QTest::qWaitFor([&] { return !setting.links.isEmpty(); }, 20000));
        QCOMPARE(setting.links.first().toString(),
                 QStringLiteral("https://") + TunnelStandIn::publicHost + QStringLiteral("/#") + setting.local.fragment());
        QVERIFY(setting.failures.isEmpty());
        // A tunnel that is ready has no deadline any more.
        clock.advance(2 * JunqiTunnel::attemptSeconds);
        // Real time, so that a deadline timer still active would get to fire and see the advanced
        // clock.
        QTest::qWait(1500);
        QVERIFY(setting.failures.isEmpty());
        // Stopping ends cloudflared through the watchdog, and reports nothing.
        QVERIFY(setting.provider.cloudflaredRuns());
        tunnel.stop();
        QVERIFY(setting.waitStandInGone());
        QTest::qWait(200);
        QVERIFY(setting.failures.isEmpty());
        QCOMPARE(setting.links.size(), 1);
    }

    void aLaterAddressBeforeTheRegistrationReplacesTheEarlierOne()
    {
        TunnelSetting setting(BoardGameKind::go, BoardGameKind(BoardGameKind::go).pageTitle());
        setting.setVariable(QStringLiteral("KIVORA_TUNNEL_EARLIER_NAME"), "given-up");
        JunqiTunnel tunnel;
        setting.start(tunnel, BoardGameKind::go);
        QVERIFY(QTest::qWaitFor([&] { return !setting.links.isEmpty(); }, 20000));
        // Comparing the whole list also shows that the earlier address was never reported as a
        // link.
        QCOMPARE(setting.links, QList<QUrl>{QUrl(QStringLiteral("https://") + TunnelStandIn::publicHost
                                                 + QStringLiteral("/#") + setting.local.fragment())});
        QVERIFY(setting.failures.isEmpty());
    }

    void aPageOfAnotherGameIsProbedAgainEachSecond()
    {
        // The table is gomoku but its page carries the title for go. The probe reaches a page,
        // just not the right one.
        TunnelSetting setting(BoardGameKind::gomoku, BoardGameKind(BoardGameKind::go).pageTitle());
        JunqiTunnel tunnel;
        setting.start(tunnel, BoardGameKind::gomoku);
        // Three connections show that a wrong page makes the tunnel try again and doesn't end the
        // attempt.
        QVERIFY(QTest::qWaitFor([&] { return setting.provider.edgeConnections() >= 3; }, 15000));
        QVERIFY(setting.links.isEmpty());
        // Stopping while probing sends no failure, and the child's end sends nothing either.
        tunnel.stop();
        QVERIFY(setting.waitStandInGone());
        QTest::qWait(300);
        QVERIFY(setting.failures.isEmpty());
    }

    void anAttemptWithoutTheRightPageEndsNinetySecondsAfterLaunch()
    {
        ManualClock clock;
        ScopedClock scoped(clock);
        TunnelSetting setting(BoardGameKind::gomoku, BoardGameKind(BoardGameKind::go).pageTitle());
        JunqiTunnel tunnel;
        setting.start(tunnel, BoardGameKind::gomoku);
        // Waits until the probe has reached the edge, so the attempt is under way when the clock
        // jumps.
        QVERIFY(QTest::qWaitFor([&] { return setting.provider.edgeConnections() >= 1; }, 15000));
        // The time the computer sleeps counts towards the deadline.
        clock.sleep(JunqiTunnel::attemptSeconds - 1);
        QTest::qWait(1500);
        QVERIFY(setting.failures.isEmpty());
        QVERIFY(tunnel.running());
        // The sleep took attemptSeconds - 1, so this last second reaches the limit exactly: with a
        // limit of 90 it would be 89 + 1.
        clock.advance(1);
        QVERIFY(QTest::qWaitFor([&] { return !setting.failures.isEmpty(); }, 5000));
        QCOMPARE(setting.failures, QStringList{QStringLiteral("公网连接超时，请检查这台电脑的网络后重试。")});
        QVERIFY(!tunnel.running());
        // The attempt's end stops cloudflared, whose end then reports nothing more.
        QVERIFY(setting.waitStandInGone());
        QTest::qWait(300);
        // Still a single failure after cloudflared has ended: the timeout's own stop isn't
        // reported as a lost connection.
        QCOMPARE(setting.failures.size(), 1);
        QVERIFY(setting.links.isEmpty());
    }

    void aTunnelThatEndsOnItsOwnIsReportedOnce()
    {
        TunnelSetting setting(BoardGameKind::go, BoardGameKind(BoardGameKind::go).pageTitle());
        setting.setVariable(QStringLiteral("KIVORA_TUNNEL_EXIT"), "0");
        JunqiTunnel tunnel;
        setting.start(tunnel, BoardGameKind::go);
        QVERIFY(QTest::qWaitFor([&] { return !setting.failures.isEmpty(); }, 10000));
        QTest::qWait(200);
        // The right page is served here, so the failure comes from the process ending and not from
        // the probe.
        QCOMPARE(setting.failures, QStringList{QStringLiteral("公网连接已断开，请重新生成邀请链接。")});
        QVERIFY(!tunnel.running());
    }

    void theWatchdogEndsCloudflaredWhenTheProgramDies()
    {
        // The watchdog on its own: a shell whose input pipe closes, as when the program ends.
        TunnelSetting setting(BoardGameKind::go, BoardGameKind(BoardGameKind::go).pageTitle());
        QProcess shell;
        shell.setProgram(QStringLiteral("/bin/sh"));
        // With sh -c, the first argument after the script becomes $0 and the following ones $1
        // onwards. So "junqi-tunnel" is only the shell's name and the path of cloudflared is $1.
        // Finding that path relies on the PATH that the setting prepared.
        shell.setArguments({QStringLiteral("-c"), JunqiTunnel::watchdogScript, QStringLiteral("junqi-tunnel"),
                            *JunqiTunnel::findCloudflared(), QStringLiteral("tunnel"), QStringLiteral("--config"),
                            QStringLiteral("/dev/null"), QStringLiteral("--no-autoupdate"), QStringLiteral("--metrics"),
                            QStringLiteral("127.0.0.1:0"), QStringLiteral("--url"), QStringLiteral("http://127.0.0.1:1")});
        shell.start();
        QVERIFY(shell.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return setting.provider.cloudflaredRuns(); }, 5000));
        // Pins the script's length in bytes, so a change to the watchdog script has to be made
        // here as well.
        QCOMPARE(JunqiTunnel::watchdogScript.toUtf8().size(), 206);
        // Closing the pipe gives the shell end of file on its input, which is what it would meet
        // if the program were gone.
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished(10000));
        QVERIFY(setting.waitStandInGone());
    }
};

} // namespace

KIVORA_REGISTER_TEST(JunqiTunnelTest)
#include "JunqiTunnelTest.moc"
