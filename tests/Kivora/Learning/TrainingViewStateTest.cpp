#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "tests/support/TestPINChallengeWindows.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Page = Trainer::Page;

QString routeKind(TrainingViewState &state)
{
    return state.navigator()->current().kindName();
}

} // namespace

class TrainingViewStateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppPaths::configure(true); }

    void init()
    {
        m_session = std::make_unique<ChildSession>(true);
        showWindow();
    }

    void cleanup()
    {
        m_state.reset();
        QDir(m_session->catalog()->folder()).removeRecursively();
        m_session.reset();
    }

    void firstShowingOpensTheStoreOnToday()
    {
        QVERIFY(model().hasStore());
        QCOMPARE(model().page(), Page::today);
        QCOMPARE(m_state->navigator()->current(), AppRoute::page(Page::today));
        QCOMPARE(m_state->childName(), ChildSession::testChildName);
    }

    // The result page's companion is the child's display avatar, and follows a change.
    void childAvatarIsTheProfilesDisplayAvatar()
    {
        const QUuid id = *m_session->selected();
        // The test child has no avatar of its own: the rabbit.
        QCOMPARE(m_state->childAvatar(), ChildAvatarValue());
        QSignalSpy changed(m_state.get(), &TrainingViewState::childAvatarChanged);
        const ChildAvatar fox = ChildAvatar::preset(ChildAvatar::Preset::fox);
        m_session->catalog()->setAvatar(fox, id);
        m_session->reloadProfiles();
        QVERIFY(!changed.isEmpty());
        QCOMPARE(m_state->childAvatar().avatar(), fox);
        QCOMPARE(m_state->childAvatar().presetRawValue(), 2);
    }

    void pagesAndTheLessonFlowAreRoutes()
    {
        m_state->openPage(Page::typing);
        QCOMPARE(model().page(), Page::typing);
        model().openCourse(false);
        QCOMPARE(model().page(), Page::tutorial);
        QCOMPARE(routeKind(*m_state), QStringLiteral("typingLesson"));
        // The running lesson is never a back target: back returns to the typing page.
        m_state->navigator()->back();
        QCOMPARE(model().page(), Page::typing);
        QVERIFY(m_state->navigator()->canGoBack());
    }

    void leavingARoundWithKeystrokesAsksAndDropsIt()
    {
        reachPracticeWithOneKey();
        m_state->openPage(Page::today);
        QVERIFY(m_state->leaveGuard()->isPending());
        QCOMPARE(m_state->leaveGuard()->confirmText(), QStringLiteral("结束本轮并离开"));
        QCOMPARE(model().page(), Page::practice);

        m_state->leaveGuard()->confirm();
        QCOMPARE(model().page(), Page::today);
        QCOMPARE(m_state->navigator()->current(), AppRoute::page(Page::today));
    }

    void childSwitchGoesThroughTheGuard()
    {
        QSignalSpy switched(m_state.get(), &TrainingViewState::switchChildRequested);
        QSignalSpy parentCentre(m_state.get(), &TrainingViewState::parentCenterRequested);
        m_state->requestParentCenter();
        QCOMPARE(parentCentre.size(), 1);

        reachPracticeWithOneKey();
        m_state->requestChildSwitch();
        QCOMPARE(switched.size(), 0);
        QCOMPARE(m_state->leaveGuard()->confirmText(), QStringLiteral("放弃本轮并切换"));
        m_state->leaveGuard()->confirm();
        QCOMPARE(switched.size(), 1);
    }

    void parentVerificationPausesTheRound()
    {
        reachPracticeWithOneKey();
        QCOMPARE(model().roundState(), LearningStates::Round::Running);
        test::TestPINChallengeWindows::installShared();
        PINChallenge::shared().present("退出 Kivora", QString(), nullptr, test::TestPINChallengeWindows::anyPIN(),
                                       [](bool) {});
        QCOMPARE(model().roundState(), LearningStates::Round::Paused);
        PINChallenge::shared().finish(false);
    }

    void parentCentreConfirmedEndsTheRoundUnsaved()
    {
        QSignalSpy parentCentre(m_state.get(), &TrainingViewState::parentCenterRequested);
        reachPracticeWithOneKey();
        m_state->requestParentCenter();
        QCOMPARE(m_state->leaveGuard()->confirmText(), QStringLiteral("结束本轮，进入家长管理"));
        m_state->leaveGuard()->confirm();
        QCOMPARE(parentCentre.size(), 1);

        // Whatever the parent does, the child finds no round to resume or finish.
        QCOMPARE(model().round(), std::nullopt);
        QCOMPARE(model().page(), Page::ready);
        model().resumeRound();
        m_clock.advance(200);
        model().tick();
        QCOMPARE(model().page(), Page::ready);
        QCOMPARE(storedRounds(), 0);
    }

    void lessonFiveFollowsTheChildsGrade_data()
    {
        QTest::addColumn<bool>("beforeTheWindow");
        QTest::newRow("grade set before the window") << true;
        QTest::newRow("grade changed while it shows") << false;
    }

    void lessonFiveFollowsTheChildsGrade()
    {
        QFETCH(bool, beforeTheWindow);
        m_session->catalog()->setGrade(4, *m_session->selected());
        m_session->reloadProfiles();
        if (beforeTheWindow)
            showWindow();
        model().setLevel(5);
        model().openCourse(false);
        QCOMPARE(model().lessonGrade(), 4);
        const Lesson &graded = Lesson::all().at(Lesson::gradedLessonID - 1);
        QCOMPARE(model().lesson(), graded.adapted(4));
        QVERIFY(model().lesson().patterns != graded.adapted(1).patterns);
    }

    void dismissingTheAlertClearsTheError()
    {
        model().setError(QStringLiteral("磁盘已满。"));
        m_state->dismissFailure();
        QCOMPARE(model().error(), std::nullopt);
    }

