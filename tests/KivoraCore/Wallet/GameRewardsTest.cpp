/*
 * Checks what a won mini game pays: the catalogue of games, the default prizes, the offer shown
 * beforehand, the grant written after a win, and the wording of both. A Wallet describes a ledger
 * state and prepared() builds a store from it; a test then asks the store for an offer or calls
 * grant() to write the win. Offers take the moment as an argument, while grants take none, so the
 * tests that grant install a ManualClock first. Wins of one family day share one limit, so
 * playTime and playDay have to name the same day.
 */
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Wallet/ComputerDifficulty.h"
#include "KivoraCore/Wallet/GameRewardResult.h"
#include "KivoraCore/Wallet/GameRewards.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonObject>
#include <QSet>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = WalletEvent::Kind;
using D = ComputerDifficulty;

// Mid-afternoon in Shanghai, so the wins that prepared() puts ten minutes apart before it stay on
// playDay, and so does a clock moved on by a minute. Change it together with playDay.
const Date playTime = shanghai("2024-03-10T15:00:00");
const QString playDay = QStringLiteral("2024-03-10");
// One reason serves both a shortened prize and a refused one; the amount tells them apart, as in
// {1, limitReason} and {0, limitReason}.
const QString limitReason = QStringLiteral("已达小游戏每日上限");

// Data rows name games by id. An id missing from the catalogue aborts the run through qFatal, so a
// mistyped row cannot pass by testing another game.
MiniGameKind kindWithID(const QString &id)
{
    for (const MiniGameKind &kind : MiniGameKind::allCases()) {
        if (kind.id() == id)
            return kind;
    }
    qFatal("no mini game %s", qPrintable(id));
}

/// The state of the wallet when a prize is offered.
struct Wallet {
    // Without a value the rules carry no family prizes, and the default prizes with a limit of 5
    // tickets a day apply.
    std::optional<GameRewards> gameRewards = std::nullopt;
    /// Game tickets won earlier on the play day, one event each.
    QList<qint64> wonToday = {};
    /// Game tickets won the day before.
    qint64 wonYesterday = 0;
    // Sets the damage mark in the reward state; the event rows themselves stay as they were
    // appended.
    bool damaged = false;
    // With this set, rules of generation 0 count as not yet arrived and no prize is offered;
    // generation 1 is enough to open it.
    bool familyRequired = false;
    qint64 generation = 0;
    /// The family day named by "clockFrozen".
    std::optional<QString> frozenDay = std::nullopt;
};

// Builds the ledger a data row describes; the caller owns it. Earlier wins are appended as
// finished events instead of being granted, so the daily limit cannot shorten them and the row
// states exactly what was won.
std::unique_ptr<LedgerStore> prepared(const Wallet &wallet)
{
    auto ledger = std::make_unique<LedgerStore>(wallet.familyRequired);
    RewardRules rules = shanghaiRules();
    rules.gameRewards = wallet.gameRewards;
    ledger->setRules(rules, wallet.generation);
    // The index keeps the event ids apart and spaces the wins: the first lies at 14:50, the second
    // at 14:40, both on playDay.
    for (qsizetype i = 0; i < wallet.wonToday.size(); ++i) {
        // Board tables name their wins after the room, letter rain after the round.
        ledger->append(ledgerEvent("game_win:table:" + QString::number(i), Kind::gameWin, wallet.wonToday[i],
                                   playTime.addingSeconds(-600.0 * double(i + 1)), playDay));
    }
    // The event lies 24 hours earlier and carries its own day, so a sum over playDay must leave it
    // out. Zero adds no event.
    if (wallet.wonYesterday != 0) {
        ledger->append(ledgerEvent("game_win:yesterday", Kind::gameWin, wallet.wonYesterday,
                                   playTime.addingSeconds(-86400), QStringLiteral("2024-03-09")));
    }
    // A mark that is not asked for is not written at all, so a plain Wallet{} leaves both states
    // unset.
    ledger->write([&wallet](Database &database) {
        if (wallet.damaged)
            RewardState::markLocalWalletDamaged(true, RewardState::Key::localWalletDamaged, database);
        if (wallet.frozenDay)
            RewardState::writeString(*wallet.frozenDay, RewardState::Key::clockFrozen, database);
    });
    return ledger;
}

