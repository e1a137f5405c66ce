// The status panel: clue numbers before a check and verdicts after it, when the check and
// light buttons may be pressed, the star count and the fruit code's texts.
#include "Kivora/LogicGames/LogicStatusPanelModel.h"
#include "tests/Kivora/LogicGames/LogicBoardsTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;

QList<bool> verdicts(const LogicStatusPanelModel &panel, const QString &key)
{
    QList<bool> values;
    for (const QVariant &row : panel.clueRows())
        values.append(row.toMap().value(key).toBool());
    return values;
}

} // namespace

class LogicStatusPanelTest : public QObject {
    Q_OBJECT

private slots:
    void seatCluesShowNumbersUntilChecked()
    {
        // Low level 1 (rabbit 0, bear 1, fox 2 on 3 seats): the rabbit is not beside the bear,
        // and sits right left of the fox.
        LogicStatusPanelModel panel;
        const QList<LogicMove> seated{LogicMove::seat(0, 0), LogicMove::seat(1, 1), LogicMove::seat(2, 2)};
        panel.setRound(logicRound(LogicGameKind::seating, D::low, 1, {LogicMove::seat(0, 0)}));
        QCOMPARE(panel.clueRows().size(), 2);
        QCOMPARE(panel.clueRows().at(1).toMap().value("number").toString(), QStringLiteral("2."));
        QCOMPARE(verdicts(panel, "checked"), (QList<bool>{false, false}));
        QVERIFY(!panel.canCheckSeats());
        panel.setRound(logicRound(LogicGameKind::seating, D::low, 1, seated));
        QVERIFY(panel.canCheckSeats());
        panel.setRound(logicRound(LogicGameKind::seating, D::low, 1, seated + QList<LogicMove>{LogicMove::checkSeats()}));
        QVERIFY(!panel.canCheckSeats());
        QCOMPARE(verdicts(panel, "checked"), (QList<bool>{true, true}));
        // Rabbit beside bear breaks the first clue; rabbit is not right left of the fox.
        QCOMPARE(verdicts(panel, "holds"), (QList<bool>{false, false}));
        // A seat change clears the check: the numbers come back.
        panel.setRound(logicRound(LogicGameKind::seating, D::low, 1,
                                  seated + QList<LogicMove>{LogicMove::checkSeats(), LogicMove::seat(0, 1)}));
        QCOMPARE(verdicts(panel, "checked"), (QList<bool>{false, false}));
    }

    void mirrorTexts()
    {
        LogicStatusPanelModel panel;
        panel.setRound(logicRound(LogicGameKind::mirrors, D::low, 1, {LogicMove::rotate(4)}));
        QVERIFY(!panel.showsSplitterHint());
        QVERIFY(panel.litStarsText().isEmpty());
        panel.setRound(logicRound(LogicGameKind::mirrors, D::low, 1, {LogicMove::rotate(4), LogicMove::light()}));
        QCOMPARE(panel.litStarsText(), QStringLiteral("已点亮 1 / 1 颗星"));
        panel.setRound(logicRound(LogicGameKind::mirrors, D::low, 1, {LogicMove::light()}));
        QCOMPARE(panel.litStarsText(), QStringLiteral("已点亮 0 / 1 颗星"));
        // A level of two or more stars has a splitter and its hint.
        bool found = false;
        for (int level = 1; level <= 30 && !found; ++level) {
            if (MirrorLayout::levels(D::high).at(level - 1).goals.size() >= 2) {
                panel.setRound(logicRound(LogicGameKind::mirrors, D::high, level));
                found = panel.showsSplitterHint();
            }
        }
        QVERIFY(found);
    }

    void codeTexts()
    {
        LogicStatusPanelModel panel;
        LogicRound round(LogicGameKind::codeBreaker, D::high, 1);
        panel.setRound(LogicRoundValue(round));
        QCOMPARE(panel.codeTitle(), QStringLiteral("破解宝箱密码"));
        QCOMPARE(panel.codeRule(), QStringLiteral("密码有 4 位，从 6 种水果中选。同一种水果可以出现多次。"));
        QCOMPARE(panel.attemptsLeftText(), QStringLiteral("还可尝试 8 次"));

        FruitCode code = std::get<FruitCode>(round.state.puzzle);
        code.allowsRepeats = false;
        code.history = {FruitCode::Guess{code.answer, int(code.answer.size()), 0}};
        round.state.puzzle = code;
        panel.setRound(LogicRoundValue(round));
        QCOMPARE(panel.codeTitle(), QStringLiteral("宝箱打开了！"));
        QVERIFY(panel.codeRule().endsWith(QStringLiteral("每种水果最多出现一次。")));
        QVERIFY(panel.attemptsLeftText().isEmpty());

        code.history = QList<FruitCode::Guess>(code.limit, FruitCode::Guess{{0, 0, 0, 0}, 0, 0});
        round.state.puzzle = code;
        panel.setRound(LogicRoundValue(round));
        QCOMPARE(panel.codeTitle(), QStringLiteral("本局结束"));
        QVERIFY(panel.attemptsLeftText().isEmpty());
    }
};

KIVORA_REGISTER_TEST(LogicStatusPanelTest)

#include "LogicStatusPanelTest.moc"
