/*
 * Checks the list model behind the learning hall against real window fixtures. A list gets its
 * rows once it has a view state, and the group picks which part of the window's modules it shows.
 * The tests read rows back through the model's roles, compare them with literal tables and with
 * the window's own modules, and watch the model's signals while the wallet changes. A
 * `QAbstractItemModelTester` is attached to each list before it is filled, so a breach of the
 * model protocol fails the test as well.
 */
#include "Kivora/Learning/LearningModuleList.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/Learning/LearningTestMetatypes.h"
#include "tests/Kivora/Learning/RewardWindowFixture.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

using Group = LearningModuleList::Group;

/// One row of the hall as the test reads it back: title, lock and call to action.
struct ModuleHallRow {
    QString title;
    bool locked = false;
    QString action;
    // Lets `QCOMPARE` compare whole lists of rows; a field added to the struct joins the
    // comparison by itself.
    bool operator==(const ModuleHallRow &) const = default;
};

// Reads only through `data` and the roles, as a view would, so the comparison covers the role
// mapping too.
QList<ModuleHallRow> moduleHallRows(const LearningModuleList &list)
{
    QList<ModuleHallRow> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex index = list.index(row);
        rows.append({list.data(index, LearningModuleList::TitleRole).toString(),
                     list.data(index, LearningModuleList::LockedRole).toBool(),
                     list.data(index, LearningModuleList::ActionTextRole).toString()});
    }
    return rows;
}

// QTest finds this overload by argument-dependent lookup when it prints the row at which two lists
// differ, and frees the returned text itself. The locked typing row prints as "打字练习 (locked)
// 查看解锁条件".
char *toString(const ModuleHallRow &row)
{
    return QTest::toString(row.title + (row.locked ? QStringLiteral(" (locked) ") : QStringLiteral(" ")) + row.action);
}

// Sets just the two fields that the action tests vary; the others keep their defaults.
Module moduleForAction(Trainer::Page page, bool locked)
{
    Module module;
    module.id = page;
    module.locked = locked;
    return module;
}

} // namespace

// Stands outside the anonymous namespace because the macro specialises a Qt template, which has to
// happen at global scope.
Q_DECLARE_METATYPE(QList<ModuleHallRow>)

class LearningModuleListTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the test functions, so the paths are set before the first fixture is built.
    void initTestCase() { AppPaths::configure(true); }

    // The hall shows the window's module table with the window's one lock rule: a module
    // whose content is closed, or whose page this program has no view for, is locked, as
    // in the side column; a fresh child has reading closed.
    void hallRowsFollowTheWindowsModuleTable_data()
    {
        QTest::addColumn<Group>("group");
        QTest::addColumn<QList<ModuleHallRow>>("rows");
        // An empty third value means the row offers no action text. The locked row has its own
        // text, which leads to the unlock conditions.
        QTest::newRow("study") << Group::Study
                               << QList<ModuleHallRow>{{"键盘指法", false, ""},
                                                 {"打字练习", true, "查看解锁条件"},
                                                 {"背单词", false, "去背单词"},
                                                 {"AI 对话", false, "开始对话"}};
        QTest::newRow("play") << Group::Play
                              << QList<ModuleHallRow>{{"我的奖励", false, ""}, {"视频库", false, ""}, {"小游戏", false, ""}};
        QTest::newRow("family") << Group::Family
                                << QList<ModuleHallRow>{{"文件库", false, ""}, {"地图", false, ""}, {"连接家人", false, ""}};
    }
    void hallRowsFollowTheWindowsModuleTable()
    {
        QFETCH(Group, group);
        QFETCH(QList<ModuleHallRow>, rows);
        // Declared before the list, so the list, which is given a pointer to this window's state,
        // is destroyed first.
        RewardWindowFixture window;
        LearningModuleList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The group is chosen while no window is set; the rows must still be those of this group
        // once the view state arrives.
        list.setGroup(group);
        list.setViewState(&window.state);
        QCOMPARE(moduleHallRows(list), rows);
        // Row for row the same modules the side column lists.
        const QList<Module> table = window.state.modules(LearningModuleList::moduleGroup(group));
        // A failed `QCOMPARE` leaves the function, so the loop below never asks `table.at(row)`
        // for a row past its end.
        QCOMPARE(list.rowCount(), int(table.size()));
        for (int row = 0; row < list.rowCount(); ++row) {
            QCOMPARE(list.data(list.index(row), LearningModuleList::PageRole).toInt(), int(table.at(row).id));
            QCOMPARE(list.data(list.index(row), LearningModuleList::LockedRole).toBool(), table.at(row).locked);
        }
    }

    void actionTexts_data()
    {
        QTest::addColumn<Trainer::Page>("page");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("action");
        QTest::newRow("typing has buttons instead") << Trainer::Page::typing << false << "";
        QTest::newRow("reading closed") << Trainer::Page::reading << true << "查看解锁条件";
        QTest::newRow("reading open") << Trainer::Page::reading << false << "开始练习";
        // The vocabulary module keeps its own action although it is locked, whereas for reading
        // the lock decides the text: closed gives "查看解锁条件", open gives "开始练习".
        QTest::newRow("vocabulary, locked or not") << Trainer::Page::vocabulary << true << "去背单词";
        QTest::newRow("assistant") << Trainer::Page::assistant << false << "开始对话";
        QTest::newRow("play card") << Trainer::Page::rewards << false << "";
    }
    void actionTexts()
    {
        QFETCH(Trainer::Page, page);
        QFETCH(bool, locked);
        QFETCH(QString, action);
        QCOMPARE(LearningModuleList::actionText(moduleForAction(page, locked)), action);
    }

    // Without a window the hall is empty; it fills when the window is set.
    void emptyWithoutAWindow()
    {
        LearningModuleList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(list.rowCount(), 0);
        RewardWindowFixture window;
        // Made just before the window is set, so it counts the signals of that one step.
        QSignalSpy counted(&list, &LearningModuleList::countChanged);
        list.setViewState(&window.state);
        // No group was set here. Of the groups in the table above only study has four rows, the
        // others three, so this also pins the group a new list starts with.
        QCOMPARE(list.count(), 4);
        // Going from 0 to 4 rows must be told once, not once per row.
        QCOMPARE(counted.size(), 1);
    }

    // The list over a real window follows the wallet: a parent's reward changes the
    // rewards card's status at once.
    void listFollowsTheWallet()
    {
        RewardWindowFixture window;
        LearningModuleList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.setGroup(Group::Play);
        list.setViewState(&window.state);
        QCOMPARE(list.rowCount(), 3);
        // The rewards card is the first row of the play group, and the checks below rely on that
        // position.
        const QModelIndex rewards = list.index(0);
        QCOMPARE(list.data(rewards, LearningModuleList::StatusRole).toString(), QStringLiteral("0 张心愿券"));
        QCOMPARE(list.data(rewards, LearningModuleList::BadgeRole).toString(), QStringLiteral("0 张"));
        // Both spies start after the list is filled, so the reset or changes of the filling are
        // not counted.
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        window.adjust(7, QStringLiteral("按时完成作业"));
        QCOMPARE(list.data(list.index(0), LearningModuleList::StatusRole).toString(), QStringLiteral("7 张心愿券"));
        // The row changes in place; the cards showing the list stay.
        QCOMPARE(reset.size(), 0);
        // More than one `dataChanged` is allowed here; the last one must span row 0 alone, as its
        // top-left and bottom-right indexes both show.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.constLast().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.constLast().at(1).toModelIndex().row(), 0);
        // The updated row must still be the rewards card with its colour, not just carry the new
        // status.
        QCOMPARE(list.data(list.index(0), LearningModuleList::PageRole).toInt(), int(Trainer::Page::rewards));
        QCOMPARE(list.data(list.index(0), LearningModuleList::ColorRole).toString(), QStringLiteral("brandGold"));
    }
};

KIVORA_REGISTER_TEST(LearningModuleListTest)

#include "LearningModuleListTest.moc"
