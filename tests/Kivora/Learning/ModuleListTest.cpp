/*
 * Checks the modules built from a set of inputs: which pages each group holds and in what order,
 * and the title, status, badge and lock state shown for each. A test fills in just the input
 * fields it is about, has the modules built from them and picks one by its page. Fields left alone
 * keep their defaults, and some expected texts rest on those. No state is shared between tests, so
 * their order does not matter.
 */
#include "Kivora/Learning/Module.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Typing/Lesson.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;

namespace {

using Page = Trainer::Page;

/// The module of `page`, from whichever group holds it.
Module moduleOfPage(Page page, const ModuleInputs &inputs)
{
    // Builds the groups one after another from the same inputs, so a test need not know which
    // group a page belongs to. If two groups held the page, the first would win.
    for (const ModuleGroup group : Module::allGroups()) {
        for (const Module &module : Module::modules(group, inputs)) {
            if (module.id == page)
                return module;
        }
    }
    // Aborts the run instead of returning an empty module, whose blank texts could pass for an
    // expected empty badge.
    qFatal("no module for the page");
}

} // namespace

class ModuleListTest : public QObject {
    Q_OBJECT

private slots:
    void groupsHoldTheirModulesInOrder_data()
    {
        QTest::addColumn<ModuleGroup>("group");
        QTest::addColumn<QList<Page>>("pages");
        QTest::addColumn<QString>("header");
        QTest::newRow("study") << ModuleGroup::study
                               << QList<Page>{Page::typing, Page::reading, Page::vocabulary, Page::assistant}
                               << QStringLiteral("天天学习");
        QTest::newRow("play") << ModuleGroup::play << QList<Page>{Page::rewards, Page::videos, Page::games}
                              << QStringLiteral("奖励与乐园");
        QTest::newRow("family") << ModuleGroup::family << QList<Page>{Page::files, Page::map, Page::connectFamily}
                                << QStringLiteral("家庭与工具");
    }

    void groupsHoldTheirModulesInOrder()
    {
        QFETCH(ModuleGroup, group);
        QFETCH(QList<Page>, pages);
        QFETCH(QString, header);
        QList<Page> shown;
        // The ids are gathered in the order they are handed out, so a missing, an extra and a
        // moved page each fail the comparison.
        for (const Module &module : Module::modules(group, ModuleInputs()))
            shown.append(module.id);
        QCOMPARE(shown, pages);
        QCOMPARE(Module::groupTitle(group), header);
    }

    void fixedTextsOfAModule()
    {
        const Module typing = moduleOfPage(Page::typing, ModuleInputs());
        QCOMPARE(typing.title, QStringLiteral("键盘指法"));
        QCOMPARE(typing.icon, QStringLiteral("keyboard"));
        QCOMPARE(typing.colorName, QStringLiteral("brandPrimary"));
        QCOMPARE(typing.summary, QStringLiteral("让十根手指找到自己的位置，一起闯过五级指法课。"));
        const Module games = moduleOfPage(Page::games, ModuleInputs());
        QCOMPARE(games.title, QStringLiteral("小游戏"));
        // The figure is taken from the list of games, so adding a game needs no change here.
        QCOMPARE(games.status, QString::number(MiniGameKind::allCases().size()) + QStringLiteral(" 款益智游戏"));
    }

    // The lesson named is the open one's, held inside the table at both ends.
    void typingShowsTheHighestOpenLesson_data()
    {
        QTest::addColumn<int>("unlocked");
        // The expected index is `unlocked` less one, held between 0 and 4: 3 gives 2, 7 would give
        // 6 and is held at 4, and -2 would give -3 and is held at 0.
        QTest::addColumn<int>("lessonIndex");
        QTest::newRow("first") << 1 << 0;
        QTest::newRow("third") << 3 << 2;
        QTest::newRow("beyond the table") << 7 << 4;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("negative") << -2 << 0;
    }

    void typingShowsTheHighestOpenLesson()
    {
        QFETCH(int, unlocked);
        QFETCH(int, lessonIndex);
        ModuleInputs inputs;
        inputs.unlocked = unlocked;
        const Module typing = moduleOfPage(Page::typing, inputs);
        // Only the lookup of the name is held inside the table; the number is written as given.
        // With 7 the status starts with "L7" but names the lesson at index 4, and with -2 it
        // starts with "L-2" and names the first lesson.
        QCOMPARE(typing.status, u'L' + QString::number(unlocked) + QStringLiteral(" · ")
                                    + Lesson::all().at(lessonIndex).name);
        QCOMPARE(typing.badge, u'L' + QString::number(unlocked));
        // Typing stays open even when `unlocked` is zero or negative.
        QVERIFY(!typing.locked);
    }