// Runs the grant inside a write of the store and passes its result on. The win is dated by the
// current clock, so a caller that cares about the day must install a ManualClock beforehand.
GameRewardResult grant(LedgerStore &ledger, const MiniGameKind &kind, D difficulty, qint64 level)
{
    return ledger.write(
        [&](Database &database) { return GameRewards::grantWin(kind, difficulty, level, database); });
}

} // namespace

// Lets these types sit in the QVariant cells of the data tables, which addColumn and QFETCH rely
// on.
Q_DECLARE_METATYPE(Wallet)
Q_DECLARE_METATYPE(kivora::ComputerDifficulty)
Q_DECLARE_METATYPE(kivora::GameRewardResult)

class GameRewardsTest : public QObject {
    Q_OBJECT

private slots:
    // Pins the ids and their order. An id becomes part of the event id of a win, as in
    // "game_win:huarong:medium-12", so renaming one would give later wins of the same level a
    // different event id.
    void catalogueOfMiniGames()
    {
        QStringList ids;
        QSet<QString> symbols;
        for (const MiniGameKind &kind : MiniGameKind::allCases()) {
            ids.append(kind.id());
            symbols.insert(kind.symbol());
        }
        QCOMPARE(ids, (QStringList{"junqi", "gomoku", "reversi", "jungle", "xiangqi", "chess", "go", "letterRain",
                                   "sudoku", "sokoban", "huarong", "seating", "mirrors", "codeBreaker", "nonogram"}));
        // Jungle and the animal seats share one symbol; every other game has its own.
        QCOMPARE(symbols.size(), 14);
        // Names the pair that shares a symbol, because the count of 14 would also hold if two
        // other games shared one.
        QCOMPARE(MiniGameKind::board(BoardGameKind::jungle).symbol(),
                 MiniGameKind::logic(LogicGameKind::seating).symbol());
        QCOMPARE(MiniGameKind::board(BoardGameKind::junqi).title(), QStringLiteral("纸上军棋"));
        QCOMPARE(MiniGameKind::board(BoardGameKind::go).title(), BoardGameKind(BoardGameKind::go).title());
        QCOMPARE(MiniGameKind::logic(LogicGameKind::codeBreaker).title(), QStringLiteral("密码侦探"));
        // Compares addresses: allCases() must hand out one and the same list. The set built from
        // begin() and end() of two separate calls depends on it, since iterators of two different
        // lists would not form a range.
        QCOMPARE(&MiniGameKind::allCases(), &MiniGameKind::allCases());
    }

    // Equality has to consider the case as well as the kind inside it, and the hash has to agree
    // with it; otherwise a QSet would merge games or fail to find them.
    void kindsCompareByCaseAndInnerKind()
    {
        const MiniGameKind gomoku = MiniGameKind::board(BoardGameKind::gomoku);
        QVERIFY(gomoku != MiniGameKind::board(BoardGameKind::reversi));
        QVERIFY(gomoku == MiniGameKind::board(BoardGameKind::gomoku));
        QVERIFY(MiniGameKind::logic(LogicGameKind::mirrors) != MiniGameKind::logic(LogicGameKind::nonogram));
        QVERIFY(MiniGameKind::sudoku() != MiniGameKind::sokoban());
        const QSet<MiniGameKind> kinds(MiniGameKind::allCases().begin(), MiniGameKind::allCases().end());
        QCOMPARE(kinds.size(), 15);
        // Both are board games, so finding xiangqi here would mean that the inner kind is ignored.
        const QSet<MiniGameKind> chessOnly{MiniGameKind::board(BoardGameKind::chess)};
        QVERIFY(!chessOnly.contains(MiniGameKind::board(BoardGameKind::xiangqi)));
        QVERIFY(chessOnly.contains(MiniGameKind::board(BoardGameKind::chess)));
    }

