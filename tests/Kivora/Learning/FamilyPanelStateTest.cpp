#include "Kivora/Learning/FamilyPanelState.h"
#include "KivoraCore/BoardGames/GoGame.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Navigation/AppRoute.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/Learning/FamilyAssignment.h"
#include "tests/Kivora/Learning/RewardWindowFixture.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The window's child linked to the household child of `assignment`.
void linkChild(RewardWindowFixture &window, const MacAssignment &assignment)
{
    window.session().catalog()->apply(assignment, window.child());
    window.session().reloadProfiles();
}

} // namespace

class FamilyPanelStateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppPaths::configure(true); }

    void childOnlyOnThisComputerIsOfferedThePairing()
    {
        RewardWindowFixture window;
        JunqiHosts hosts;
        FamilyPanelState panel(window.session(), hosts, nullptr);
        panel.setViewState(&window.state);
        QVERIFY(!panel.linked());
        QVERIFY(!panel.showsInvitation());
        // Nothing of the board tables starts for a child the family cannot reach.
        QVERIFY(hosts.hosts().isEmpty());
    }

    // Linked but not assigned: the button waits with its note; once the household's
    // assignment of this very child and generation arrives, the invitation opens the chosen
    // game's family table and goes to it; coming back shows the way to the open table.
    void invitationWaitsForTheAssignmentThenOpensTheFamilyTable()
    {
        RewardWindowFixture window;
        JunqiHosts hosts;
        FamilyPanelState panel(window.session(), hosts, nullptr);
        panel.setViewState(&window.state);
        const MacAssignment assignment = firstFamilyAssignment(QStringLiteral("小明"));
        linkChild(window, assignment);

        QVERIFY(panel.linked());
        QVERIFY(panel.showsInvitation());
        QCOMPARE(panel.invitationGame(), int(BoardGameKind::junqi));
        QCOMPARE(panel.goSizeTitles().at(panel.invitationGoSize()), QStringLiteral("19 路"));
        QVERIFY(!panel.canInvite());
        QVERIFY(!panel.inviteEnabled());
        QVERIFY(panel.showsWaitNote());
        QCOMPARE(panel.inviteTitle(), QStringLiteral("发送邀请到家长手机"));

        QSignalSpy changed(&panel, &FamilyPanelState::changed);
        hosts.host(window.child(), window.model().store()).setAssignment(assignment);
        QVERIFY(!changed.isEmpty());
        QVERIFY(panel.canInvite());
        QVERIFY(panel.inviteEnabled());
        QVERIFY(!panel.showsWaitNote());

        panel.setInvitationGame(int(BoardGameKind::go));
        QVERIFY(panel.showsGoSize());
        panel.setInvitationGoSize(0);
        panel.sendInvitation();

        const QList<JunqiRoom> rooms = BoardRoomStore::boardRooms(window.store());
        QCOMPARE(rooms.size(), 1);
        QCOMPARE(rooms.first().kind(), BoardGameKind(BoardGameKind::go));
        QVERIFY(rooms.first().binding
                == JunqiBinding::of(assignment.family, assignment.child));
        QCOMPARE(std::get<GoGame>(rooms.first().rules).size, GoBoardSize::nine);
        QVERIFY(window.state.navigator()->current() == AppRoute::games(MiniGameKind::board(BoardGameKind::go)));
        QVERIFY(hosts.host(window.child(), window.model().store()).table(BoardGameKind::go).inviting());

        QVERIFY(panel.hasTable());
        QCOMPARE(panel.inviteTitle(), QStringLiteral("返回已有棋桌"));
        QVERIFY(!panel.showsGoSize());
        // Back at junqi, which has no table: the size picker stays hidden, the invitation is new.
        panel.setInvitationGame(int(BoardGameKind::junqi));
        QVERIFY(!panel.hasTable());
        QCOMPARE(panel.inviteTitle(), QStringLiteral("发送邀请到家长手机"));
    }

    // When the assignment moves to another generation the host closes the family table that
    // no longer matches it: the panel has no table to go back to and cannot invite anew.
    void aTableClosesWhenTheBindingNoLongerMatches()
    {
        RewardWindowFixture window;
        JunqiHosts hosts;
        FamilyPanelState panel(window.session(), hosts, nullptr);
        panel.setViewState(&window.state);
        MacAssignment assignment = firstFamilyAssignment(QStringLiteral("小明"));
        linkChild(window, assignment);
        JunqiHost &host = hosts.host(window.child(), window.model().store());
        host.setAssignment(assignment);
        panel.sendInvitation();
        QVERIFY(panel.hasTable());

        assignment.child.generation = 2;
        host.setAssignment(assignment);
        QVERIFY(!panel.hasTable());
        QVERIFY(!panel.canInvite());
        QVERIFY(!panel.inviteEnabled());
        QVERIFY(panel.showsWaitNote());
    }

    void bindingMatchesOnlyTheProfilesFamilyChildAndGeneration_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << 0 << true;
        QTest::newRow("other family") << 1 << false;
        QTest::newRow("other child") << 2 << false;
        QTest::newRow("other generation") << 3 << false;
        QTest::newRow("profile without family") << 4 << false;
        QTest::newRow("profile without child") << 5 << false;
    }

    void bindingMatchesOnlyTheProfilesFamilyChildAndGeneration()
    {
        QFETCH(int, change);
        QFETCH(bool, matches);
        ChildProfile profile = ChildProfile::make(QUuid::createUuid(), QStringLiteral("小明"));
        profile.family = QUuid::createUuid();
        profile.child = QUuid::createUuid();
        profile.generation = 3;
        JunqiBinding binding{*profile.family, *profile.child, QUuid::createUuid(), 3};
        switch (change) {
        case 1: binding.family = QUuid::createUuid(); break;
        case 2: binding.child = QUuid::createUuid(); break;
        case 3: binding.generation = 2; break;
        case 4: profile.family.reset(); break;
        case 5: profile.child.reset(); break;
        }
        QCOMPARE(FamilyPanelState::bindingMatchesProfile(binding, profile), matches);
    }
};

KIVORA_REGISTER_TEST(FamilyPanelStateTest)
#include "FamilyPanelStateTest.moc"
