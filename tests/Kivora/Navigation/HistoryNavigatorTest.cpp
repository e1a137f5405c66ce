/*
 * These tests check how HistoryNavigator moves between routes, and how AppRouteNavigator sets it
 * up. A request, back or forward first asks the intercept hook and hands it a proceed action; when
 * that action runs and is still valid, the history moves, and then the apply hook shows the route.
 * Calls such as record, replaceCurrent, remove and leaveTransient change the history without
 * asking. Most tests use Screen, which logs both hooks and the change signal, so they can compare
 * what was asked, what was shown and where the history stands.
 */
#include "Kivora/Navigation/AppRouteNavigator.h"
#include "Kivora/Navigation/HistoryNavigator.h"
#include "KivoraCore/Navigation/AppRoute.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kivora;

namespace {

using Page = Trainer::Page;
using Navigator = HistoryNavigator<AppRoute>;

// The start route of the navigators built here, and also the one AppRouteNavigator begins on.
const AppRoute today = AppRoute::page(Page::today);
const AppRoute rewards = AppRoute::page(Page::rewards);
const AppRoute dictionary = AppRoute::page(Page::dictionary);
const AppRoute map = AppRoute::page(Page::map);

/// A navigator whose screen records what it is asked and shown. With `holding` the leave
/// guard keeps every proceed action instead of calling it.
struct Screen {
    // Both hooks capture `this` and write to this object's lists, so a Screen has to stay where it
    // was built.
    explicit Screen(bool holding = false) : navigator(today, 50), changes(&navigator, &HistoryNavigation::historyChanged)
    {
        navigator.setIntercept([this, holding](const AppRoute &from, const AppRoute &to, Navigator::Proceed proceed) {
            asked.push_back({from, to});
            // A stored action leaves the request open: a test can run it later, run it twice or
            // drop it.
            if (holding)
                held.push_back(std::move(proceed));
            else
                proceed();
        });
        // On a mismatch QCOMPARE returns from this lambda, so the route is also missing from
        // `shown`.
        navigator.setApply([this](const AppRoute &route) {
            // The history has already moved when the screen is told.
            QCOMPARE(navigator.current(), route);
            shown.push_back(route);
        });
    }

    // Declared before `changes`, because the spy connects to the navigator during construction.
    Navigator navigator;
    QSignalSpy changes;
    // The from and to routes of each question, in the order they were asked.
    std::vector<std::pair<AppRoute, AppRoute>> asked;
    std::vector<Navigator::Proceed> held;
    std::vector<AppRoute> shown;
};

// Gives a braced list a type. QCOMPARE is a macro that compares two values of known type, and the
// parentheses of this call also keep the commas in the list from splitting its arguments.
std::vector<AppRoute> routes(std::initializer_list<AppRoute> list)
{
    return list;
}

} // namespace

class HistoryNavigatorTest : public QObject {
    Q_OBJECT

private slots:
    void startsEmptyWithDefaultHooks()
    {
        // Built directly instead of through Screen, so that no hook is set.
        Navigator navigator(today, 50);
        QCOMPARE(navigator.current(), today);
        QVERIFY(!navigator.canGoBack());
        QVERIFY(!navigator.canGoForward());
        // Until the screen sets its hooks every move proceeds at once.
        navigator.request(rewards);
        QCOMPARE(navigator.current(), rewards);
        // The expected title is wrapped in an optional because QCOMPARE wants the same type on
        // both sides. It is the title of `today`, the route just left.
        QCOMPARE(navigator.backTitle(), std::optional<QString>(QStringLiteral("学习大厅")));
    }

    void requestAsksThenMovesAndShows()
    {
        Screen screen;
        screen.navigator.request(rewards);
        QCOMPARE(screen.asked.size(), size_t(1));
        QCOMPARE(screen.asked[0].first, today);
        QCOMPARE(screen.asked[0].second, rewards);
        QCOMPARE(screen.shown, routes({rewards}));
        QCOMPARE(screen.navigator.history().backStack(), routes({today}));
        QCOMPARE(screen.changes.count(), 1);
    }

