/*
 * Stands in for the web page: bridgeAnswer() feeds a message into the bridge's channel and
 * collects the reply, while signal spies catch the scripts, sounds and announcements that a view
 * would otherwise receive. The bridge holds its state back until a "ready" message, and again
 * after pageLoading(), so the push test depends on that order. Tests with a real table give it a
 * profile and a store before handing it to the bridge, and stop the shared hosts at the end.
 */
#include "Kivora/BoardTable/BoardBridge.h"
#include "Kivora/MiniGames/GameTablePageModel.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// Posts `body` as the page's request 7 and returns the bridge's answer: (ok, value).
std::pair<bool, QJsonValue> bridgeAnswer(BoardBridge &bridge, const QJsonValue &body)
{
    auto *channel = qobject_cast<BoardChannel *>(bridge.channel());
    // The spy has to exist before the message goes in, since the reply is expected during that
    // call; nothing here waits for it.
    QSignalSpy replies(channel, &BoardChannel::reply);
    channel->message(7, body);
    // QCOMPARE cannot be used in a function that returns a value, so a missing, repeated or
    // misnumbered reply becomes a refusal whose sentence tells the cause in a failed comparison.
    if (replies.count() != 1 || replies.first().at(0).toInt() != 7)
        return {false, QStringLiteral("no single answer to request 7")};
    return {replies.first().at(1).toBool(), replies.first().at(2).toJsonValue()};
}

