/*
 * Checks the strip of open mini-game tabs, the catalogue that maps each kind of game to a page,
 * and the wording of the ticket line. The tab tests drive a fresh GameTabs through open,
 * setSelected and close, then read back the tab order, the selection and the letter-rain session
 * it hands out. Table-driven slots get their rows from the slot of the same name ending in _data,
 * which Qt Test runs first, and QTEST compares a result with the named column of the current row.
 */
#include "Kivora/MiniGames/GameTabs.h"
#include "Kivora/MiniGames/GameTicketText.h"
#include "Kivora/MiniGames/MiniGameCatalog.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;

namespace {

class GameTabsTest : public QObject {
    Q_OBJECT

private slots:
    void openingAppendsOnceAndSelects()
    {
        GameTabs tabs;
        for (const char *kind : {"sudoku", "sokoban", "huarong"})
            tabs.open(kind);
        tabs.open("letterRain");
        // Tabs keep the order of opening with the newest last, and the game opened last is the
        // selected one.
        QCOMPARE(tabs.opened(), QStringList({"sudoku", "sokoban", "huarong", "letterRain"}));
        QCOMPARE(tabs.selected(), QStringLiteral("letterRain"));

        // Opening an open game again only selects its tab.
        QSignalSpy openedChanges(&tabs, &GameTabs::openedChanged);
        tabs.open("sokoban");
        QCOMPARE(openedChanges.count(), 0);
        QCOMPARE(tabs.opened().size(), 4);
        QCOMPARE(tabs.selected(), QStringLiteral("sokoban"));
    }

    void closingKeepsOrderAndTheShownTab_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("closed");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("shown");
        QTest::newRow("another tab") << "huarong" << "sokoban" << QStringList{"sudoku", "huarong"} << "huarong";
        // Closing the shown tab selects no neighbour: the selection is cleared although sudoku and
        // huarong are still open.
        QTest::newRow("the shown tab") << "sokoban" << "sokoban" << QStringList{"sudoku", "huarong"} << "";
        QTest::newRow("while the shelf shows") << "" << "sudoku" << QStringList{"sokoban", "huarong"} << "";
        // Closing a kind without a tab is a no-op: both the list and the selection stay as they
        // were.
        QTest::newRow("a kind not open") << "sudoku" << "go" << QStringList{"sudoku", "sokoban", "huarong"}
                                         << "sudoku";
    }

    void closingKeepsOrderAndTheShownTab()
    {
        QFETCH(QString, selected);
        QFETCH(QString, closed);
        GameTabs tabs;
        for (const char *kind : {"sudoku", "sokoban", "huarong"})
            tabs.open(kind);
        tabs.setSelected(selected);
        tabs.close(closed);
        QTEST(tabs.opened(), "remaining");
        QTEST(tabs.selected(), "shown");
    }

    void closingLetterRainForgetsItsRoundAndDifficulty()
    {
        GameTabs tabs;
        tabs.open("letterRain");
        // Opening sudoku second moves the selection off letter rain, so the close below removes a
        // tab that is not shown and must leave the selection alone.
        tabs.open("sudoku");
        LetterRainSession *old = tabs.letterRain();
        old->setDifficulty(ComputerDifficulty::high);
        old->setRound(LetterRainRound::start(ComputerDifficulty::high, 10));
        tabs.close("letterRain");
        // The old pointer is only compared here, not dereferenced, because close may have ended
        // that session. letterRain() still answers with a session while its tab is closed.
        QVERIFY(tabs.letterRain() != old);
        QCOMPARE(tabs.letterRain()->difficulty(), ComputerDifficulty::low);
        QVERIFY(!tabs.letterRain()->hasRound());
        QVERIFY(!tabs.letterRain()->hasPrize());
        QCOMPARE(tabs.selected(), QStringLiteral("sudoku"));

        // Closing another tab keeps the session.
        LetterRainSession *kept = tabs.letterRain();
        tabs.close("sudoku");
        QCOMPARE(tabs.letterRain(), kept);
        QCOMPARE(tabs.selected(), QString());
    }

    void catalogueMapsEveryKindToItsPage()
    {
        const QVariantList kinds = MiniGameCatalog().kinds();
        QCOMPARE(kinds.size(), 15);
        QCOMPARE(kinds.first().toMap().value("id").toString(), QStringLiteral("junqi"));
        QCOMPARE(kinds.at(7).toMap().value("id").toString(), QStringLiteral("letterRain"));
        QCOMPARE(kinds.last().toMap().value("id").toString(), QStringLiteral("nonogram"));
        QStringList pages;
        for (const QVariant &kind : kinds)
            pages.append(kind.toMap().value("page").toString());
        // The counts account for the whole catalogue: 7 board pages, 4 logic pages and the 4 games
        // with a page of their own at indexes 7 to 10 make 15.
        QCOMPARE(pages.count("board"), 7);
        QCOMPARE(pages.count("logic"), 4);
        QCOMPARE(pages.mid(7, 4), QStringList({"letterRain", "sudoku", "sokoban", "huarong"}));
        QCOMPARE(MiniGameCatalog().page("nosuchgame"), QString());
    }

    void ticketTextAndEmphasis_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("emphasis");
        QTest::addColumn<QString>("after");
        // The amounts are wrapped in qint64 because Qt Test checks the type of each value against
        // its column, and a plain int would not match.
        QTest::newRow("offer, full prize") << qint64(3) << "" << false << "首次通关可得 " << "3 张心愿券" << "";
        // One reason gives two endings: with 2 tickets left the text speaks of the remaining
        // allowance, while with 0 tickets, as in the next row, it repeats the reason itself.
        QTest::newRow("offer cut by the daily limit")
            << qint64(2) << "已达小游戏每日上限" << false << "首次通关可得 " << "2 张心愿券" << " · 今日剩余额度";
        QTest::newRow("offer, limit reached") << qint64(0) << "已达小游戏每日上限" << false << "首次通关可得 "
                                               << "0 张心愿券" << " · 已达小游戏每日上限";
        QTest::newRow("settled, switched off") << qint64(0) << "家长已关闭此游戏奖励" << true << "本局获得 "
                                                << "0 张心愿券" << " · 家长已关闭此游戏奖励";
        QTest::newRow("settled, full prize") << qint64(5) << "" << true << "本局获得 " << "5 张心愿券" << "";
    }

    void ticketTextAndEmphasis()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, reason);
        QFETCH(bool, settled);
        // The last argument opens the text of an unsettled offer; a settled result has its own
        // opening and does not show it.
        const QVariantMap parts = GameTicketText::parts({amount, reason}, settled, QStringLiteral("首次通关"));
        QTEST(parts.value("before").toString(), "before");
        QTEST(parts.value("emphasis").toString(), "emphasis");
        QTEST(parts.value("after").toString(), "after");
    }
};

} // namespace

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
KIVORA_REGISTER_TEST(GameTabsTest)
#include "GameTabsTest.moc"