    void requestingTheCurrentRouteCallsNoHook()
    {
        Screen screen;
        screen.navigator.request(today);
        // Staying put is not a move, so even the leave guard is not asked.
        QVERIFY(screen.asked.empty());
        QVERIFY(screen.shown.empty());
        QCOMPARE(screen.changes.count(), 0);
    }

    void aHeldMoveWaitsAndADroppedOneIsRefused()
    {
        Screen screen(true);
        screen.navigator.request(rewards);
        // The guard has been asked, but until its action runs neither the history, the screen nor
        // the signal shows any trace of the request.
        QCOMPARE(screen.asked.size(), size_t(1));
        QCOMPARE(screen.navigator.current(), today);
        QVERIFY(!screen.navigator.canGoBack());
        QVERIFY(screen.shown.empty());
        QCOMPARE(screen.changes.count(), 0);

        // Destroying the action is the refusal; no separate call is needed, and the next request
        // works as usual.
        screen.held.clear(); // the child said no
        QCOMPARE(screen.navigator.current(), today);

        screen.navigator.request(map);
        screen.held.back()(); // the child said yes, later
        QCOMPARE(screen.navigator.current(), map);
        QCOMPARE(screen.shown, routes({map}));
    }

    void aProceedActionMovesAtMostOnce()
    {
        Screen screen(true);
        screen.navigator.request(rewards);
        // A copy of the held action. The second call must neither show rewards again nor put
        // another entry on the back stack.
        const Navigator::Proceed proceed = screen.held.back();
        proceed();
        proceed();
        QCOMPARE(screen.shown, routes({rewards}));
        QCOMPARE(screen.navigator.history().backStack(), routes({today}));

        // Even once the history stands where the request started again.
        screen.navigator.record(today);
        proceed();
        QCOMPARE(screen.navigator.current(), today);
        QCOMPARE(screen.shown, routes({rewards}));
    }

    void aLateProceedChangesNothing()
    {
        Screen screen(true);
        screen.navigator.request(rewards);
        // This action was issued for leaving `today`. After the record below the current route is
        // dictionary, so it no longer applies, although it has not been used yet.
        const Navigator::Proceed stale = screen.held.back();
        screen.navigator.record(dictionary); // the child moved on meanwhile
        stale();
        QCOMPARE(screen.navigator.current(), dictionary);
        QVERIFY(screen.shown.empty());
    }

    void aProceedAfterTheNavigatorIsGoneDoesNothing()
    {
        // Lives outside the inner block so that it outlasts the navigator that issued it.
        Navigator::Proceed proceed;
        {
            Navigator navigator(today, 50);
            navigator.setIntercept([&](const AppRoute &, const AppRoute &, Navigator::Proceed p) { proceed = p; });
            navigator.request(rewards);
        }
        // There is nothing left to compare: the test passes when the call returns without touching
        // the destroyed navigator.
        proceed();
    }

    void backAndForwardStepThroughTheHistory()
    {
        Screen screen;
        screen.navigator.request(rewards);
        screen.navigator.request(map);
        screen.navigator.back();
        QCOMPARE(screen.navigator.current(), rewards);
        // Stepping back goes through the same guard as a request, with the back target as the
        // destination.
        QCOMPARE(screen.asked.back(), std::make_pair(map, rewards));
        QVERIFY(screen.navigator.canGoBack());
        QVERIFY(screen.navigator.canGoForward());
        QCOMPARE(screen.navigator.forwardTitle(), std::optional<QString>(QStringLiteral("地图")));
        screen.navigator.back();
        QVERIFY(!screen.navigator.canGoBack());
        screen.navigator.forward();
        screen.navigator.forward();
        QVERIFY(!screen.navigator.canGoForward());
        // Two requests, two steps back and two forward: rewards, map, then rewards, today, then
        // rewards, map. Each of the six moves showed its route and signalled one change.
        QCOMPARE(screen.shown, routes({rewards, map, rewards, today, rewards, map}));
        QCOMPARE(screen.changes.count(), 6);
    }

    void steppingWithNowhereToGoCallsNoHook()
    {
        Screen screen;
        // On a fresh history both stacks are empty, so there is no destination to ask about.
        screen.navigator.back();
        screen.navigator.forward();
        QVERIFY(screen.asked.empty());
        QVERIFY(screen.shown.empty());
    }

