/*
 * Checks one room value across seven board games: its stored JSON, the facts read from its rules,
 * the page state shown to host or guest, seating and moves, and the archive record. Rooms start
 * from the same small factory, and tests then write straight into the game held in the rules
 * variant, so an ending can be set up without playing it out. Refusals are observed through the
 * text of the thrown exception. No network or window takes part, and the tests share no room.
 */
#include "KivoraCore/BoardTables/JunqiArchive.h"
#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "junqi-rules/GameError.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <ctime>
#include <functional>

using namespace kivora;

namespace {

// Go size nine is passed whatever the kind. The go tests rely on it, both for the size read back
// after storing and for the "9 路" part of the archive label.
JunqiRoom roomOf(BoardGameKind kind, JunqiMode mode = JunqiMode::browser,
                 std::optional<ComputerDifficulty> difficulty = std::nullopt)
{
    return JunqiRoom::create(kind, mode, std::nullopt, difficulty, GoBoardSize::nine);
}

// Text that is not a JSON object becomes an empty object here, so a check that a key is absent
// says little unless another check shows the state was read. A refusal by pageState is not caught
// and reaches the caller.
QJsonObject pageStateObject(const JunqiRoom &room, bool guest = false)
{
    return QJsonDocument::fromJson(room.pageState(guest).toUtf8()).object();
}

// An empty result means the action ran through. Comparing the result with a message therefore
// proves both that something was thrown and what it said. Exceptions not derived from
// std::exception pass through.
QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

/// A gomoku room whose game holds `moves` points, with a five in a row when `won`.
JunqiRoom gomokuRoom(int moves, bool won, bool guestIsBlack)
{
    // Moves are pushed directly instead of being applied, so no rule checks them and the winning
    // line has to be set separately. The winner then follows from the number of moves: black
    // starts, so after 9 moves black placed last, and after 10 white did.
    JunqiRoom room = roomOf(BoardGameKind::gomoku);
    auto &game = std::get<GomokuGame>(room.rules);
    for (int point = 0; point < moves; ++point)
        game.moves.push_back(point);
    if (won)
        game.winningLine = {0, 2, 4, 6, 8};
    game.guestIsBlack = guestIsBlack;
    return room;
}

/// A Junqi room whose game ended with `winner` after one move.
JunqiRoom finishedJunqiRoom(const std::string &winner)
{
    // Two frames stand for one move, because the starting position is a frame too. The single log
    // line matches that move. Blue is seated next to the named opponent so that the table looks
    // like one a friend has joined.
    JunqiRoom room = roomOf(BoardGameKind::junqi);
    room.opponent = QStringLiteral("friend");
    auto &table = std::get<JunqiRules::Table>(room.rules);
    table.seats.insert(Side::blue);
    table.game.frames = {JunqiRules::Frame{}, JunqiRules::Frame{}};
    table.game.log = {"红方走棋"};
    table.game.phase = "finished";
    table.game.winner = winner;
    table.game.reason = "夺取军旗";
    return room;
}

} // namespace

// Lets a whole room travel as a column of a QTest data table. The macro has to stand at global
// scope, outside the class and the unnamed namespace.
Q_DECLARE_METATYPE(JunqiRoom)

class JunqiRoomTest : public QObject {
    Q_OBJECT

private slots:
    void everyFieldSurvivesTheStoredForm()
    {
        // The optional members get values here so that they take part in the round trip. Comparing
        // the two JSON values avoids needing an equality operator for rooms and their games.
        JunqiRoom room = roomOf(BoardGameKind::go, JunqiMode::computer, ComputerDifficulty::low);
        room.binding = JunqiBinding{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), 3};
        room.prize = GameRewardResult{4, QStringLiteral("胜局奖励")};
        room.practiceCheckpoints = QList<qint64>{0, 2};
        room.opponent = QStringLiteral("computer");
        room.receipt = JunqiReceipt{QStringLiteral("r7"), QStringLiteral("当前不能落子。")};
        room.version = 9;
        const QJsonValue stored = room.toJson();
        QCOMPARE(JunqiRoom::fromJson(stored).toJson(), stored);
        QCOMPARE(std::get<GoGame>(JunqiRoom::fromJson(stored).rules).size, GoBoardSize::nine);

