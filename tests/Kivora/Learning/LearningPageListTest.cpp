/*
 * Checks the list model of the side column in two ways. With a window fixture it reads the list
 * that the view state itself keeps, to pin the order, group headers, locks and the badge fed by
 * the wallet. With a bare list it calls `setRows` twice and counts signals, to pin when the model
 * resets, when it changes rows in place and when it reports a new count. The difference matters to
 * views, which rebuild their delegates on a reset but keep them on `dataChanged`.
 */
#include "Kivora/Learning/LearningPageList.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/Learning/RewardWindowFixture.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

// Gives one role's value for each row, top to bottom, so a whole column can be compared at once
// and a position in the result is the row number.
QStringList pageListColumn(const LearningPageList &list, int role)
{
    QStringList values;
    for (int row = 0; row < list.rowCount(); ++row)
        values.append(list.data(list.index(row), role).toString());
    return values;
}

// Fills in the page and the badge alone, so two rows made here for the same page differ only if
// their badges do.
LearningPageList::Row pageRowFor(Trainer::Page page, const QString &badge = {})
{
    LearningPageList::Row row;
    row.page = page;
    row.badge = badge;
    return row;
}

} // namespace

Q_DECLARE_METATYPE(QList<kivora::LearningPageList::Row>)

class LearningPageListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppPaths::configure(true); }

    // The side column's rows of a real window: the hall, each group's modules under its
    // header, the dictionary after the vocabulary module.
    void rowsFollowTheWindowsModulesInTheSideColumnsOrder()
    {
        RewardWindowFixture window;
        // The list belongs to the window's state, so this reference is good only while `window`
        // lives.
        LearningPageList &list = *window.state.sidebarPages();
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(pageListColumn(list, LearningPageList::TitleRole),
                 (QStringList{"学习大厅", "键盘指法", "打字练习", "背单词", "字典", "AI 对话", "我的奖励", "视频库", "小游戏",
                              "文件库", "地图", "连接家人"}));
        // A header sits on the first row of its group and the rest of the group has an empty one.
        // The hall, in row 0, belongs to no group.
        QCOMPARE(pageListColumn(list, LearningPageList::GroupTitleRole),
                 (QStringList{"", "天天学习", "", "", "", "", "奖励与乐园", "", "", "家庭与工具", "", ""}));
        QCOMPARE(pageListColumn(list, LearningPageList::PageNameRole).mid(0, 2), (QStringList{"today", "typing"}));
        // Row 4 is the dictionary, right after the vocabulary module in row 3; its name and its
        // page value must agree.
        QCOMPARE(pageListColumn(list, LearningPageList::PageNameRole).at(4), QStringLiteral("dictionary"));
        QCOMPARE(list.data(list.index(4), LearningPageList::PageRole).toInt(), int(Trainer::Page::dictionary));
        // Row 2 is "打字练习", which is closed for a new child.
        QCOMPARE(list.data(list.index(2), LearningPageList::LockedRole).toBool(), true);
    }

    // A parent's reward changes the rewards row's badge in place: no reset, one row told.
    void aBadgeChangesItsRowInPlace()
    {
        RewardWindowFixture window;
        LearningPageList &list = *window.state.sidebarPages();
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Found by title before the reward, which gives row 6 in the order tested above. The
        // number stays usable afterwards because the list must not reset.
        const int rewards = int(pageListColumn(list, LearningPageList::TitleRole).indexOf(QStringLiteral("我的奖励")));
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        window.adjust(7, QStringLiteral("按时完成作业"));
        QCOMPARE(list.data(list.index(rewards), LearningPageList::BadgeRole).toString(), QStringLiteral("7 张"));
        QCOMPARE(reset.size(), 0);
        // Exactly one signal, covering one row: a change of balance may not announce the other
        // eleven rows as changed.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.constFirst().at(0).toModelIndex().row(), rewards);
        QCOMPARE(changed.constFirst().at(1).toModelIndex().row(), rewards);
    }

    // Other pages, or the same ones in another order, make the rows anew; equal rows tell
    // nothing.
    void otherPagesResetTheList_data()
    {
        QTest::addColumn<QList<LearningPageList::Row>>("next");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("counts");
        // The same three pages that the test sets first, so each case below is a step away from a
        // known list.
        const QList<LearningPageList::Row> first{pageRowFor(Trainer::Page::today), pageRowFor(Trainer::Page::typing),
                                                 pageRowFor(Trainer::Page::rewards)};
        QTest::newRow("the same rows") << first << 0 << 0 << 0;
        // Same pages in the same order with a new badge in row 1: one `dataChanged`, no reset.
        QTest::newRow("a badge in the middle")
            << QList<LearningPageList::Row>{first.at(0), pageRowFor(Trainer::Page::typing, "1"), first.at(2)} << 0 << 1 << 0;
        // Three rows become four, so the reset comes with a `countChanged`.
        QTest::newRow("a page more")
            << (first + QList<LearningPageList::Row>{pageRowFor(Trainer::Page::files)}) << 1 << 0 << 1;
        // The last two pages swap places. The list resets, but it still has three rows, so the
        // count is not reported.
        QTest::newRow("another order")
            << QList<LearningPageList::Row>{first.at(0), first.at(2), first.at(1)} << 1 << 0 << 0;
    }
    void otherPagesResetTheList()
    {
        QFETCH(QList<LearningPageList::Row>, next);
        QFETCH(int, resets);
        QFETCH(int, changes);
        QFETCH(int, counts);
        LearningPageList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first filling happens before the spies exist, so the totals below belong to the
        // second `setRows` alone.
        list.setRows({pageRowFor(Trainer::Page::today), pageRowFor(Trainer::Page::typing), pageRowFor(Trainer::Page::rewards)});
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        QSignalSpy counted(&list, &LearningPageList::countChanged);
        list.setRows(next);
        // Whichever way the change is announced, the stored rows must end up equal to the ones
        // passed in.
        QCOMPARE(list.rows(), next);
        QCOMPARE(reset.size(), resets);
        QCOMPARE(changed.size(), changes);
        QCOMPARE(counted.size(), counts);
    }
};

KIVORA_REGISTER_TEST(LearningPageListTest)

#include "LearningPageListTest.moc"
