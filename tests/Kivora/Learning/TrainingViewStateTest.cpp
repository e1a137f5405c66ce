#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;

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
        m_state = std::make_unique<TrainingViewState>(*m_session, nullptr);
        m_state->setProfileID(m_session->selected()->toString());
        m_state->shown();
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
        m_state->openPage("typing");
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
        m_state->openPage("today");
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
        QCOMPARE(model().roundState(), QStringLiteral("running"));
        PINChallenge::shared().present("退出 Kivora", QString(), [](bool) {});
        QCOMPARE(model().roundState(), QStringLiteral("paused"));
        PINChallenge::shared().finish(false);
    }

    void dismissingTheAlertClearsTheError()
    {
        model().setError(QStringLiteral("磁盘已满。"));
        m_state->dismissFailure();
        QCOMPARE(model().error(), std::nullopt);
    }

private:
    Trainer &model() { return *m_state->model(); }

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

KIVORA_REGISTER_TEST(TrainingViewStateTest)
#include "TrainingViewStateTest.moc"