    void readingOpensWithEitherUnlock_data()
    {
        QTest::addColumn<bool>("readingUnlock");
        QTest::addColumn<bool>("inputMethodUnlock");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("locked");
        QTest::newRow("both closed") << false << false << QStringLiteral("通关 L4 解锁") << true;
        QTest::newRow("Chinese only") << false << true << QStringLiteral("中文跟打") << false;
        QTest::newRow("reading open") << true << false << QStringLiteral("中英文跟打") << false;
        // The reading unlock decides the text: with both set, the status is the same as with
        // reading alone.
        QTest::newRow("both open") << true << true << QStringLiteral("中英文跟打") << false;
    }

    void readingOpensWithEitherUnlock()
    {
        QFETCH(bool, readingUnlock);
        QFETCH(bool, inputMethodUnlock);
        QFETCH(QString, status);
        QFETCH(bool, locked);
        ModuleInputs inputs;
        inputs.readingUnlock = readingUnlock;
        inputs.inputMethodUnlock = inputMethodUnlock;
        const Module reading = moduleOfPage(Page::reading, inputs);
        QCOMPARE(reading.status, status);
        QCOMPARE(reading.locked, locked);
        // Reading carries no badge in any row, locked or open.
        QCOMPARE(reading.badge, QString());
    }

    void familyRowCountsUnreadMessages_data()
    {
        QTest::addColumn<bool>("hasFamily");
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("badge");
        QTest::newRow("linked, all read") << true << 0 << QStringLiteral("已连接家庭") << QString();
        // Without unread messages the status tells whether a family is linked and the badge is
        // empty. One or more unread messages replace that status with their count, which the badge
        // repeats as a bare number.
        QTest::newRow("unlinked") << false << 0 << QStringLiteral("可选") << QString();
        QTest::newRow("one unread") << true << 1 << QStringLiteral("1 条未读") << QStringLiteral("1");
        QTest::newRow("twelve unread") << true << 12 << QStringLiteral("12 条未读") << QStringLiteral("12");
    }

    void familyRowCountsUnreadMessages()
    {
        QFETCH(bool, hasFamily);
        QFETCH(int, unread);
        QFETCH(QString, status);
        QFETCH(QString, badge);
        ModuleInputs inputs;
        inputs.hasFamily = hasFamily;
        inputs.unreadMessages = unread;
        const Module family = moduleOfPage(Page::connectFamily, inputs);
        QCOMPARE(family.status, status);
        QCOMPARE(family.badge, badge);
    }

    void liveFiguresAreWrittenOut()
    {
        ModuleInputs inputs;
        // Zero is a figure like any other: the texts must say 0 and not fall back to an empty
        // string.
        inputs.balance = 0;
        inputs.grade = 4;
        inputs.allowedSites = 2;
        inputs.playableVideos = 0;
        const Module rewards = moduleOfPage(Page::rewards, inputs);
        QCOMPARE(rewards.status, QStringLiteral("0 张心愿券"));
        QCOMPARE(rewards.badge, QStringLiteral("0 张"));
        const Module vocabulary = moduleOfPage(Page::vocabulary, inputs);
        QCOMPARE(vocabulary.status, QStringLiteral("4 年级"));
        QCOMPARE(vocabulary.badge, QStringLiteral("4 年级"));
        // The text joins two separate inputs, videos first and allowed sites second, so different
        // values are used to catch a swap.
        QCOMPARE(moduleOfPage(Page::videos, inputs).status, QStringLiteral("0 部视频 · 2 个网站"));
        // The module fetched above was built from the old balance, so it has to be looked up
        // again. The large value shows that the digits are written without grouping marks.
        inputs.balance = 12345;
        QCOMPARE(moduleOfPage(Page::rewards, inputs).status, QStringLiteral("12345 张心愿券"));
    }

    // A page the program cannot show yet is locked; a badge still shows beside the lock state.
    void pagesWithoutAViewAreLocked()
    {
        ModuleInputs inputs;
        // With the reading unlock set, the missing view is the one reason left for the reading
        // page to be locked.
        inputs.readingUnlock = true;
        inputs.canShow = [](Page page) { return page == Page::typing; };
        for (const ModuleGroup group : Module::allGroups()) {
            // The loop runs over each group, so a module added later is checked as well.
            for (const Module &module : Module::modules(group, inputs))
                QCOMPARE(module.locked, module.id != Page::typing);
        }
        // The grade is not set in this test, so the text shows that its default is 1.
        QCOMPARE(moduleOfPage(Page::vocabulary, inputs).badge, QStringLiteral("1 年级"));
        // A missing view changes the lock alone; the status still follows the unlock and does not
        // turn into the text of a closed module.
        QCOMPARE(moduleOfPage(Page::reading, inputs).status, QStringLiteral("中英文跟打"));
    }
};

KIVORA_REGISTER_TEST(ModuleListTest)
#include "ModuleListTest.moc"
