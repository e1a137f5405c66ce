// The assistant's conversations and turns as list models, under the model tester: what a
// new list from the store inserts, moves, removes and marks (tables of cases), older turns
// fetched forty at a time, and the chat page over a real store and the loopback AI service
// feeding both models without a reset while a conversation goes on.
#include "Kivora/Assistant/AIChatPage.h"
#include "Kivora/Assistant/AIThreadList.h"
#include "Kivora/Assistant/AITurnList.h"
#include "tests/Kivora/Assistant/AssistantTestBench.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace kivora;
using namespace kivora::test;

namespace {

/// A fixed turn per letter; an upper-case letter is the same turn with its text edited.
ChatTurn letterTurn(QChar letter)
{
    // Static, so a letter keeps its id across calls: the "a" of one list and the "a" or "A" of the
    // next are the same turn to the model. Fresh ids would make each new list look like another
    // conversation.
    static QHash<QChar, QUuid> ids;
    const QChar key = letter.toLower();
    if (!ids.contains(key))
        ids.insert(key, QUuid::createUuid());
    ChatTurn turn;
    turn.id = ids.value(key);
    // The role follows the code of the lower-case letter: "a" is 97, odd, so the user; "b" is 98,
    // so the assistant. "ab" is thus a question with its answer, and editing a letter doesn't
    // change who speaks.
    turn.role = key.unicode() % 2 ? QStringLiteral("user") : QStringLiteral("assistant");
    turn.text = letter.isUpper() ? QStringLiteral("改过的 ") + key : QString(key);
    return turn;
}

// Letters run from oldest to newest, the order in which show() takes turns; the model's rows run
// the other way.
QList<ChatTurn> letterTurns(const QString &letters)
{
    QList<ChatTurn> turns;
    for (const QChar letter : letters)
        turns.append(letterTurn(letter));
    return turns;
}

AIThread letterThread(QChar letter)
{
    // Separate from the ids of the turns, but kept for the same reason: a renamed conversation,
    // "B" after "b", must still be recognised as the same one.
    static QHash<QChar, QUuid> ids;
    const QChar key = letter.toLower();
    if (!ids.contains(key))
        ids.insert(key, QUuid::createUuid());
    return AIThread{ids.value(key), letter.isUpper() ? QStringLiteral("新名字 ") + key : QString(key),
                    QStringLiteral("route")};
}

// Here the first letter is row 0, so unlike the turns the string reads as the list is shown.
QList<AIThread> letterThreads(const QString &letters)
{
    QList<AIThread> threads;
    for (const QChar letter : letters)
        threads.append(letterThread(letter));
    return threads;
}

/// The rows' texts from row 0 down, as letters would spell them.
QStringList shownTexts(const QAbstractItemModel &model, int role)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.data(model.index(row, 0), role).toString());
    return texts;
}

// Takes the top row of each dataChanged signal, in the order they were emitted. A signal spanning
// several rows would count once, so the expected lists assume one signal for each changed row.
QList<int> changedRows(const QSignalSpy &spy)
{
    QList<int> rows;
    for (const QList<QVariant> &signal : spy)
        rows.append(signal.at(0).toModelIndex().row());
    return rows;
}

} // namespace

