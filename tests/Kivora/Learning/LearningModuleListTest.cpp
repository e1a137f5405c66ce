#include "Kivora/Learning/LearningModuleList.h"
#include "KivoraCore/Typing/Lesson.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/Learning/LearningTestMetatypes.h"
#include "tests/Kivora/Learning/RewardWindowFixture.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

using Group = LearningModuleList::Group;

LearningModule moduleOf(Group group, Trainer::Page page, const LearningModule::Inputs &inputs)
{
    for (const LearningModule &module : LearningModuleList::modules(group, inputs)) {
        if (module.id == page)
            return module;
    }
    return {};
}

QString lessonName(int position)
{
    return Lesson::all().at(position).name;
}

} // namespace

class LearningModuleListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppPaths::configure(true); }

    void groupsHoldTheirModulesInOrder()
    {
        const LearningModule::Inputs inputs;
        QList<QString> titles;
        for (const Group group : {Group::Study, Group::Play, Group::Family}) {
            for (const LearningModule &module : LearningModuleList::modules(group, inputs))
                titles.append(module.title);
        }
        QCOMPARE(titles, (QList<QString>{"键盘指法", "打字练习", "背单词", "AI 对话", "我的奖励", "视频库", "小游戏",
                                         "文件库", "地图", "连接家人"}));
    }

    void typingStatusNamesTheOpenLesson_data()
    {
        QTest::addColumn<int>("unlocked");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("badge");
        QTest::newRow("first lesson") << 1 << "L1 · " + lessonName(0) << "L1";
        QTest::newRow("beyond the table") << 9 << "L9 · " + lessonName(int(Lesson::all().size()) - 1) << "L9";
        QTest::newRow("zero") << 0 << "L0 · " + lessonName(0) << "L0";
    }
    void typingStatusNamesTheOpenLesson()
    {
        QFETCH(int, unlocked);
        QFETCH(QString, status);
        QFETCH(QString, badge);
        LearningModule::Inputs inputs;
        inputs.progress.unlocked = unlocked;
        const LearningModule typing = moduleOf(Group::Study, Trainer::Page::typing, inputs);
        QCOMPARE(typing.status, status);
        QCOMPARE(typing.badge, std::optional(badge));
        QVERIFY(!typing.locked);
        QCOMPARE(LearningModuleList::actionText(typing), QString());
    }

    void readingCardOpensWithEitherSwitch_data()
    {
        QTest::addColumn<std::optional<LearningSettings>>("learning");
        QTest::addColumn<int>("unlocked");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("action");
        QTest::newRow("both closed") << std::optional<LearningSettings>() << 1 << "通关 L4 解锁" << true
                                     << "查看解锁条件";
        QTest::newRow("follow-typing open") << std::optional(LearningSettings::make(3, std::nullopt)) << 1
                                            << "中文跟打" << false << "开始练习";
        QTest::newRow("reading open, no input method") << std::optional(LearningSettings::make(1, false)) << 5
                                                       << "中英文跟打" << false << "开始练习";
        QTest::newRow("reading open, input method too") << std::optional(LearningSettings::make(4, true)) << 5
                                                        << "中英文跟打" << false << "开始练习";
    }
    void readingCardOpensWithEitherSwitch()
    {
        QFETCH(std::optional<LearningSettings>, learning);
        QFETCH(int, unlocked);
        QFETCH(QString, status);
        QFETCH(bool, locked);
        QFETCH(QString, action);
        LearningModule::Inputs inputs;
        inputs.learning = learning;
        inputs.progress.unlocked = unlocked;
        const LearningModule reading = moduleOf(Group::Study, Trainer::Page::reading, inputs);
        QCOMPARE(reading.status, status);
        QCOMPARE(reading.locked, locked);
        QCOMPARE(LearningModuleList::actionText(reading), action);
    }

    void liveStatusLines_data()
    {
        QTest::addColumn<Group>("group");
        QTest::addColumn<Trainer::Page>("page");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("badge");
        QTest::newRow("vocabulary without settings") << Group::Study << Trainer::Page::vocabulary << false
                                                     << qint64(0) << "1 年级" << std::optional<QString>("1 年级");
        QTest::newRow("rewards at 0") << Group::Play << Trainer::Page::rewards << false << qint64(0) << "0 张心愿券"
                                      << std::optional<QString>("0 张");
        QTest::newRow("videos without a library") << Group::Play << Trainer::Page::videos << false << qint64(0)
                                                  << "0 部视频 · 1 个网站" << std::optional<QString>();
        QTest::newRow("family linked") << Group::Family << Trainer::Page::connectFamily << true << qint64(0)
                                       << "已连接家庭" << std::optional<QString>();
        QTest::newRow("unlinked with messages") << Group::Family << Trainer::Page::connectFamily << false
                                                << qint64(4) << "可选" << std::optional<QString>();
        QTest::newRow("one unread") << Group::Family << Trainer::Page::connectFamily << true << qint64(1)
                                    << "1 条未读" << std::optional<QString>("1");
    }
    void liveStatusLines()
    {
        QFETCH(Group, group);
        QFETCH(Trainer::Page, page);
        QFETCH(bool, linked);
        QFETCH(qint64, unread);
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, badge);
        LearningModule::Inputs inputs;
        inputs.linkedToFamily = linked;
        inputs.unreadMessages = unread;
        inputs.allowedSites = 1;
        const LearningModule module = moduleOf(group, page, inputs);
        QCOMPARE(module.status, status);
        QCOMPARE(module.badge, badge);
    }

    // The list over a real window follows the wallet: a parent's reward changes the
    // rewards card's status at once.
    void listFollowsTheWallet()
    {
        RewardWindowFixture window;
        LearningModuleList list(window.session(), nullptr);
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.setGroup(Group::Play);
        list.setViewState(&window.state);
        QCOMPARE(list.rowCount(), 3);
        const QModelIndex rewards = list.index(0);
        QCOMPARE(list.data(rewards, LearningModuleList::StatusRole).toString(), QStringLiteral("0 张心愿券"));
        window.adjust(7, QStringLiteral("按时完成作业"));
        QCOMPARE(list.data(list.index(0), LearningModuleList::StatusRole).toString(), QStringLiteral("7 张心愿券"));
        QCOMPARE(list.data(list.index(0), LearningModuleList::PageRole).toInt(), int(Trainer::Page::rewards));
        QCOMPARE(list.data(list.index(0), LearningModuleList::ColorRole).toString(), QStringLiteral("brandGold"));
    }
};

KIVORA_REGISTER_TEST(LearningModuleListTest)

#include "LearningModuleListTest.moc"
