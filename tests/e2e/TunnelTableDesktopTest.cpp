#include "tests/e2e/FriendBoard.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/LoopbackCertificates.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/TunnelStandIn.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/BoardTables/JunqiTunnel.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QFile>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <csignal>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString tunnelTableChild = QStringLiteral("小柏");
const QString tunnelTableParentPIN = QStringLiteral("4680");
/// The child's stone in the middle; the friend answers two rows below.
constexpr int tunnelChildPoint = 7 * gomokuSize + 7;
constexpr int tunnelFriendPoint = 9 * gomokuSize + 7;

} // namespace

/// A child opens a Gomoku table for browser friends in the real program; the table is
/// published through the public tunnel (the stand-in cloudflared, its edge and its
/// authority, all on loopback). The window shows the waiting text, then the public link
/// with its texts; a friend's headless chromium, resolving the public name to the stand-in,
/// opens the link, takes the seat and plays a move each way with the child. Ending the
/// program, by the parent's quit, SIGTERM or SIGKILL, leaves no process of the tunnel behind.
class TunnelTableDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void aFriendPlaysThroughThePublicLinkAndTheTunnelEndsWithTheProgram_data()
    {
        // The signal that ends the program; 0: the parent quits it with the PIN.
        QTest::addColumn<int>("signal");
        QTest::newRow("quit by the parent") << 0;
        QTest::newRow("terminated") << int(SIGTERM);
        QTest::newRow("killed") << int(SIGKILL);
    }

    void aFriendPlaysThroughThePublicLinkAndTheTunnelEndsWithTheProgram()
    {
        QFETCH(int, signal);
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        LearningDesktop::setUpComputer(tunnelTableParentPIN, tunnelTableChild);
        TunnelStandIn provider;
        QString error;
        QVERIFY2(provider.prepare(&error), qPrintable(error));
        // The friend's chromium trusts the provider's authority through this home.
        QVERIFY2(trustAuthorityInHome(desktop.home(), provider.authorityFile(), QStringLiteral("Kivora tunnel test"),
                                      &error),
                 qPrintable(error));
        const QString configHome = desktop.variables().value(QStringLiteral("XDG_CONFIG_HOME"));
        UserDefaults(configHome + QStringLiteral("/Kivora/preferences.json")).set(JunqiTunnel::domainKey, TunnelStandIn::domain);
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);

        KivoraProcess kivora(QStringList{});
        const QHash<QString, QString> variables = provider.variables(true);
        for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable)
            kivora.setEnvironment(variable.key(), variable.value());
        // Test builds only: the probe trusts the provider's authority and goes through its edge.
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_AUTHORITY_FILE"), provider.authorityFile());
        kivora.setEnvironment(QString::fromLatin1(JunqiTunnel::testEdgeVariable),
                              QStringLiteral("127.0.0.1:%1").arg(provider.edgePort()));
        window.startWithWebPages(kivora, desktop, QSize(1200, 900));
        if (QTest::currentTestFailed())
            return;

        window.clickButton(QStringLiteral("小游戏"));
        window.waitFor(QStringLiteral("纸上军棋"));
        window.clickButton(QStringLiteral("五子棋"));
        window.clickButton(QStringLiteral("邀请浏览器好友"));
        // Until the tunnel has its public address, the table says it is making the link.
        window.waitFor(QStringLiteral("正在生成公网邀请链接…"));
        provider.openGate();
        // The public link: the stand-in's name and the table's fragment.
        const QRegularExpression publicLink(QStringLiteral("^https://%1/#[0-9A-F-]{36}\\.\\S+$")
                                                .arg(QRegularExpression::escape(TunnelStandIn::publicHost)));
        const QString link = FriendBoard::shownLink(reader, window, publicLink, 60000);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "the program's errors:" << kivora.errorOutput();
            return;
        }
        for (const QString &shown : {QStringLiteral("把链接发给好友，用手机流量或 Wi-Fi 都能加入。对局期间请保持这台电脑在线。"),
                                     QStringLiteral("好友入座二维码"), QStringLiteral("分享邀请"), QStringLiteral("复制邀请链接")})
            QVERIFY2(window.shows(shown), qPrintable(shown + QStringLiteral(" not among: ") + window.describe()));
        QVERIFY(!window.shows(QStringLiteral("正在生成公网邀请链接…")));

        HeadlessChromium browser(QUrl(link), {QStringLiteral("--host-resolver-rules=") + provider.chromiumResolverRule()});
        QVERIFY(browser.attach());
        QVERIFY2(browser.waitUntil(QStringLiteral("!!(KivoraBoard.view.state && KivoraBoard.view.state.version >= 1)"),
                                   60000),
                 "the friend's page never took the seat");
        QCOMPARE(browser.evaluate(QStringLiteral("location.host")).toString(), TunnelStandIn::publicHost);
        window.waitFor(QStringLiteral("浏览器好友已入座"));
        window.waitFor(QStringLiteral("给原好友分享续局链接"));
        playAMoveEachWay(reader, window, browser);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "the program's errors:" << kivora.errorOutput();
            return;
        }

        // The public page answered the program's probe through the provider's edge.
        QVERIFY(provider.edgeConnections() >= 1);
        // The watchdog shell, its watcher and the stand-in run while the program does.
        QVERIFY(provider.cloudflaredRuns());
        QVERIFY2(provider.tunnelProcesses().size() >= 3, qPrintable(processList(provider.tunnelProcesses())));
        if (signal == 0) {
            window.quitWithPIN(kivora, tunnelTableParentPIN);
            if (QTest::currentTestFailed())
                return;
        } else {
            QVERIFY(::kill(pid_t(kivora.process().processId()), signal) == 0);
            QVERIFY(kivora.waitForExit(20000));
        }
        QVERIFY2(LearningDesktop::waitUntil([&] { return provider.tunnelProcesses().isEmpty(); }, 15000),
                 qPrintable(QStringLiteral("left running: ") + processList(provider.tunnelProcesses())));
        QVERIFY(!provider.cloudflaredRuns());
    }

