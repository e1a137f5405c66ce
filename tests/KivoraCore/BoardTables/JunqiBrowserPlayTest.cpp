#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiLANMessage.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWebSocket>

#include <memory>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// Debian's chromium, headless, with a profile of its own, driven over its DevTools
/// protocol: it opens one address and evaluates scripts in that page.
class HeadlessChromium {
public:
    explicit HeadlessChromium(const QUrl &page)
    {
        m_process.setProgram(QStringLiteral("chromium"));
        m_process.setArguments({QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                                QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                                QStringLiteral("--user-data-dir=") + m_profile.path(),
                                QStringLiteral("--remote-debugging-port=0"), page.toString(QUrl::FullyEncoded)});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its own process group, so that its helper processes end with it; its own
        // temporary folder (the singleton socket) inside the profile.
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QDir(m_profile.path()).mkdir(QStringLiteral("tmp"));
        environment.insert(QStringLiteral("TMPDIR"), m_profile.filePath(QStringLiteral("tmp")));
        m_process.setProcessEnvironment(environment);
        m_process.start();
        QObject::connect(&m_devTools, &QWebSocket::textMessageReceived, [this](const QString &text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.contains(QStringLiteral("id")))
                m_answers.insert(message.value(QStringLiteral("id")).toInt(), message);
        });
        m_page = page;
    }

    ~HeadlessChromium()
    {
        m_devTools.close();
        const pid_t group = pid_t(m_process.processId());
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
        // The helpers may still write into the profile: end them before it is removed.
        if (group > 0) {
            ::kill(-group, SIGTERM);
            if (!QTest::qWaitFor([group] { return ::kill(-group, 0) != 0; }, 5000))
                ::kill(-group, SIGKILL);
            QTest::qWaitFor([group] { return ::kill(-group, 0) != 0; }, 5000);
        }
    }

    /// Finds the page among the browser's targets and opens its DevTools channel.
    bool attach()
    {
        QString port;
        const bool listening = QTest::qWaitFor([&] {
            QFile active(m_profile.filePath(QStringLiteral("DevToolsActivePort")));
            if (active.open(QIODevice::ReadOnly))
                port = QString::fromUtf8(active.readLine()).trimmed();
            return !port.isEmpty();
        }, 30000);
        if (!listening)
            return false;
        QNetworkAccessManager network;
        QString target;
        QTest::qWaitFor([&] {
            QNetworkReply *reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
            QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000);
            for (const QJsonValue entry : QJsonDocument::fromJson(reply->readAll()).array()) {
                if (entry[QStringLiteral("type")].toString() == QStringLiteral("page"))
                    target = entry[QStringLiteral("webSocketDebuggerUrl")].toString();
            }
            reply->deleteLater();
            return !target.isEmpty();
        }, 20000);
        if (target.isEmpty())
            return false;
        m_devTools.open(QUrl(target));
        return QTest::qWaitFor([this] { return m_devTools.state() == QAbstractSocket::ConnectedState; }, 10000);
    }

    /// The value of `expression` in the page (a promise is awaited); null when it failed.
    QJsonValue evaluate(const QString &expression)
    {
        const int id = ++m_lastID;
        const QJsonObject call{{QStringLiteral("id"), id},
                               {QStringLiteral("method"), QStringLiteral("Runtime.evaluate")},
                               {QStringLiteral("params"), QJsonObject{{QStringLiteral("expression"), expression},
                                                                       {QStringLiteral("returnByValue"), true},
                                                                       {QStringLiteral("awaitPromise"), true}}}};
        m_devTools.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
        if (!QTest::qWaitFor([&] { return m_answers.contains(id); }, 10000))
            return QJsonValue::Null;
        const QJsonObject answer = m_answers.take(id);
        return answer[QStringLiteral("result")][QStringLiteral("result")][QStringLiteral("value")];
    }

    /// Waits until `expression` is true in the page.
    bool waitUntil(const QString &expression, int milliseconds = 15000)
    {
        return QTest::qWaitFor([&] { return evaluate(expression).toBool(); }, milliseconds);
    }

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    QWebSocket m_devTools;
    QUrl m_page;
    QHash<int, QJsonObject> m_answers;
    int m_lastID = 0;
};

Command browserPlayHostPlace(int point, qint64 version)
{
    Command command{.type = "place"};
    command.to = point;
    command.version = version;
    command.id = "child-" + std::to_string(point);
    return command;
}

} // namespace

class JunqiBrowserPlayTest : public QObject {
    Q_OBJECT

private slots:
    void aFriendsBrowserJoinsByTheLinkAndPlaysAGameToItsEnd()
    {
        TrainingFile file;
        std::shared_ptr<TrainingStore> store = file.open();
        const QUuid profile = QUuid::createUuid();
        JunqiHost host(store, profile);
        JunqiTable &table = host.table(BoardGameKind::gomoku);
        table.setSignedIn([&](const QUuid &child) { return child == profile; });
        table.setLocalAddresses([] { return QStringList{QStringLiteral("127.0.0.1")}; });
        host.openTable(JunqiMode::browser, BoardGameKind::gomoku, GoBoardSize::nineteen, std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return table.link().has_value(); }, 5000));

        // The friend opens the invitation link; the page joins by itself.
        HeadlessChromium browser(*table.link());
        QVERIFY(browser.attach());
        QVERIFY(QTest::qWaitFor([&] { return table.room()->opponent.has_value(); }, 30000));
        QVERIFY(JunqiLANMessage::isPlayerIdentity(*table.room()->opponent));
        QCOMPARE(browser.evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("五子棋"));

        // The child takes the top row, the friend's page answers on the third row; the
        // child's fifth stone ends the game.
        for (int turn = 0; turn < 5; ++turn) {
            table.play(browserPlayHostPlace(turn, table.room()->version), table.room()->id);
            if (turn == 4)
                break;
            const qint64 version = table.room()->version;
            QVERIFY2(browser.waitUntil(QStringLiteral("KivoraBoard.view.state && KivoraBoard.view.state.version === %1")
                                           .arg(version)),
                     "the child's move reached the page");
            QCOMPARE(browser.evaluate(QStringLiteral("KivoraBoard.play({type: 'place', to: %1})").arg(30 + turn)),
                     QJsonValue(true));
            QVERIFY(QTest::qWaitFor([&] { return table.room()->version == version + 1; }, 5000));
        }
        QVERIFY(table.room()->isGameOver());
        QVERIFY(table.room()->hostWon());
        QVERIFY(browser.waitUntil(QStringLiteral("KivoraBoard.view.state.game.phase === 'finished'")));
        // A move after the end is refused with the engine's sentence, shown by the page.
        QCOMPARE(browser.evaluate(QStringLiteral("KivoraBoard.play({type: 'place', to: 60})")), QJsonValue(false));
        QVERIFY(!browser.evaluate(QStringLiteral("document.getElementById('message').textContent")).toString().isEmpty());
        QCOMPARE(BoardRoomStore::boardRooms(*store).first().version, table.room()->version);
    }
};

KIVORA_REGISTER_TEST(JunqiBrowserPlayTest)
#include "JunqiBrowserPlayTest.moc"
