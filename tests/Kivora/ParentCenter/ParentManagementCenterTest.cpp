/*
 * Checks how the parent centre moves between its sections and between children, driving a
 * ParentManagementCenter built over a fresh ChildSession. Section requests feed the navigator's
 * back and forward history, while the chosen child decides the key of the per-child pages. The
 * session supplies the children and the signed-in one, which the centre takes as its first choice,
 * so a test that depends on sign-in or on a damaged wallet sets that up before building the centre
 * it examines.
 */
#include "Kivora/ParentCenter/ParentManagementCenter.h"
#include "tests/Kivora/ParentCenter/ParentCenterTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;
using Section = ParentManagementSection;

class ParentManagementCenterTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before a test function and cleanup() after it, again for each data row.
    // Resetting the shared Keychain backend there keeps one test's replacement from reaching the
    // next.
    void init() { prepareCentreData(); }
    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void sectionsComeFromTheirTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("section");
        // The int column holds the section's value, and -1 stands for a title that gives no
        // section.
        QTest::newRow("ledger") << QStringLiteral("心愿券流水") << int(Section::Ledger);
        QTest::newRow("assistant with its space") << QStringLiteral("AI 设置") << int(Section::Assistant);
        // Titles are matched exactly: dropping the one space from "AI 设置" already yields no
        // section.
        QTest::newRow("assistant without the space") << QStringLiteral("AI设置") << -1;
        QTest::newRow("about") << QStringLiteral("关于") << int(Section::About);
        QTest::newRow("unknown") << QStringLiteral("设置") << -1;
    }

    void sectionsComeFromTheirTitles()
    {
        QFETCH(QString, title);
        QFETCH(int, section);
        const std::optional<Section> found = Section::fromTitle(title);
        QCOMPARE(found ? int(found->value()) : -1, section);
        if (found)
            QCOMPARE(found->title(), title);
    }

    void sidebarHistoryGoesBackAndForward()
    {
        ChildSession session(false);
        ParentManagementCenter centre(session);
        QCOMPARE(centre.currentSection(), int(Section::Profiles));
        QVERIFY(!centre.navigator().canGoBack());
        QVERIFY(!centre.navigator().canGoForward());

        QSignalSpy changes(&centre, &ParentManagementCenter::currentSectionChanged);
        // Asking for the section already shown is no step: no signal is sent, so it cannot fill
        // the history with repeats.
        centre.requestSection(Section::Profiles);
        QCOMPARE(changes.size(), 0);

        centre.requestSection(Section::Emergency);
        centre.requestSection(Section::Activity);
        centre.requestSection(Section::About);
        // The trail is now Profiles, Emergency, Activity, About. One step back shows Activity,
        // with About ahead and Emergency behind.
        centre.navigator().back();
        QCOMPARE(centre.currentSection(), int(Section::Activity));
        QCOMPARE(centre.navigator().forwardTitle(), QStringLiteral("关于"));
        QCOMPARE(centre.navigator().backTitle(), QStringLiteral("应急控制"));
        // Opening a section after going back starts a new branch, so About is dropped from the
        // forward side.
        centre.openLedger();
        QCOMPARE(centre.currentSection(), int(Section::Ledger));
        QVERIFY(!centre.navigator().canGoForward());
    }

    void historyKeepsFiftySteps()
    {
        ChildSession session(false);
        ParentManagementCenter centre(session);
        // Alternating two sections makes each of the 60 requests a real change, since a repeated
        // section would add nothing. The ten oldest entries must then fall off.
        for (int step = 0; step < 60; ++step)
            centre.requestSection(step % 2 == 0 ? Section::Activity : Section::About);
        int steps = 0;
        while (centre.navigator().canGoBack()) {
            centre.navigator().back();
            ++steps;
        }
        QCOMPARE(steps, 50);
    }

    void selectionFollowsTheAvailableChildren()
    {
        {
            ChildSession session(false);
            ParentManagementCenter centre(session);
            QCOMPARE(centre.selectedChild(), xiaoming);
            QCOMPARE(centre.availableChildNames(), (QStringList{"小明", "小红", "家庭孩子"}));
        }
        ChildSession session(false);
        QCOMPARE(testing::failureOf(session.signIn(xiaohong, QString(), QStringLiteral("点选免 PIN 档案"))),
                 QString());
        // The centre is built after the sign-in because it starts on the signed-in child, not on
        // the first in the list.
        ParentManagementCenter centre(session);
        QCOMPARE(centre.selectedChild(), xiaohong);
        centre.setSelectedChild(xiaoming);
        session.reloadProfiles();
        QCOMPARE(centre.selectedChild(), xiaoming); // still available: kept
    }

    // The per-child pages are rebuilt when this key changes: the chosen available child's
    // generation and id, or nothing when no available child has the chosen id.
    void perChildPageFollowsTheChosenChild()
    {
        ChildSession session(false);
        ParentManagementCenter centre(session);
        QCOMPARE(centre.selectedChildPage(), QStringLiteral("0/") + centre.selectedChildText());
        QSignalSpy pages(&centre, &ParentManagementCenter::selectedChildPageChanged);

        centre.setSelectedChild(householdChild);
        // The key is generation, slash, id: this child has generation 1, where the first one had
        // 0.
        QCOMPARE(centre.selectedChildPage(), QStringLiteral("1/00000000-0000-4000-8000-000000000003"));
        session.reloadProfiles();
        QCOMPARE(pages.size(), 1); // the same child and generation: the page stays

        // No available child has this id, so the key becomes empty and the second change is
        // signalled.
        centre.setSelectedChild(testing::profileID(42));
        QCOMPARE(centre.selectedChildPage(), QString());
        QCOMPARE(pages.size(), 2);
    }

    void signedInChildWithADamagedWalletOpensOnItsLedger()
    {
        ChildSession session(false);
        QCOMPARE(testing::failureOf(session.signIn(xiaohong, QString(), QStringLiteral("点选免 PIN 档案"))),
                 QString());
        ParentManagementCenter centre(session);
        centre.setSelectedChild(xiaoming);
        centre.requestSection(Section::About);
        centre.openDamagedLedger();
        QCOMPARE(centre.currentSection(), int(Section::About)); // nothing damaged yet

        session.addDamagedWallet(xiaohong);
        // A second centre is built once the damage exists. It is opened on the signed-in child,
        // whose wallet is the damaged one, while the first centre had been switched to another
        // child.
        ParentManagementCenter reopened(session);
        reopened.requestSection(Section::About);
        reopened.openDamagedLedger();
        QCOMPARE(reopened.selectedChild(), xiaohong);
        QCOMPARE(reopened.currentSection(), int(Section::Ledger));
        // The ledger took the place of the section shown, without an entry of its own.
        QCOMPARE(reopened.navigator().backTitle(), QStringLiteral("孩子档案与学习"));
        QVERIFY(!reopened.navigator().canGoForward());
    }
};

// A Q_OBJECT class declared in a source file needs its moc output compiled after the class, so the
// .moc include below has to stay at the end.
KIVORA_REGISTER_TEST(ParentManagementCenterTest)
#include "ParentManagementCenterTest.moc"
