// The logic page's model over a real training database: opening the remembered level,
// moves through the store, the one wallet refresh of a first win, the prize block, the
// next step, restarts with and without confirmation, the pickers, the offer's re-reads and
// an inactive page that does nothing.
#include "Kivora/LogicGames/LogicGamePageModel.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/Kivora/LogicGames/LogicBoardsTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;

/// A family sync pass runs and ends on `link`.
void syncPass(FamilyLink &link)
{
    link.setRefreshing(true);
    link.setRefreshing(false);
}

/// A child's training database behind the learning window's model, and logic pages on it.
class LogicPageFixture {
public:
    LogicPageFixture()
        : m_shared(&m_ledger.store(), [](TrainingStore *) {}),
          trainer([this] { return m_shared; }, [] { return true; })
    {
        trainer.openStore();
    }

    /// A page of `kind` on the store, active or not.
    std::unique_ptr<LogicGamePageModel> page(LogicGameKind kind, bool active = true)
    {
        auto page = std::make_unique<LogicGamePageModel>(nullptr, familyLink);
        page->setKind(int(kind.value()));
        page->setStore(&trainer);
        page->setActive(active);
        return page;
    }

    LedgerStore &ledger() { return m_ledger; }
    /// The family link the fixture's pages follow.
    FamilyLink familyLink;

private:
    LedgerStore m_ledger;
    std::shared_ptr<TrainingStore> m_shared;

public:
    Trainer trainer;
};

/// The move that weaves the whole picture of the page's nonogram level.
LogicMoveValue weavePicture(const LogicGamePageModel &page)
{
    const NonogramLayout *layout = page.round().nonogramLayout();
    QList<int> cells;
    for (int cell = 0; cell < layout->pattern.size(); ++cell) {
        if (layout->pattern.at(cell))
            cells.append(cell);
    }
    return LogicMoveValue(LogicMove::weave(cells, NonogramMark::ink));
}

} // namespace

class LogicGamePageModelTest : public QObject {
    Q_OBJECT

private slots:
    void activePageOpensLevelOneOfLowTheFirstTime()
    {
        LogicPageFixture fixture;
        auto page = fixture.page(LogicGameKind::nonogram);
        QVERIFY(page->hasRound());
        QCOMPARE(page->round().difficulty(), int(D::low));
        QCOMPARE(page->round().level(), 1);
        QCOMPARE(page->title(), QStringLiteral("数织绘卷"));
        QCOMPARE(page->levelTitles().size(), 6);
        QCOMPARE(page->levelTitles().at(2), QStringLiteral("第 3 关"));
        QVERIFY(page->quote().has_value());
        QVERIFY(page->ticketText().startsWith(QStringLiteral("首次通关可得 ")));
        QCOMPARE(page->restartText(), QStringLiteral("重新开始"));
        QVERIFY(page->problemText().isEmpty());
        // A page made later resumes the level opened last.
        page->chooseLevel(4);
        QCOMPARE(fixture.page(LogicGameKind::nonogram)->round().level(), 4);
    }

    void inactivePageNeitherLoadsNorPlays()
    {
        LogicPageFixture fixture;
        auto page = fixture.page(LogicGameKind::mirrors, false);
        QVERIFY(!page->hasRound());
        page->play(LogicMoveValue(LogicMove::light()));
        page->refreshQuote();
        syncPass(fixture.familyLink);
        QVERIFY(!page->hasRound());
        QVERIFY(!page->quote());
        // Becoming active opens the level; going inactive again ignores moves.
        page->setActive(true);
        QVERIFY(page->hasRound());
        page->setActive(false);
        page->play(LogicMoveValue(LogicMove::light()));
        QCOMPARE(page->round().revision(), 0);
    }

    void levelOutsideTheTableShowsTheStoresSentence()
    {
        LogicPageFixture fixture;
        auto page = fixture.page(LogicGameKind::seating);
        const QString roundID = page->round().idText();
        page->chooseLevel(99);
        QCOMPARE(page->problemText(), QStringLiteral("关卡编号无效。"));
        QCOMPARE(page->round().idText(), roundID);
        // The next successful move clears it.
        page->play(LogicMoveValue(LogicMove::seat(0, 0)));
        QVERIFY(page->problemText().isEmpty());
        QCOMPARE(page->round().revision(), 1);
    }

    void firstWinRefreshesTheWalletOnceAndOffersTheNextLevel()
    {
        LogicPageFixture fixture;
        auto page = fixture.page(LogicGameKind::nonogram);
        QSignalSpy wallet(page.get(), &LogicGamePageModel::refreshWallet);
        page->play(weavePicture(*page));
        QVERIFY(page->won());
        QCOMPARE(wallet.size(), 1);
        QVERIFY(page->ticketText().startsWith(QStringLiteral("本局获得 ")));
        QCOMPARE(page->nextStepText(), QStringLiteral("下一关"));
        // Later moves of the won level change nothing and pay nothing.
        page->play(LogicMoveValue(LogicMove::weave({0}, NonogramMark::cross)));
        QCOMPARE(wallet.size(), 1);
        page->nextStep();
        QCOMPARE(page->round().level(), 2);
        QVERIFY(!page->won());
    }