private:
    /// The child clicks a stone on the web board, which reaches the friend's page; the
    /// friend's answer reaches the child's board.
    void playAMoveEachWay(ScreenReader &reader, LearningDesktop &window, HeadlessChromium &browser)
    {
        FriendBoard board(reader, window, m_display);
        board.waitUntilDrawn();
        if (QTest::currentTestFailed())
            return;
        const qint64 seated = FriendBoard::pageVersion(browser);
        m_input.click(board.picture().point(tunnelChildPoint), 1);
        QVERIFY2(browser.waitUntil(QStringLiteral("KivoraBoard.view.state.version === %1").arg(seated + 1), 30000),
                 "the child's stone never reached the friend's page");
        QCOMPARE(browser.evaluate(QStringLiteral("KivoraBoard.play({type: 'place', to: %1})").arg(tunnelFriendPoint)),
                 QJsonValue(true));
        QVERIFY2(LearningDesktop::waitUntil([&] { return board.redraw().stones[tunnelFriendPoint] == QLatin1Char('w'); },
                                            30000),
                 qPrintable(QStringLiteral("the friend's stone never showed: ") + board.picture().stones));
        QCOMPARE(board.picture().stones[tunnelChildPoint], QLatin1Char('b'));
    }

    static QString processList(const QList<pid_t> &processes)
    {
        QStringList names;
        for (const pid_t pid : processes) {
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            names.append(QString::number(pid) + QLatin1Char(' ')
                         + (command.open(QIODevice::ReadOnly) ? QString::fromUtf8(command.readAll().replace('\0', ' ')) : QString()));
        }
        return names.join(QStringLiteral("; "));
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(TunnelTableDesktopTest)
#include "TunnelTableDesktopTest.moc"