    void aBackProceedAfterTheTargetChangedDoesNothing()
    {
        Screen screen(true);
        // record() sets up the history without using the guard, so `held` contains just the action
        // from back().
        screen.navigator.record(rewards);
        screen.navigator.record(map);
        screen.navigator.back(); // asks to go to rewards
        const Navigator::Proceed stale = screen.held.back();
        // Same current route, but the back target is another one now.
        screen.navigator.remove([](const AppRoute &route) { return route == rewards; });
        QCOMPARE(screen.navigator.current(), map);
        stale();
        QCOMPARE(screen.navigator.current(), map);
        QVERIFY(screen.shown.empty());
    }

    void runningActivitiesNeverBecomeTargets()
    {
        Screen screen;
        screen.navigator.request(AppRoute::typingLesson());
        screen.navigator.request(AppRoute::reading(ReadingRoute::run()));
        screen.navigator.request(AppRoute::vocabulary(VocabularyRoute::session()));
        screen.navigator.request(rewards);
        // Three running activities were opened in between, yet leaving each one added nothing, so
        // today is directly behind rewards.
        QCOMPARE(screen.navigator.history().backStack(), routes({today}));
        QCOMPARE(screen.navigator.backTitle(), std::optional<QString>(QStringLiteral("学习大厅")));

        screen.navigator.request(AppRoute::typingLesson());
        screen.navigator.back();
        QCOMPARE(screen.navigator.current(), rewards);
        // The same holds in the other direction: stepping back out of the lesson does not leave it
        // as a forward target.
        QVERIFY(!screen.navigator.canGoForward());
        QVERIFY(!screen.navigator.forwardTitle());
    }

    void removeOnlyShowsWhenTheCurrentRouteGoes()
    {
        Screen screen;
        const AppRoute go = AppRoute::games(MiniGameKind::board(BoardGameKind::go));
        const AppRoute sudoku = AppRoute::games(MiniGameKind::sudoku());
        screen.navigator.record(go);
        screen.navigator.record(rewards);
        screen.navigator.record(sudoku);
        const auto isGame = [](const AppRoute &route) { return route.gameKind().has_value(); };

        // History here is today, go, rewards with sudoku current. Removing go touches an entry
        // behind the current one, so nothing needs to be shown.
        screen.navigator.remove([&](const AppRoute &route) { return route == go; });
        QCOMPARE(screen.navigator.history().backStack(), routes({today, rewards}));
        QVERIFY(screen.shown.empty());

        // Now the current route itself matches. The navigator falls back to rewards and shows it,
        // without asking the guard.
        screen.navigator.remove(isGame);
        QCOMPARE(screen.navigator.current(), rewards);
        QCOMPARE(screen.shown, routes({rewards}));
        QVERIFY(screen.asked.empty());
    }

    void leaveTransientStepsBack()
    {
        Screen screen;
        screen.navigator.record(rewards);
        screen.navigator.record(AppRoute::reading(ReadingRoute::run()));
        // The catalog is just the fallback. With rewards behind the run, that route is shown
        // instead, and the run is not kept as a forward target.
        screen.navigator.leaveTransient(AppRoute::reading(ReadingRoute::catalog()));
        QCOMPARE(screen.navigator.current(), rewards);
        QCOMPARE(screen.shown, routes({rewards}));
        QVERIFY(!screen.navigator.canGoForward());
        QVERIFY(screen.asked.empty());
    }

    void leaveTransientWithNothingBehindShowsTheFallback()
    {
        Screen screen;
        screen.navigator.record(rewards);
        screen.navigator.record(map);
        screen.navigator.back();
        screen.navigator.back(); // today, forward [map, rewards]
        // The two steps back were shown as well; clearing them leaves just what leaveTransient()
        // shows.
        screen.shown.clear();
        // Swaps today for the lesson while the back stack stays empty, which is the case that
        // needs the fallback.
        screen.navigator.replaceCurrent(AppRoute::typingLesson());
        screen.navigator.leaveTransient(AppRoute::page(Page::typing));
        QCOMPARE(screen.navigator.current(), AppRoute::page(Page::typing));
        QCOMPARE(screen.shown, routes({AppRoute::page(Page::typing)}));
        // The fallback takes the lesson's place, so the forward entries survive. The nearest one
        // is last: rewards would come before map.
        QCOMPARE(screen.navigator.history().forwardStack(), routes({map, rewards}));
    }