// Text that does not parse, or is not an object, gives an empty object without complaint, so a
// slip in a test message surfaces as an unknown action.
QJsonObject bridgeJson(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

/// The program's side of a web board without the web view: what it pushes into the page
/// and when, how it answers each message of the page, which sounds it plays and which
/// navigation it allows.
class BoardBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void boardIsPushedOnceReadyAndOnlyWhenItChanges()
    {
        BoardBridge bridge;
        QSignalSpy scripts(&bridge, &BoardBridge::evaluate);
        // Two states and the connection are set while the page is not ready; version 1 is
        // overwritten and will not be sent.
        bridge.setState(QStringLiteral("{\"version\":1}"));
        bridge.setState(QStringLiteral("{\"version\":2}"));
        bridge.setConnected(true);
        QCOMPARE(scripts.count(), 0);

        // "ready" delivers the latest board once.
        QCOMPARE(bridgeAnswer(bridge, bridgeJson("{\"action\":\"ready\"}")), std::make_pair(true, QJsonValue(true)));
        QCOMPARE(scripts.count(), 1);
        // The state travels as a quoted string for JSON.parse, followed by the connected and the
        // history flag, here true and false.
        QCOMPARE(scripts.takeFirst().first().toString(),
                 QStringLiteral("window.junqiReceive(JSON.parse(\"{\\\"version\\\":2}\"), true, false)"));

        // The same board again sends nothing; a new state or flag is sent at once.
        bridge.setState(QStringLiteral("{\"version\":2}"));
        bridge.setConnected(true);
        QCOMPARE(scripts.count(), 0);
        bridge.setHistory(true);
        QCOMPARE(scripts.count(), 1);
        QVERIFY(scripts.takeFirst().first().toString().endsWith(QStringLiteral(", true, true)")));

        // A reload of the page waits for its "ready" again.
        bridge.pageLoading();
        QVERIFY(!bridge.ready());
        bridge.setState(QStringLiteral("{\"version\":3}"));
        QCOMPARE(scripts.count(), 0);
    }

    void stateNeverEntersTheScriptUnquoted()
    {
        // The text tries the ways out of a string literal: a quote with a closing bracket, a
        // closing script tag, and U+2028, which older JavaScript treats as a line end.
        const QString script = BoardBridge::receiveScript(QStringLiteral("\"), alert(1), (\"</script>\u2028"), false,
                                                          true);
        QVERIFY(script.startsWith(QStringLiteral("window.junqiReceive(JSON.parse(\"\\\"), alert(1)")));
        QVERIFY(script.endsWith(QStringLiteral("\"), false, true)")));
        // The literal is one JSON string that reads back as the state.
        const QString literal = script.mid(31, script.size() - 31 - 15);
        // The literal is put into an array because QJsonDocument takes an array or an object as
        // its root, not a bare string.
        QCOMPARE(QJsonDocument::fromJson(("[" + literal + "]").toUtf8()).array().first().toString(),
                 QStringLiteral("\"), alert(1), (\"</script>\u2028"));
    }

    void messagesAreRefusedWithTheirSentences_data()
    {
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("refusal");

        // "invalid" answers a body that is not an object and news that is not text; "unknown" an
        // action that is missing, not text or not known; "closed" the faulty or untimely play
        // messages, a bad room or command included.
        const QString invalid = QStringLiteral("棋盘请求无效。");
        const QString unknown = QStringLiteral("未知棋盘操作。");
        const QString closed = QStringLiteral("棋桌已关闭或正在同步。");
        // A well-formed play message. The rows below use it at the wrong time or change one part
        // of a copy, so each refusal has a single cause.
        const QJsonObject play = bridgeJson(R"({"action":"play","room":"6F9619FF-8B86-D011-B42D-00C04FC964FF",
                                                "command":{"type":"place","to":112}})");
        QTest::newRow("text body") << QJsonValue(QStringLiteral("ready")) << true << false << invalid;
        QTest::newRow("array body") << QJsonValue(QJsonArray{1}) << true << false << invalid;
        QTest::newRow("empty object") << QJsonValue(QJsonObject{}) << true << false << unknown;
        QTest::newRow("action not text") << QJsonValue(bridgeJson("{\"action\":3}")) << true << false << unknown;
        QTest::newRow("jump") << QJsonValue(bridgeJson("{\"action\":\"jump\"}")) << true << false << unknown;
        QTest::newRow("play while replaying") << QJsonValue(play) << true << true << closed;
        QTest::newRow("play while not connected") << QJsonValue(play) << false << false << closed;
        QJsonObject badRoom = play;
        badRoom.insert(QStringLiteral("room"), QStringLiteral("abc"));
        QTest::newRow("room abc") << QJsonValue(badRoom) << true << false << closed;
        QJsonObject textCommand = play;
        textCommand.insert(QStringLiteral("command"), QStringLiteral("{\"type\":\"place\"}"));
        QTest::newRow("command as text") << QJsonValue(textCommand) << true << false << closed;
        QJsonObject noRoom = play;
        noRoom.remove(QStringLiteral("room"));
        QTest::newRow("no room") << QJsonValue(noRoom) << true << false << closed;
        QTest::newRow("news not text") << QJsonValue(bridgeJson(R"({"action":"announce","text":7})")) << true << false
                                       << invalid;
    }

    void messagesAreRefusedWithTheirSentences()
    {
        QFETCH(QJsonValue, body);
        QFETCH(bool, connected);
        QFETCH(bool, history);
        QFETCH(QString, refusal);
        TrainingFile file;
        std::shared_ptr<TrainingStore> store{file.open()};
        GameTablePageModel table;
        table.setProfileID(QUuid::createUuid().toString(QUuid::WithoutBraces));
        table.setStore(store);
        BoardBridge bridge;
        bridge.setTable(&table);
        bridge.setState(QStringLiteral("{}"));
        bridge.setConnected(connected);
        bridge.setHistory(history);
        QSignalSpy scripts(&bridge, &BoardBridge::evaluate);
        QCOMPARE(bridgeAnswer(bridge, body), std::make_pair(false, QJsonValue(refusal)));
        QVERIFY(!bridge.ready());
        QCOMPARE(scripts.count(), 0);
        // The hosts are shared by the whole process; stopping them keeps this row's table out of
        // the next.
        JunqiHosts::shared().stopAll();
    }

    void playAppliesTheCommandOrAnswersTheTablesSentence()
    {
        TrainingFile file;
        std::shared_ptr<TrainingStore> store{file.open()};
        const QUuid profile = QUuid::createUuid();
        GameTablePageModel table;
        table.setProfileID(profile.toString(QUuid::WithoutBraces));
        table.setStore(store);
        JunqiHost &host = JunqiHosts::shared().host(profile, store);
        host.table(BoardGameKind::gomoku).setSignedIn([profile](const QUuid &child) { return child == profile; });
        table.openComputerTable();
        // A copy, so room.version keeps the number from before the move for the comparisons below.
        const JunqiRoom room = *table.table()->room();

        BoardBridge bridge;
        bridge.setTable(&table);
        // The bridge shows its table's page state, and follows it.
        QCOMPARE(bridge.state(), table.board());
        bridge.setConnected(true);
        QJsonObject play{{"action", "play"},
                         {"room", room.id.toString(QUuid::WithoutBraces)},
                         {"command", QJsonObject{{"type", "place"}, {"to", 112}, {"id", "page-1"}, {"version", room.version}}}};
        QCOMPARE(bridgeAnswer(bridge, play), std::make_pair(true, QJsonValue(true)));
        // Checked without waiting: the player's move is applied by the time the reply is there.
        QVERIFY(table.table()->room()->version > room.version);
        // The computer answers on its worker.
        QTRY_VERIFY(table.table()->room()->version >= room.version + 2);
        QTRY_COMPARE(bridge.state(), table.board());

        // The engine's sentence comes back for a point already taken.
        play.insert(QStringLiteral("command"), QJsonObject{{"type", "place"}, {"to", 112}, {"id", "page-2"},
                                                           {"version", table.table()->room()->version}});
        QCOMPARE(bridgeAnswer(bridge, play), std::make_pair(false, QJsonValue(QStringLiteral("这个交叉点已经有棋子了。"))));
        // An undecodable command gets its decoding error, not a move.
        play.insert(QStringLiteral("command"), QJsonObject{{"to", 3}});
        const auto [ok, error] = bridgeAnswer(bridge, play);
        QVERIFY(!ok);
        QVERIFY(!error.toString().isEmpty());
        JunqiHosts::shared().stopAll();
    }

    void soundsPlayOnlyWhileTheBoardPlays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QUrl>("played");

        // An empty address stands for silence. A known name becomes a .wav file under
        // qrc:/Web/sounds/, while "../move" is not in the list and gives none.
        QTest::newRow("move") << QStringLiteral("move") << true << false << QUrl(QStringLiteral("qrc:/Web/sounds/move.wav"));
        QTest::newRow("victory") << QStringLiteral("victory") << true << false
                                 << QUrl(QStringLiteral("qrc:/Web/sounds/victory.wav"));
        QTest::newRow("outside the list") << QStringLiteral("../move") << true << false << QUrl();
        QTest::newRow("while replaying") << QStringLiteral("move") << true << true << QUrl();
        QTest::newRow("while not connected") << QStringLiteral("move") << false << false << QUrl();
    }

    void soundsPlayOnlyWhileTheBoardPlays()
    {
        QFETCH(QString, name);
        QFETCH(bool, connected);
        QFETCH(bool, history);
        QFETCH(QUrl, played);
        BoardBridge bridge;
        bridge.setConnected(connected);
        bridge.setHistory(history);
        QSignalSpy sounds(&bridge, &BoardBridge::playSound);
        // The reply is a success in every row, even when no sound is played: unlike a refused play
        // message, a dropped sound is no error for the page.
        QCOMPARE(bridgeAnswer(bridge, QJsonObject{{"action", "sound"}, {"name", name}}),
                 std::make_pair(true, QJsonValue(true)));
        QCOMPARE(sounds.count(), played.isEmpty() ? 0 : 1);
        if (!played.isEmpty()) {
            QCOMPARE(sounds.first().first().toUrl(), played);
            // The URL's path is, for example, /Web/sounds/move.wav; with a colon in front it is
            // the resource name QFile understands.
            QVERIFY(QFile::exists(QLatin1Char(':') + played.path()));
        }
    }

    // What the page tells a screen reader is passed on as it is, each time (the same news
    // again too), cut to a few moves' length; a replay tells nothing.
    void newsIsPassedOnWhileTheBoardPlays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("passed");
        const QString move = QStringLiteral("白子落在第7行第8列。轮到你走棋。");
        QTest::newRow("a move") << move << false << move;
        QTest::newRow("while replaying") << move << true << QString();
        // 400 characters are cut to longestAnnouncement, with nothing appended.
        QTest::newRow("too long") << QString(400, u'步') << false << QString(BoardBridge::longestAnnouncement, u'步');
    }

    void newsIsPassedOnWhileTheBoardPlays()
    {
        QFETCH(QString, text);
        QFETCH(bool, history);
        QFETCH(QString, passed);
        BoardBridge bridge;
        bridge.setHistory(history);
        QSignalSpy announced(&bridge, &BoardBridge::announced);
        // Sent twice with the same text, as equal news must signal again and not be swallowed as
        // unchanged, the way an equal state is.
        for (int time = 0; time < 2; ++time) {
            QCOMPARE(bridgeAnswer(bridge, QJsonObject{{"action", "announce"}, {"text", text}}),
                     std::make_pair(true, QJsonValue(true)));
        }
        QCOMPARE(announced.count(), passed.isEmpty() ? 0 : 2);
        QCOMPARE(bridge.announcement(), passed);
    }

    void navigationStaysOnTheBoardPage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("junqi page") << "junqi" << QUrl(QStringLiteral("qrc:/Web/index.html")) << true;
        QTest::newRow("gomoku page") << "gomoku" << QUrl(QStringLiteral("qrc:/Web/gomoku.html")) << true;
        QTest::newRow("another page of the folder") << "gomoku" << QUrl(QStringLiteral("qrc:/Web/chess.html")) << false;
        QTest::newRow("a script of the folder") << "gomoku" << QUrl(QStringLiteral("qrc:/Web/board.js")) << false;
        // Once the dots are resolved this is /Web/chess.html, the same page that is refused two
        // rows above.
        QTest::newRow("climbing out") << "gomoku" << QUrl(QStringLiteral("qrc:/Web/../Web/x/../chess.html")) << false;
        // The file name is that of the allowed page, so comparing names would not be enough; the
        // file row below checks the same for a local path.
        QTest::newRow("remote site") << "gomoku" << QUrl(QStringLiteral("https://example.org/gomoku.html")) << false;
        QTest::newRow("file") << "gomoku" << QUrl(QStringLiteral("file:///Web/gomoku.html")) << false;
        QTest::newRow("no address") << "gomoku" << QUrl() << false;
    }

    void navigationStaysOnTheBoardPage()
    {
        QFETCH(QString, kind);
        QFETCH(QUrl, address);
        QFETCH(bool, allowed);
        BoardBridge bridge;
        bridge.setKindText(kind);
        QCOMPARE(bridge.allowsNavigation(address), allowed);
    }

    void everyPageIsInTheResourcesWithItsTitle()
    {
        // Runs over allCases(), so a new kind without a bundled page, or with another title in it,
        // fails here.
        for (const BoardGameKind kind : BoardGameKind::allCases()) {
            BoardBridge bridge;
            bridge.setKindText(kind.rawValue());
            QFile page(QLatin1Char(':') + bridge.pageAddress().path());
            QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
            QVERIFY(page.readAll().contains(("<title>" + kind.pageTitle() + "</title>").toUtf8()));
        }
    }
};

KIVORA_REGISTER_TEST(BoardBridgeTest)
#include "BoardBridgeTest.moc"