    void lastLevelChallengesTheNextDifficulty_data()
    {
        QTest::addColumn<D>("difficulty");
        QTest::addColumn<QString>("text");
        QTest::newRow("low") << D::low << "挑战中难度";
        QTest::newRow("medium") << D::medium << "挑战高难度";
        QTest::newRow("high") << D::high << "";
    }
    void lastLevelChallengesTheNextDifficulty()
    {
        QFETCH(D, difficulty);
        QFETCH(QString, text);
        LogicPageFixture fixture;
        auto page = fixture.page(LogicGameKind::nonogram);
        page->load(int(difficulty), LogicGameKind(LogicGameKind::nonogram).levelCount(difficulty));
        page->play(weavePicture(*page));
        QCOMPARE(page->nextStepText(), text);
        page->nextStep();
        if (difficulty == D::high) {
            QCOMPARE(page->round().difficulty(), int(D::high));
        } else {
            QCOMPARE(page->round().difficulty(), int(difficulty) + 1);
            QCOMPARE(page->round().level(), 1);
        }
    }

    void wonLevelOpenedAgainShowsItsPrizeAndReadsNoOffer()
    {
        LogicPageFixture fixture;
        auto page = fixture.page(LogicGameKind::nonogram);
        page->play(weavePicture(*page));
        const QString settled = page->ticketText();
        auto again = fixture.page(LogicGameKind::nonogram);
        QVERIFY(again->won());
        QVERIFY(!again->quote());
        QCOMPARE(again->ticketText(), settled);
    }

    void restartAsksFirstUnlessWon()
    {
        LogicPageFixture fixture;
        auto page = fixture.page(LogicGameKind::nonogram);
        page->play(LogicMoveValue(LogicMove::weave({0}, NonogramMark::ink)));
        const QString firstID = page->round().idText();
        page->requestRestart();
        QVERIFY(page->confirmRestart());
        QCOMPARE(page->round().idText(), firstID);
        page->confirmedRestart();
        QVERIFY(!page->confirmRestart());
        QVERIFY(page->round().idText() != firstID);
        QVERIFY(page->ticketText().startsWith(QStringLiteral("首次通关")));
        // A won level restarts at once: the ticket label turns back into the offer.
        page->play(weavePicture(*page));
        const QString wonID = page->round().idText();
        page->requestRestart();
        QVERIFY(!page->confirmRestart());
        QVERIFY(page->round().idText() != wonID);
        QVERIFY(!page->won());
        QVERIFY(page->ticketText().startsWith(QStringLiteral("首次通关可得 0 张心愿券")));
    }

    void codeBreakerHasOneLevelAndRestartsALostCodeAtOnce()
    {
        LogicPageFixture fixture;
        auto page = fixture.page(LogicGameKind::codeBreaker);
        QVERIFY(page->levelTitles().isEmpty());
        QCOMPARE(page->restartText(), QStringLiteral("换一个密码"));
        QCOMPARE(page->restartQuestion(), QStringLiteral("放弃本局，换一个新密码？"));
        const LogicRoundValue fresh = page->round();
        const FruitCode *code = fresh.puzzle<FruitCode>();
        const QList<int> answer = code->answer;
        // Guess a wrong code until the attempts run out.
        QList<int> wrong = answer;
        std::rotate(wrong.begin(), wrong.begin() + 1, wrong.end());
        for (int attempt = 0; attempt < code->limit; ++attempt) {
            for (int slot = 0; slot < wrong.size(); ++slot)
                page->play(LogicMoveValue(LogicMove::fruit(wrong.at(slot), slot)));
            page->play(LogicMoveValue(LogicMove::guess()));
        }
        QVERIFY(page->round().puzzle<FruitCode>()->isLost());
        QVERIFY(page->ticketText().isEmpty());
        const QString lostID = page->round().idText();
        page->requestRestart();
        QVERIFY(!page->confirmRestart());
        QVERIFY(page->round().idText() != lostID);
        QVERIFY(page->ticketText().startsWith(QStringLiteral("解出可得 ")));
    }

    void choosingTheShownDifficultyDoesNothing()
    {
        LogicPageFixture fixture;
        auto page = fixture.page(LogicGameKind::mirrors);
        page->chooseLevel(3);
        QSignalSpy rounds(page.get(), &LogicGamePageModel::roundChanged);
        page->chooseDifficulty(int(D::low));
        QCOMPARE(rounds.size(), 0);
        QCOMPARE(page->round().level(), 3);
        page->chooseDifficulty(int(D::medium));
        QCOMPARE(page->round().difficulty(), int(D::medium));
        QCOMPARE(page->round().level(), 1);
        QCOMPARE(page->levelTitles().size(), 10);
    }

    void offerIsReadAgainAfterASyncPassAndOnTheClock()
    {
        LogicPageFixture fixture;
        auto watching = fixture.page(LogicGameKind::nonogram);
        auto ticking = fixture.page(LogicGameKind::nonogram);
        ticking->setQuoteRefreshInterval(20);
        // Reopening the active page restarts its clock with the short interval.
        ticking->setActive(false);
        ticking->setActive(true);
        const QString offer = watching->ticketText();
        // The level is won on a third page: the first two still show the old offer.
        auto winner = fixture.page(LogicGameKind::nonogram);
        winner->play(weavePicture(*winner));
        QCOMPARE(watching->ticketText(), offer);
        syncPass(fixture.familyLink);
        QVERIFY(watching->ticketText().endsWith(QStringLiteral("本关已通关")));
        QTRY_VERIFY(ticking->ticketText().endsWith(QStringLiteral("本关已通关")));
    }
};

KIVORA_REGISTER_TEST(LogicGamePageModelTest)

#include "LogicGamePageModelTest.moc"