    void leaveTransientOnAnOrdinaryRouteDoesNothing()
    {
        Screen screen;
        screen.navigator.record(rewards);
        // The record above has already signalled once, so the count starts again from zero.
        screen.changes.clear();
        screen.navigator.leaveTransient(map);
        QCOMPARE(screen.navigator.current(), rewards);
        QVERIFY(screen.shown.empty());
        QCOMPARE(screen.changes.count(), 0);
    }

    void replaceAndRecordCallNoHook()
    {
        Screen screen;
        screen.navigator.record(rewards);
        screen.navigator.replaceCurrent(map);
        QCOMPARE(screen.navigator.current(), map);
        // record() pushed today, while replaceCurrent() exchanged rewards for map without adding
        // an entry. Each signalled one change.
        QCOMPARE(screen.navigator.history().backStack(), routes({today}));
        QVERIFY(screen.asked.empty());
        QVERIFY(screen.shown.empty());
        QCOMPARE(screen.changes.count(), 2);
        // Recording the route that is already current changes nothing, so the count stays at 2.
        screen.navigator.record(map);
        QCOMPARE(screen.changes.count(), 2);
    }

    void actionsAreASnapshot()
    {
        Screen screen;
        screen.navigator.request(rewards);
        const HistoryNavigationActions actions = screen.navigator.actions();
        QVERIFY(actions.canGoBack);
        QVERIFY(!actions.canGoForward);
        QCOMPARE(actions.backTitle, std::optional<QString>(QStringLiteral("学习大厅")));
        QVERIFY(!actions.forwardTitle);

        // The flags and titles are frozen, but the functions act on the live navigator and still
        // ask the guard.
        actions.back();
        QCOMPARE(screen.navigator.current(), today);
        QCOMPARE(screen.asked.back(), std::make_pair(rewards, today));
        QVERIFY(actions.canGoBack); // unchanged: a snapshot
        QVERIFY(screen.navigator.actions().canGoForward);
        // Works although `actions.canGoForward` is false: the call goes by the present history,
        // not by the copied flag.
        actions.forward();
        QCOMPARE(screen.navigator.current(), rewards);
    }

    void actionsOutliveTheirNavigatorHarmlessly()
    {
        // Held by pointer so that it can be destroyed in the middle of the test while the actions
        // remain.
        auto navigator = std::make_unique<Navigator>(today, 50);
        navigator->request(rewards);
        const HistoryNavigationActions actions = navigator->actions();
        navigator.reset();
        // Neither call has a result to check; returning normally is what is tested.
        actions.back();
        actions.forward();
    }

    void learningWindowNavigatorKeepsFiftyBackEntries()
    {
        AppRouteNavigator navigator;
        QCOMPARE(navigator.current(), today);
        // 51 requests from today would leave 51 entries behind: today and works 1 to 50. The limit
        // drops the oldest, today, so work 1 is at the front and work 51 is current.
        for (int i = 1; i <= 51; ++i)
            navigator.request(AppRoute::reading(ReadingRoute::work(QString::number(i))));
        const auto &back = navigator.history().backStack();
        QCOMPARE(back.size(), size_t(50));
        QCOMPARE(back.front(), AppRoute::reading(ReadingRoute::work(QStringLiteral("1"))));
    }

    void learningWindowNavigatorReportsAppliedRoutes()
    {
        AppRouteNavigator navigator;
        // The signal carries the route as its first argument, so at(0).at(0) is the route of the
        // first emission. A step back reports its route just as a request does.
        QSignalSpy applied(&navigator, &AppRouteNavigator::applied);
        navigator.request(rewards);
        navigator.back();
        QCOMPARE(applied.count(), 2);
        QCOMPARE(applied.at(0).at(0).value<AppRoute>(), rewards);
        QCOMPARE(applied.at(1).at(0).value<AppRoute>(), today);
    }
};

KIVORA_REGISTER_TEST(HistoryNavigatorTest)
#include "HistoryNavigatorTest.moc"