private:
    Trainer &model() { return *m_state->model(); }

    /// A new learning window for the selected child, shown.
    void showWindow()
    {
        m_state = std::make_unique<TrainingViewState>(*m_session, nullptr);
        m_state->setProfileID(m_session->selected()->toString());
        m_state->shown();
    }

    qint64 storedRounds()
    {
        return model().store()->queue().read(
            [](Database &database) { return database.fetchScalar<qint64>("SELECT count(*) FROM rounds"); });
    }

    void reachPracticeWithOneKey()
    {
        model().openCourse(false);
        while (model().page() == Page::tutorial || model().page() == Page::introduction)
            model().handleKey(model().expectedKey(), false);
        model().startRound();
        m_clock.advance(1);
        model().handleKey(model().expectedKey(), false);
    }

    ManualClock m_clock;
    ScopedClock m_scope{m_clock};
    std::unique_ptr<ChildSession> m_session;
    std::unique_ptr<TrainingViewState> m_state;
};

/// The learning window of a child signed in for real, whose ledger is signed with the
/// device key.
class SignedInWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppPaths::configure(true); }

    void init()
    {
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
        QDir(AppPaths::dataRoot()).removeRecursively();
        m_session = std::make_unique<ChildSession>(false);
        QVERIFY(m_session->catalog());
        m_child = m_session->catalog()->create(QStringLiteral("小红")).id;
        m_session->reloadProfiles();
        // The child home builds the window as soon as it hears of the signed-in child.
        connect(m_session.get(), &ChildSession::loggedInProfileChanged, this, [this] {
            m_state = std::make_unique<TrainingViewState>(*m_session, nullptr);
            m_state->setProfileID(m_session->loggedInProfile()->id.toString());
            m_state->shown();
        });
        QCOMPARE(failureOf(m_session->signIn(m_child, QString(), QStringLiteral("点选免 PIN 档案"))), QString());
        QVERIFY(m_state);
    }

    void cleanup()
    {
        m_state.reset();
        m_session.reset();
        Keychain::setSharedBackendForTesting(nullptr);
    }

    void windowMadeOnTheSignInTakesKeys()
    {
        Trainer &model = *m_state->model();
        QVERIFY(model.isActive());
        model.openCourse(false);
        model.handleKey(model.expectedKey(), false);
        QCOMPARE(model.index(), 1);
    }

    void ledgerAlteredDuringTheSessionMarksTheWallet()
    {
        Trainer &model = *m_state->model();
        model.refreshRewards();
        QCOMPARE(model.overviewError(), std::nullopt);
        model.store()->queue().write([](Database &database) {
            WalletLedger::append(ledgerEvent("a", WalletEvent::Kind::typing, 3, noonOfMarch(10), "2024-03-10"),
                                 database);
            database.execute("UPDATE rewardEvent SET data=replace(data,'3','9') WHERE id='a'");
        });
        model.refreshRewards();
        QVERIFY(model.overviewError().has_value());
        QCOMPARE(m_session->damagedWallets(), QSet<QUuid>{m_child});
    }

private:
    std::unique_ptr<ChildSession> m_session;
    std::unique_ptr<TrainingViewState> m_state;
    QUuid m_child;
};

KIVORA_REGISTER_TEST(TrainingViewStateTest)
KIVORA_REGISTER_TEST(SignedInWindowTest)
#include "TrainingViewStateTest.moc"