        // Absent optional values are left out.
        const QJsonObject bare = roomOf(BoardGameKind::reversi).toJson().toObject();
        // QJsonObject returns its keys in sorted order, so the expected list is alphabetical and
        // does not depend on the order in which toJson inserts them.
        QStringList keys = bare.keys();
        QCOMPARE(keys, (QStringList{"closed", "id", "invitation", "mode", "rules", "version"}));
    }

    void olderLayoutTakesItsVersionFromTheJunqiTable()
    {
        QJsonObject older = roomOf(BoardGameKind::junqi).toJson().toObject();
        // The game sits two levels down, under the name of its kind and then under "_0". The older
        // layout kept that inner object directly in the record, which is why it is lifted out
        // before "rules" is removed.
        QJsonObject table = older.value("rules").toObject().value("junqi").toObject().value("_0").toObject();
        table.insert(QStringLiteral("version"), 7);
        older.remove(QStringLiteral("rules"));
        older.insert(QStringLiteral("table"), table);
        // Both places carry a version so that the test shows which one counts: 7 inside the table
        // must win over 99 on the record.
        older.insert(QStringLiteral("version"), 99);
        const JunqiRoom read = JunqiRoom::fromJson(older);
        QCOMPARE(read.kind(), BoardGameKind(BoardGameKind::junqi));
        QCOMPARE(read.version, 7);
        // It is written back in the current layout.
        QVERIFY(read.toJson().toObject().contains(QStringLiteral("rules")));
        QVERIFY(!read.toJson().toObject().contains(QStringLiteral("table")));
    }

    void malformedRecordsFail_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        // The bad records are built from a valid gomoku game, so the number or name of the keys is
        // the one thing wrong with them.
        const QJsonObject gomoku = roomOf(BoardGameKind::gomoku).toJson().toObject().value("rules").toObject();
        QJsonObject twoGames = gomoku;
        twoGames.insert(QStringLiteral("go"), gomoku.value("gomoku"));
        QTest::newRow("two games") << "rules" << QJsonValue(twoGames) << "Invalid number of keys found, expected one.";
        QTest::newRow("no game") << "rules" << QJsonValue(QJsonObject()) << "Invalid number of keys found, expected one.";
        // A key that names no known kind is not counted, so this record fails with the same text
        // as an empty one, although it does hold one key.
        QTest::newRow("unknown game") << "rules" << QJsonValue(QJsonObject{{"shogi", gomoku.value("gomoku")}})
                                      << "Invalid number of keys found, expected one.";
        // An empty message column means that just the exception type is checked, not its wording.
        QTest::newRow("unknown mode") << "mode" << QJsonValue("tunnel") << "";
        QTest::newRow("unknown difficulty") << "difficulty" << QJsonValue("extreme") << "";
        // An undefined value is the sign for removing the member from the record instead of
        // replacing it.
        QTest::newRow("no closed flag") << "closed" << QJsonValue(QJsonValue::Undefined) << "";
        QTest::newRow("no version") << "version" << QJsonValue(QJsonValue::Undefined) << "";
    }

    void malformedRecordsFail()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        QJsonObject stored = roomOf(BoardGameKind::gomoku).toJson().toObject();
        if (value.isUndefined())
            stored.remove(member);
        else
            stored.insert(member, value);
        // QFAIL returns from the test when decoding succeeds. Only DecodingError is accepted;
        // another exception type would leave the function and fail the test.
        try {
            JunqiRoom::fromJson(stored);
            QFAIL("the record decoded");
        } catch (const DecodingError &error) {
            if (!message.isEmpty())
                QCOMPARE(error.description(), message);
        }
    }

    void recordWithNeitherGameNorOlderTableFails()
    {
        // With "rules" gone and no "table" from the older layout, nothing tells the reader which
        // game the record holds, so it must refuse rather than pick a default.
        QJsonObject stored = roomOf(BoardGameKind::chess).toJson().toObject();
        stored.remove(QStringLiteral("rules"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, JunqiRoom::fromJson(stored));
    }

    void factsOfTheGame_data()
    {
        QTest::addColumn<JunqiRoom>("room");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("over");
        QTest::addColumn<int>("moves");
        QTest::addColumn<bool>("hostWon");
        // All 225 points of the 15 by 15 board are taken without a winning line. The game is over,
        // yet the host has not won: a draw must not count as a win.
        QTest::newRow("gomoku full board, no line") << gomokuRoom(225, false, false) << int(BoardGameKind::gomoku) << true
                                                   << 225 << false;
        // The three rows with a line vary who placed last and which colour the guest has. For
        // example, 10 moves make white the winner, and a black guest leaves white to the host, so
        // the last of them expects a host win.
        QTest::newRow("gomoku black five, host black") << gomokuRoom(9, true, false) << int(BoardGameKind::gomoku) << true
                                                       << 9 << true;
        QTest::newRow("gomoku black five, host white") << gomokuRoom(9, true, true) << int(BoardGameKind::gomoku) << true
                                                       << 9 << false;
        QTest::newRow("gomoku white five, host white") << gomokuRoom(10, true, true) << int(BoardGameKind::gomoku) << true
                                                       << 10 << true;
        QTest::newRow("gomoku under way") << gomokuRoom(3, false, false) << int(BoardGameKind::gomoku) << false << 3 << false;

        // The move count is one less than the number of frames. With none it must stay at 0 and
        // not turn into -1.
        JunqiRoom noFrames = roomOf(BoardGameKind::junqi);
        std::get<JunqiRules::Table>(noFrames.rules).game.frames.clear();
        QTest::newRow("junqi without frames") << noFrames << int(BoardGameKind::junqi) << false << 0 << false;
        // The host plays red and the friend blue, so the same ending gives opposite answers for
        // the two winners.
        QTest::newRow("junqi red won") << finishedJunqiRoom("red") << int(BoardGameKind::junqi) << true << 1 << true;
        QTest::newRow("junqi blue won") << finishedJunqiRoom("blue") << int(BoardGameKind::junqi) << true << 1 << false;

        JunqiRoom xiangqi = roomOf(BoardGameKind::xiangqi);
        std::get<ChessGame>(xiangqi.rules).winner = ChessSide::first;
        std::get<ChessGame>(xiangqi.rules).result = QStringLiteral("红方胜");
        QTest::newRow("xiangqi first side won") << xiangqi << int(BoardGameKind::xiangqi) << true << 0 << true;
        // The rows copy the room when it is streamed in, so changing it now leaves the previous
        // row as it was. The first side still wins, but that side is now the guest.
        std::get<ChessGame>(xiangqi.rules).guestFirst = true;
        QTest::newRow("xiangqi guest moved first") << xiangqi << int(BoardGameKind::xiangqi) << true << 0 << false;

        JunqiRoom go = roomOf(BoardGameKind::go);
        // With black given to the guest, the host holds white, so a white win is a host win even
        // though no move was made.
        std::get<GoGame>(go.rules).guestIsBlack = true;
        std::get<GoGame>(go.rules).winner = GoGame::Stone::white;
        std::get<GoGame>(go.rules).result = QStringLiteral("白胜");
        QTest::newRow("go host white won") << go << int(BoardGameKind::go) << true << 0 << true;
        QTest::newRow("chess new") << roomOf(BoardGameKind::chess) << int(BoardGameKind::chess) << false << 0 << false;
        QTest::newRow("reversi new") << roomOf(BoardGameKind::reversi) << int(BoardGameKind::reversi) << false << 0 << false;
        QTest::newRow("jungle new") << roomOf(BoardGameKind::jungle) << int(BoardGameKind::jungle) << false << 0 << false;
    }

    void factsOfTheGame()
    {
        QFETCH(JunqiRoom, room);
        QFETCH(int, kind);
        QFETCH(bool, over);
        QFETCH(int, moves);
        QFETCH(bool, hostWon);
        // The kind travels through the table as a plain int and is turned back into its case here.
        QCOMPARE(room.kind(), BoardGameKind(BoardGameKind::Case(kind)));
        QCOMPARE(room.isGameOver(), over);
        QCOMPARE(room.moveCount(), moves);
        QCOMPARE(room.hostWon(), hostWon);
    }

    void pageStateNeedsAnOpenTableAndASeatedGuest()
    {
        JunqiRoom room = roomOf(BoardGameKind::gomoku);
        // The guest's view is refused until someone is seated, while the host can already read the
        // page. A closed table refuses the host too, with the same text.
        QCOMPARE(failureOf([&] { room.pageState(true); }), QStringLiteral("请先加入对局。"));
        const QJsonObject host = pageStateObject(room);
        QCOMPARE(host.value("kind").toString(), QStringLiteral("gomoku"));
        QCOMPARE(host.value("room").toString(), room.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(host.value("version").toInteger(), 0);
        room.seat(QStringLiteral("friend"));
        // Seating the guest raised the version from 0 to 1, and the guest's page sees the new
        // number.
        QCOMPARE(pageStateObject(room, true).value("version").toInteger(), 1);
        room.closed = true;
        QCOMPARE(failureOf([&] { room.pageState(false); }), QStringLiteral("请先加入对局。"));
    }

    void pageStateIsCompactWithSortedKeys()
    {
        const QString state = roomOf(BoardGameKind::reversi).pageState(false);
        // Parsing and writing again through QJsonObject gives sorted keys without spaces. Equal
        // bytes show that the page state already had that form.
        const QByteArray again = QJsonDocument(QJsonDocument::fromJson(state.toUtf8()).object()).toJson(QJsonDocument::Compact);
        QCOMPARE(state.toUtf8(), again);
    }

    void onlyAFinishedJunqiGameCarriesItsReplay()
    {
        const JunqiRoom room = finishedJunqiRoom("red");
        const QJsonObject replay = pageStateObject(room).value("replay").toObject();
        QCOMPARE(replay.value("id").toString(), QString::fromStdString(std::get<JunqiRules::Table>(room.rules).game.id));
        QCOMPARE(replay.value("frames").toArray().size(), 2);
        QCOMPARE(replay.value("log").toArray(), QJsonArray{QStringLiteral("红方走棋")});
        // Both conditions are needed for a replay: a new Junqi table has no ending yet, and a
        // finished gomoku game is the wrong kind.
        QVERIFY(!pageStateObject(roomOf(BoardGameKind::junqi)).contains("replay"));
        QVERIFY(!pageStateObject(gomokuRoom(9, true, false)).contains("replay"));
    }

    void computerTableShowsItsLevelInsideTheGameOnly()
    {
        JunqiRoom room = roomOf(BoardGameKind::jungle, JunqiMode::computer, ComputerDifficulty::medium);
        room.seat(QStringLiteral("computer"));
        QJsonObject state = pageStateObject(room);
        QCOMPARE(state.value("game").toObject().value("computerDifficulty").toString(), QStringLiteral("medium"));
        // The default is the opposite of the expected answer, so a missing key fails the check
        // instead of passing as false. Further down, the plain toBool gives false for a missing
        // key, which does the same job for an expected true.
        QCOMPARE(state.value("game").toObject().value("canPracticeUndo").toBool(true), false);
        QVERIFY(!state.contains("computerDifficulty"));
        // Undo becomes possible as soon as one checkpoint exists; its value 0 still counts as a
        // checkpoint.
        room.practiceCheckpoints = QList<qint64>{0};
        QCOMPARE(pageStateObject(room).value("game").toObject().value("canPracticeUndo").toBool(), true);

        const QJsonObject plain = pageStateObject(roomOf(BoardGameKind::jungle)).value("game").toObject();
        QVERIFY(!plain.contains("computerDifficulty"));
        QVERIFY(!plain.contains("canPracticeUndo"));
    }

    void seatingAndApplyingCountVersions()
    {
        JunqiRoom room = roomOf(BoardGameKind::gomoku);
        // Seating the same opponent again is accepted but changes nothing, so the version rises
        // once, from 0 to 1. A different name is refused because the seat is taken.
        room.seat(QStringLiteral("friend"));
        room.seat(QStringLiteral("friend"));
        QCOMPARE(room.version, 1);
        QCOMPARE(failureOf([&] { room.seat(QStringLiteral("stranger")); }), QStringLiteral("另一位玩家已入座。"));
        room.apply(false, Command{.type = "place", .to = 112});
        QCOMPARE(room.version, 2);
        QCOMPARE(room.moveCount(), 1);
        // A refused move changes nothing.
        const QJsonValue before = room.toJson();
        // The second command aims at the point that has just been filled. Comparing the whole
        // stored form before and after also shows that a refusal leaves the version alone.
        QVERIFY(!failureOf([&] { room.apply(true, Command{.type = "place", .to = 112}); }).isEmpty());
        QCOMPARE(room.toJson(), before);
    }

    void archiveRecordOfTheCurrentGame()
    {
        // The label's day is the UTC day even where the local day is already the next one.
        const QByteArray zone = qgetenv("TZ");
        // The C library reads the variable again at tzset, so the call must follow each change of
        // TZ.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        JunqiRoom gomoku = roomOf(BoardGameKind::gomoku, JunqiMode::computer, ComputerDifficulty::low);
        gomoku.opponent = QStringLiteral("computer");
        // A game without moves and without a result leaves nothing to archive.
        QVERIFY(!gomoku.archive());
        auto &game = std::get<GomokuGame>(gomoku.rules);
        // 23:30 UTC on 1 May is 07:30 on 2 May in Shanghai, so a label built from the local day
        // would show the wrong date.
        game.created = Date::fromDateTime(QDateTime(QDate(2024, 5, 1), QTime(23, 30), Qt::UTC));
        game.moves = {112, 113};
        const std::optional<JunqiArchive> archive = gomoku.archive();
        // The time zone is put back before the first check on the archive, because a failing
        // QVERIFY returns at once and would leave the changed zone to later tests. A null value
        // means TZ was not set, which differs from being set to empty.
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
        QVERIFY(archive);
        // The parts are day, opponent with level, number of moves and ending. No winner was
        // recorded, so the ending reads as a restart agreed by both.
        QCOMPARE(archive->label, QStringLiteral("2024-05-01 · 电脑（低） · 2 步 · 双方同意重新开始"));
        QCOMPARE(archive->id, game.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(archive->kind, BoardGameKind(BoardGameKind::gomoku));
        QCOMPARE(archive->board, gomoku.pageState(false));

        // A Go game that ended by a result before any move is archived, with its board size.
        JunqiRoom go = roomOf(BoardGameKind::go);
        QVERIFY(!go.archive());
        auto &goGame = std::get<GoGame>(go.rules);
        goGame.created = Date::fromDateTime(QDateTime(QDate(2024, 5, 2), QTime(8, 0), Qt::UTC));
        goGame.result = QStringLiteral("黑方认输");
        QCOMPARE(go.archive()->label, QStringLiteral("2024-05-02 · 9 路 · 0 步 · 黑方认输"));
    }

    void junqiArchiveShowsAnEndedGame()
    {
        JunqiRoom room = finishedJunqiRoom("red");
        auto &game = std::get<JunqiRules::Table>(room.rules).game;
        // The game is put back into play with no winner or reason. The archive must still carry a
        // replay, which a running game's page lacks, so it has to present the game as ended
        // without altering the room.
        game.phase = "play";
        game.winner.reset();
        game.reason.reset();
        // Junqi keeps its creation time as ISO text, unlike the Date used by gomoku and go, and
        // the label takes its day from that text.
        game.created = "2024-06-03T10:00:00Z";
        const std::optional<JunqiArchive> archive = room.archive();
        QVERIFY(archive);
        QCOMPARE(archive->label, QStringLiteral("2024-06-03 · 1 步 · 双方同意重新开始"));
        const QJsonObject board = QJsonDocument::fromJson(archive->board.toUtf8()).object();
        QVERIFY(board.contains("replay"));
        QCOMPARE(archive->id, QString::fromStdString(game.id));
        // The table itself is left as it was.
        QCOMPARE(std::get<JunqiRules::Table>(room.rules).game.phase, std::string("play"));

        std::get<JunqiRules::Table>(room.rules).game.frames.clear();
        QVERIFY(!room.archive());
    }

    void catalogueOfTheKinds()
    {
        // Junqi has the index page, while gomoku has a page named after itself. The page title is
        // also shorter than the full title.
        QCOMPARE(BoardGameKind(BoardGameKind::junqi).pageFile(), QStringLiteral("index.html"));
        QCOMPARE(BoardGameKind(BoardGameKind::gomoku).pageFile(), QStringLiteral("gomoku.html"));
        QCOMPARE(BoardGameKind(BoardGameKind::junqi).pageTitle(), QStringLiteral("军棋"));
        QCOMPARE(BoardGameKind(BoardGameKind::junqi).title(), QStringLiteral("纸上军棋"));
        for (const BoardGameKind kind : BoardGameKind::allCases()) {
            QVERIFY(kind.summary().endsWith(u'。'));
            QVERIFY(!kind.symbol().isEmpty());
        }
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
KIVORA_REGISTER_TEST(JunqiRoomTest)
#include "JunqiRoomTest.moc"