// Runs the two list models alone on letter strings, then together behind a real page. In the
// tables a string stands for a whole list from the store, and each case shows one list, then
// another, and counts the signals between them.
class AIConversationListsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, also when a check has ended it early. The page in the last test is a
    // local, so it is gone before the bench whose workspace it uses; for the model-only tests the
    // pointer is null and this does nothing.
    void cleanup() { m_bench.reset(); }

    // Turns that continue the shown conversation must arrive as one insertion at row 0, while a
    // list that doesn't continue it must cause a reset. Positions in "changed" are rows after the
    // update, counted from the newest turn.
    void theTurnsOfAConversationGrowAtTheNewestEnd_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserted"); // rows inserted from row 0, -1 for none
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("a question and its answer") << "ab" << "abcd" << 2 << false << QList<int>{};
        // Starting from nothing counts as growth, so even the first turns are inserted without a
        // reset.
        QTest::newRow("the first turns of a new conversation") << "" << "ab" << 2 << false << QList<int>{};
        QTest::newRow("the same turns") << "abc" << "abc" << -1 << false << QList<int>{};
        QTest::newRow("one turn edited") << "abc" << "aBc" << -1 << false << QList<int>{1};
        // "Abcd" is shown as d, c, b, A: d enters at row 0 and pushes the edited turn from row 2
        // to row 3, which is where the change must be reported.
        QTest::newRow("edited while a turn arrives") << "abc" << "Abcd" << 1 << false << QList<int>{3};
        QTest::newRow("another conversation") << "ab" << "ef" << -1 << true << QList<int>{};
        QTest::newRow("a new conversation after one") << "ab" << "" << -1 << true << QList<int>{};
    }

    void theTurnsOfAConversationGrowAtTheNewestEnd()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserted);
        QFETCH(bool, reset);
        QFETCH(QList<int>, changed);
        AITurnList turns;
        QAbstractItemModelTester tester(&turns, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Shown before the spies exist, so they count only what the second list causes. The tester
        // is already attached and watches both.
        turns.show(letterTurns(before));
        QSignalSpy insertions(&turns, &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(&turns, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&turns, &QAbstractItemModel::dataChanged);
        QSignalSpy removals(&turns, &QAbstractItemModel::rowsRemoved);
        QSignalSpy count(&turns, &AITurnList::countChanged);

        turns.show(letterTurns(after));
        QCOMPARE(insertions.size(), inserted > 0 ? 1 : 0);
        if (inserted > 0) {
            // rowsInserted carries parent, first and last, so arguments 1 and 2 are the range: two
            // new turns give 0 to 1.
            QCOMPARE(insertions.first().at(1).toInt(), 0);
            QCOMPARE(insertions.first().at(2).toInt(), inserted - 1);
        }
        QCOMPARE(resets.size(), reset ? 1 : 0);
        QCOMPARE(removals.size(), 0);
        QCOMPARE(changedRows(changes), changed);
        // Follows the length, not the content: going from "ab" to "ef" resets the model but leaves
        // two turns, so countChanged must stay silent.
        QCOMPARE(count.size(), before.size() == after.size() ? 0 : 1);
        // Row 0 is the newest turn.
        QStringList expected;
        for (auto turn = after.crbegin(); turn != after.crend(); ++turn)
            expected.append(letterTurn(*turn).text);
        QCOMPARE(shownTexts(turns, AITurnList::TextRole), expected);
        QCOMPARE(turns.count(), int(after.size()));
    }

    // The text of each turn is its position in the store. With 95 turns row r shows 94 - r, so the
    // pages end at 55, 15 and 0, and the last page holds only 15 rows.
    void olderTurnsComeFortyAtATime()
    {
        QList<ChatTurn> stored;
        for (int index = 0; index < 95; ++index) {
            ChatTurn turn;
            turn.role = index % 2 ? QStringLiteral("assistant") : QStringLiteral("user");
            turn.text = QString::number(index);
            stored.append(turn);
        }
        AITurnList turns;
        turns.show(stored);
        QCOMPARE(turns.rowCount(), 40);
        QCOMPARE(turns.data(turns.index(0), AITurnList::TextRole).toString(), QString("94"));
        QCOMPARE(turns.data(turns.index(39), AITurnList::TextRole).toString(), QString("55"));
        // Turn 94 is even and so the user's; turn 93 in row 1 is the assistant's.
        QVERIFY(turns.data(turns.index(0), AITurnList::FromChildRole).toBool());
        QVERIFY(!turns.data(turns.index(1), AITurnList::FromChildRole).toBool());

        QSignalSpy insertions(&turns, &QAbstractItemModel::rowsInserted);
        QVERIFY(turns.canFetchMore({}));
        turns.fetchMore({});
        // One page has to come as a single insertion below the rows already shown, here rows 40 to
        // 79.
        QCOMPARE(insertions.size(), 1);
        QCOMPARE(insertions.first().at(1).toInt(), 40);
        QCOMPARE(insertions.first().at(2).toInt(), 79);
        QCOMPARE(turns.data(turns.index(79), AITurnList::TextRole).toString(), QString("15"));
        // The tester fetches the rest itself and checks every change from here on.
        QAbstractItemModelTester tester(&turns, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(turns.rowCount(), 95);
        QVERIFY(!turns.canFetchMore({}));
        QCOMPARE(turns.data(turns.index(94), AITurnList::TextRole).toString(), QString("0"));

        // A turn that arrives after the older pages were read keeps them shown.
        ChatTurn answer;
        answer.role = QStringLiteral("assistant");
        answer.text = QStringLiteral("新的回答");
        stored.append(answer);
        turns.show(stored);
        // Appended last in the store's order, the answer becomes row 0. The count must go from 95
        // to 96 and not fall back to a first page of 40.
        QCOMPARE(turns.rowCount(), 96);
        QCOMPARE(turns.data(turns.index(0), AITurnList::TextRole).toString(), answer.text);
    }

    // The numbers count signals, not rows. Identity is by id, so a conversation that changes place
    // must be moved instead of being removed and inserted again, and a rename must be a mere
    // change in place.
    void theConversationsKeepTheStoresOrder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("a new conversation") << "ab" << "cab" << 1 << 0 << 0 << QList<int>{};
        QTest::newRow("the first conversation") << "" << "a" << 1 << 0 << 0 << QList<int>{};
        // Only c travels, from row 2 to row 0; a and b slide down without moves of their own.
        QTest::newRow("a continued conversation rises") << "abc" << "cab" << 0 << 0 << 1 << QList<int>{};
        QTest::newRow("one deleted") << "abc" << "ac" << 0 << 1 << 0 << QList<int>{};
        QTest::newRow("the last one deleted") << "a" << "" << 0 << 1 << 0 << QList<int>{};
        QTest::newRow("one renamed") << "abc" << "aBc" << 0 << 0 << 0 << QList<int>{1};
        // From "abcd", a and d go in two removals because they aren't neighbours, leaving "bc".
        // One move puts c above b and one insertion puts e on top, which gives "ecb".
        QTest::newRow("deleted, begun and continued") << "abcd" << "ecb" << 1 << 2 << 1 << QList<int>{};
        QTest::newRow("nothing changed") << "abc" << "abc" << 0 << 0 << 0 << QList<int>{};
    }

    void theConversationsKeepTheStoresOrder()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);
        QFETCH(QList<int>, changed);
        AIThreadList threads;
        QAbstractItemModelTester tester(&threads, QAbstractItemModelTester::FailureReportingMode::QtTest);
        threads.show(letterThreads(before));
        QSignalSpy insertions(&threads, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&threads, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&threads, &QAbstractItemModel::rowsMoved);
        QSignalSpy resets(&threads, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&threads, &QAbstractItemModel::dataChanged);

        threads.show(letterThreads(after));
        QCOMPARE(insertions.size(), inserted);
        QCOMPARE(removals.size(), removed);
        QCOMPARE(moves.size(), moved);
        // Never a reset, not even when the list empties; this is where the conversations differ
        // from the turns.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changedRows(changes), changed);
        QStringList expected;
        for (const QChar letter : after)
            expected.append(letterThread(letter).title);
        QCOMPARE(shownTexts(threads, AIThreadList::TitleRole), expected);
        QCOMPARE(threads.count(), int(after.size()));
    }

    // Goes through the calls a user's actions would lead to: two questions in one conversation,
    // one in a second, then a return to the first. Each step relies on the rows left by the one
    // before, so their order matters.
    void thePageFeedsBothListsWithoutAReset()
    {
        m_bench = std::make_unique<AssistantTestBench>();
        QVERIFY(m_bench->started);
        m_bench->addStub();
        AIChatPage page(&m_bench->workspace());
        // The profile is set before the conversations are loaded. The testers and spies come after
        // both, so the counts below leave out the initial load.
        page.setProfileIDText(assistantChild.toString());
        page.loadThreads();
        AITurnList &turns = *page.turnList();
        AIThreadList &threads = *page.threadList();
        QAbstractItemModelTester turnTester(&turns, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester threadTester(&threads, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy turnResets(&turns, &QAbstractItemModel::modelReset);
        QSignalSpy turnInsertions(&turns, &QAbstractItemModel::rowsInserted);
        QSignalSpy threadResets(&threads, &QAbstractItemModel::modelReset);
        QSignalSpy threadMoves(&threads, &QAbstractItemModel::rowsMoved);

        // Waits for the whole exchange, since QTRY_VERIFY keeps the event loop running until the
        // page stops sending, and then requires that no problem was reported. The lists can be
        // checked as soon as it returns.
        const auto ask = [&page](const QString &question) {
            page.setText(question);
            page.send();
            QTRY_VERIFY(!page.sending());
            QCOMPARE(page.problem(), QString());
        };
        ask(QStringLiteral("第一个问题"));
        ask(QStringLiteral("第二个问题"));
        QCOMPARE(turnResets.size(), 0);
        // Two insertions for four turns: each question enters the list together with its answer.
        QCOMPARE(turnInsertions.size(), 2);
        // Newest first, so each answer stands above its question; the stub gives the same answer
        // to both.
        QCOMPARE(shownTexts(turns, AITurnList::TextRole),
                 QStringList({"先读题，再想一想。", "第二个问题", "先读题，再想一想。", "第一个问题"}));
        QCOMPARE(threads.count(), 1);

        // A second conversation goes on top; continuing the first moves it back up.
        page.openAt(-1);
        // Opening -1 leaves the current conversation for a new, empty one. The turns are replaced,
        // so this is the one place where a reset is expected.
        QCOMPARE(turnResets.size(), 1);
        QCOMPARE(turns.rowCount(), 0);
        ask(QStringLiteral("新对话的问题"));
        QCOMPARE(shownTexts(threads, AIThreadList::TitleRole).size(), 2);
        // The second conversation now holds row 0, which puts the first at row 1. Its id is kept
        // because the row number won't survive the next question.
        const QString first = threads.data(threads.index(1), AIThreadList::IdRole).toString();
        page.openAt(1);
        QCOMPARE(turns.rowCount(), 4);
        ask(QStringLiteral("接着问"));
        QCOMPARE(threadResets.size(), 0);
        // Only the continued conversation moved; the second one had arrived as an insertion and
        // adds nothing to this count.
        QCOMPARE(threadMoves.size(), 1);
        QCOMPARE(threads.data(threads.index(0), AIThreadList::IdRole).toString(), first);
        // The four turns stored earlier plus the new question and its answer.
        QCOMPARE(turns.rowCount(), 6);
    }

private:
    // A member and not a local of the test, so that it outlives the page and cleanup() can release
    // it.
    std::unique_ptr<AssistantTestBench> m_bench;
};

KIVORA_REGISTER_TEST(AIConversationListsTest)
#include "AIConversationListsTest.moc"