    // Covers the 15 games of the catalogue in three tiers: 3 and 5 for xiangqi, chess and go, 2
    // and 4 for junqi and jungle, 1 and 3 for the rest. Low difficulty has no column because it
    // counts as practice and pays nothing.
    void defaultPrizes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("medium");
        QTest::addColumn<qint64>("high");
        const QList<std::tuple<const char *, qint64, qint64>> prizes{
            {"junqi", 2, 4},     {"gomoku", 1, 3},  {"reversi", 1, 3},    {"jungle", 2, 4},   {"xiangqi", 3, 5},
            {"chess", 3, 5},     {"go", 3, 5},      {"letterRain", 1, 3}, {"sudoku", 1, 3},   {"sokoban", 1, 3},
            {"huarong", 1, 3},   {"seating", 1, 3}, {"mirrors", 1, 3},    {"codeBreaker", 1, 3},
            {"nonogram", 1, 3}};
        for (const auto &[id, medium, high] : prizes)
            QTest::newRow(id) << QString::fromUtf8(id) << medium << high;
    }

    void defaultPrizes()
    {
        QFETCH(QString, id);
        QFETCH(qint64, medium);
        QFETCH(qint64, high);
        const MiniGameKind kind = kindWithID(id);
        // Rewards without an entry for the game must fall back to the same prize that the static
        // table gives, switched on.
        QCOMPARE(GameRewards().prize(kind), (GamePrize{true, medium, high}));
        QCOMPARE(GameRewards::defaultPrize(kind), (GamePrize{true, medium, high}));
    }

    // An entry exists only while it differs from the default. Junqi set to 5 and 6 is stored;
    // setting it back to its default 2 and 4 removes the entry, and the rewards count as default
    // again.
    void storingTheDefaultPrizeLeavesNoEntry()
    {
        const MiniGameKind junqi = MiniGameKind::board(BoardGameKind::junqi);
        GameRewards rewards;
        rewards.setPrize(junqi, {true, 5, 6});
        QCOMPARE(rewards.games.value("junqi"), (GamePrize{true, 5, 6}));
        QCOMPARE(rewards.prize(junqi), (GamePrize{true, 5, 6}));
        rewards.setPrize(junqi, {true, 2, 4});
        QVERIFY(rewards.games.isEmpty());
        QVERIFY(rewards.isDefault());
        RewardRules rules;
        // Default rewards must leave no key in the JSON of the rules, so rules without family
        // prizes are written as if none had been set.
        rules.setEffectiveGameRewards(rewards);
        QVERIFY(!rules.toJson().toObject().contains("gameRewards"));
    }

    // Rows that combine several states pin which reason wins: damage comes before low difficulty,
    // and low difficulty before a closed prize and a used-up limit.
    void prizeOffer_data()
    {
        QTest::addColumn<Wallet>("wallet");
        QTest::addColumn<QString>("game");
        QTest::addColumn<D>("difficulty");
        QTest::addColumn<GameRewardResult>("offer");
        // The leading number is the daily limit, the map holds the prizes that differ from the
        // default. Go keeps its 3 and 5 here but is switched off.
        const GameRewards goSwitchedOff{5, {{"go", GamePrize{false, 3, 5}}}};
        const GameRewards familyPrizes{8, {{"junqi", GamePrize{true, 6, 9}}}};
        QTest::newRow("Go at medium") << Wallet{} << "go" << D::medium << GameRewardResult{3, ""};
        QTest::newRow("Go at high") << Wallet{} << "go" << D::high << GameRewardResult{5, ""};
        QTest::newRow("limit used up")
            << Wallet{.wonToday = {3, 2}} << "go" << D::medium << GameRewardResult{0, limitReason};
        // 4 of 5 tickets are won, so 1 of the prize of 3 is left, and the reason says why it is
        // less.
        QTest::newRow("what is left of the limit")
            << Wallet{.wonToday = {4}} << "sudoku" << D::high << GameRewardResult{1, limitReason};
        // 2 won and a prize of 3 make exactly 5. Reaching the limit is not exceeding it, so no
        // reason is given.
        QTest::newRow("prize that just fits")
            << Wallet{.wonToday = {2}} << "sudoku" << D::high << GameRewardResult{3, ""};
        QTest::newRow("yesterday's wins do not count")
            << Wallet{.wonYesterday = 5} << "go" << D::high << GameRewardResult{5, ""};
        // The family's limit of 8 less 3 won leaves 5 of the prize of 9.
        QTest::newRow("family's prize and limit")
            << Wallet{.gameRewards = familyPrizes, .wonToday = {3}} << "junqi" << D::high
            << GameRewardResult{5, limitReason};
        QTest::newRow("family's prize")
            << Wallet{.gameRewards = familyPrizes} << "junqi" << D::medium << GameRewardResult{6, ""};
        QTest::newRow("low difficulty is practice") << Wallet{} << "go" << D::low << GameRewardResult{0, "低难度练习"};
        QTest::newRow("low before prize off and limit")
            << Wallet{.gameRewards = goSwitchedOff, .wonToday = {5}} << "go" << D::low << GameRewardResult{0, "低难度练习"};
        QTest::newRow("damaged ledger before everything")
            << Wallet{.damaged = true} << "go" << D::low << GameRewardResult{0, "账本待家长恢复"};
        QTest::newRow("prize switched off")
            << Wallet{.gameRewards = goSwitchedOff} << "go" << D::high << GameRewardResult{0, "家长已关闭此游戏奖励"};
        QTest::newRow("family rules not yet here")
            << Wallet{.familyRequired = true, .generation = 0} << "go" << D::medium << GameRewardResult{0, "等待家庭规则同步"};
        QTest::newRow("family rules here")
            << Wallet{.familyRequired = true, .generation = 1} << "go" << D::medium << GameRewardResult{3, ""};
        QTest::newRow("clock frozen today")
            << Wallet{.frozenDay = playDay} << "go" << D::medium << GameRewardResult{0, "设备时间异常"};
        // The frozen state names a single day, so a freeze of the 9th does not touch an offer on
        // the 10th.
        QTest::newRow("clock frozen another day")
            << Wallet{.frozenDay = QStringLiteral("2024-03-09")} << "go" << D::medium
            << GameRewardResult{3, ""};
    }

    void prizeOffer()
    {
        QFETCH(Wallet, wallet);
        QFETCH(QString, game);
        QFETCH(D, difficulty);
        QFETCH(GameRewardResult, offer);
        const auto ledger = prepared(wallet);
        const qint64 events = ledger->count("SELECT count(*) FROM rewardEvent");
        QCOMPARE(ledger->store().miniGamePrizeOffer(kindWithID(game), difficulty, playTime), offer);
        // Asking for an offer must not record a win, or looking at the prize would use up tickets
        // or the level.
        QCOMPARE(ledger->count("SELECT count(*) FROM rewardEvent"), events);
    }

    // This entry point takes a BoardGameKind directly and must agree with the default table: 5 for
    // xiangqi at high, 1 for gomoku at medium.
    void boardGameOffer()
    {
        LedgerStore ledger;
        ledger.setRules(shanghaiRules());
        QCOMPARE(ledger.store().boardGamePrizeOffer(BoardGameKind::xiangqi, D::high, playTime),
                 (GameRewardResult{5, ""}));
        QCOMPARE(ledger.store().boardGamePrizeOffer(BoardGameKind::gomoku, D::medium, playTime),
                 (GameRewardResult{1, ""}));
    }

    // A level counts once per difficulty: level 12 pays 1 at medium, nothing when repeated, and
    // still 3 at high. The sum of 4 stays below the limit of 5, so the refusal comes from the
    // level alone.
    void levelPaysItsPrizeOnce()
    {
        // The clock is declared before its scope, so it outlives the scope that refers to it.
        ManualClock clock(playTime.unixSeconds());
        ScopedClock scope(clock);
        LedgerStore ledger;
        ledger.setRules(shanghaiRules(), 2);
        const MiniGameKind huarong = MiniGameKind::huarong();

        QCOMPARE(grant(ledger, huarong, D::medium, 12), (GameRewardResult{1, ""}));
        clock.advance(60);
        QCOMPARE(grant(ledger, huarong, D::medium, 12), (GameRewardResult{0, "本关已通关"}));
        QCOMPARE(grant(ledger, huarong, D::high, 12), (GameRewardResult{3, ""}));

        // Three grants leave two events: the refused repeat writes none.
        const QList<WalletEvent> events = ledger.events();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0], (WalletEvent{"game_win:huarong:medium-12", Kind::gameWin, playTime, playDay, 1, 0,
                                         "华容道 · 中难度第 12 关首次通关", 2, std::nullopt}));
        QCOMPARE(events[1].id, QStringLiteral("game_win:huarong:high-12"));
        QCOMPARE(events[1].date, playTime.addingSeconds(60));
        QCOMPARE(events[1].note, QStringLiteral("华容道 · 高难度第 12 关首次通关"));
        QCOMPARE(ledger.count("SELECT count(*) FROM rewardOutbox"), 2);
    }

    // 3 tickets are won already, so the first prize of 3 is cut to 2 and the next to 0. Each grant
    // takes a new level, otherwise the refusal of a repeated level would hide the limit.
    void grantsShareTheDailyLimitWithOtherWins()
    {
        ManualClock clock(playTime.unixSeconds());
        ScopedClock scope(clock);
        const auto ledger = prepared(Wallet{.wonToday = {3}});
        const MiniGameKind mirrors = MiniGameKind::logic(LogicGameKind::mirrors);
        QCOMPARE(grant(*ledger, mirrors, D::high, 3), (GameRewardResult{2, limitReason}));
        QCOMPARE(grant(*ledger, mirrors, D::high, 4), (GameRewardResult{0, limitReason}));
        // The next family day has its limit again.
        clock.advance(86400);
        QCOMPARE(grant(*ledger, mirrors, D::high, 5), (GameRewardResult{3, ""}));
    }

    void prizeOfNothingStillUsesTheLevelUp()
    {
        ManualClock clock(playTime.unixSeconds());
        ScopedClock scope(clock);
        LedgerStore ledger;
        RewardRules rules = shanghaiRules();
        // A daily limit of 0 with default prizes: the medium prize of 1 is cut to nothing, yet the
        // win is recorded under the id of its level.
        rules.gameRewards = GameRewards{0, {}};
        ledger.setRules(rules);
        const MiniGameKind sokoban = MiniGameKind::sokoban();
        QCOMPARE(grant(ledger, sokoban, D::medium, 7), (GameRewardResult{0, limitReason}));
        QCOMPARE(ledger.events().at(0).stars, 0);
        QCOMPARE(ledger.events().at(0).id, QStringLiteral("game_win:sokoban:medium-7"));
        // The limit is back at 5, so the refusal that follows can only come from the event of 0
        // tickets stored before.
        ledger.setRules(shanghaiRules());
        QCOMPARE(grant(ledger, sokoban, D::medium, 7), (GameRewardResult{0, "本关已通关"}));
        QCOMPARE(ledger.events().size(), 1);
    }

    void damagedWalletRecordsTheLevelWithoutTickets()
    {
        ManualClock clock(playTime.unixSeconds());
        ScopedClock scope(clock);
        const auto ledger = prepared(Wallet{.damaged = true});
        QCOMPARE(grant(*ledger, MiniGameKind::letterRain(), D::high, 1), (GameRewardResult{0, "账本待家长恢复"}));
        // The win is kept with 0 tickets. The count checks id and stars together, so a wrong value
        // in either gives 0.
        QCOMPARE(ledger->count("SELECT count(*) FROM rewardEvent WHERE id='game_win:letterRain:high-1' "
                               "AND json_extract(data,'$.stars')=0"),
                 1);
    }

    // With a shortened prize the two lines differ: the offer speaks of what is left for today, the
    // result repeats the reason. With an amount of 0 both repeat the reason, and without a reason
    // both end after the amount.
    void texts_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("offerLine");
        QTest::addColumn<QString>("resultLine");
        QTest::newRow("full prize") << "" << qint64(3) << "" << "可得 3 张心愿券" << "本局获得 3 张心愿券";
        QTest::newRow("partial prize") << "" << qint64(2) << limitReason << "可得 2 张心愿券 · 今日剩余额度"
                                       << "本局获得 2 张心愿券 · 已达小游戏每日上限";
        QTest::newRow("limit used up") << "" << qint64(0) << limitReason << "可得 0 张心愿券 · 已达小游戏每日上限"
                                       << "本局获得 0 张心愿券 · 已达小游戏每日上限";
        QTest::newRow("practice") << "" << qint64(0) << "低难度练习" << "可得 0 张心愿券 · 低难度练习"
                                  << "本局获得 0 张心愿券 · 低难度练习";
        QTest::newRow("won before") << "" << qint64(0) << "本关已通关" << "可得 0 张心愿券 · 本关已通关"
                                    << "本局获得 0 张心愿券 · 本关已通关";
        // The prefix goes in front of the offer; the result has no place for it.
        QTest::newRow("with the accomplishment") << "通关 " << qint64(12) << "" << "通关 可得 12 张心愿券"
                                                 << "本局获得 12 张心愿券";
    }

    void texts()
    {
        QFETCH(QString, prefix);
        QFETCH(qint64, amount);
        QFETCH(QString, reason);
        QFETCH(QString, offerLine);
        QFETCH(QString, resultLine);
        QCOMPARE(GameRewards::offerText(prefix, amount, reason), offerLine);
        QCOMPARE(GameRewards::resultText(amount, reason), resultLine);
    }
};

KIVORA_REGISTER_TEST(GameRewardsTest)
#include "GameRewardsTest.moc"
