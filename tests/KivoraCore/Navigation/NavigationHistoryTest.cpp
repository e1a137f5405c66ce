/*
 * Drives NavigationHistory with one-letter routes and a small text notation, so that a whole
 * history fits in one table cell. historyIn() builds a history from such a text, apply() runs one
 * operation on it, and describe() turns the outcome back into text for comparison. The operations
 * table fixes single cases; a long random run then checks the rules that must hold after any step.
 */
#include "KivoraCore/Navigation/NavigationHistory.h"
#include "tests/support/TestRegistry.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

#include <algorithm>

using namespace kivora;

namespace {

/// A route named by one letter; lower-case letters are transient.
struct Route {
    QChar name;

    bool isTransient() const { return name.isLower(); }
    // Equality by letter is what the history needs to find equal neighbours.
    bool operator==(const Route &) const = default;
};

static_assert(HistoryRoute<Route>);

using History = NavigationHistory<Route>;

QString letters(const std::vector<Route> &stack)
{
    QString text;
    for (const Route &route : stack)
        text += route.name;
    return text;
}

/// "back|current|forward", each stack oldest (farthest) first.
QString describe(const History &history)
{
    // The route nearest to the current one is last in both stacks: in "AB|C|DE", back leads to B
    // and forward to E.
    return letters(history.backStack()) + u'|' + history.current().name + u'|' + letters(history.forwardStack());
}

/// A history in the described state, reached by visiting every route and stepping back.
History historyIn(const QString &state, int limit)
{
    // split() keeps empty parts, so "|A|" still gives three. A state needs both bars and exactly
    // one letter between them.
    const QStringList parts = state.split(u'|');
    QString path = parts[0] + parts[1];
    QString forward = parts[2];
    // Forward routes are written farthest first but must be visited nearest first. "AB|C|DE"
    // becomes the path A, B, C, E, D; two steps back from D then stop at C with D and E ahead in
    // that order.
    std::reverse(forward.begin(), forward.end());
    path += forward;

    // The first letter goes to the constructor and the others are visited. The limit must have
    // room for them all, and a transient current route can have nothing ahead, since visiting
    // further would drop it.
    History history(Route{path[0]}, limit);
    for (qsizetype i = 1; i < path.size(); ++i)
        history.visit(Route{path[i]});
    for (qsizetype i = 0; i < parts[2].size(); ++i)
        history.back();
    return history;
}

/// Runs one operation ("visit B", "replace t", "back", "forward", "remove BC") and
/// describes its result: the route reached, "none", "true"/"false", or "" for no result.
QString apply(History &history, const QString &operation)
{
    const QString verb = operation.section(u' ', 0, 0);
    // Empty for "back" and "forward", which ignore it. "visit" and "replace" read its first letter
    // and so must have one.
    const QString argument = operation.section(u' ', 1);
    const auto routeName = [](const std::optional<Route> &route) {
        return route ? QString(route->name) : QStringLiteral("none");
    };
    if (verb == "visit") {
        history.visit(Route{argument[0]});
    } else if (verb == "replace") {
        history.replace(Route{argument[0]});
    } else if (verb == "back") {
        return routeName(history.back());
    } else if (verb == "forward") {
        return routeName(history.forward());
    } else if (verb == "remove") {
        // All letters of the argument go in one call, so "remove BC" differs from removing B and
        // then C. The result says whether the current route was replaced, not whether something
        // was removed.
        const bool replaced = history.removeAll([&](const Route &route) { return argument.contains(route.name); });
        return replaced ? QStringLiteral("true") : QStringLiteral("false");
    }
    return QString();
}

} // namespace

class NavigationHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void limitIsAtLeastOne_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("limit");
        // Zero and negative limits are raised to 1 instead of being refused.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("fifty") << 50 << 50;
    }

    void limitIsAtLeastOne()
    {
        QFETCH(int, wanted);
        QFETCH(int, limit);
        const History history(Route{u'A'}, wanted);
        QCOMPARE(history.limit(), limit);
        QCOMPARE(describe(history), QStringLiteral("|A|"));
    }

    void operations_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("operations"); // separated by "; "
        QTest::addColumn<QString>("result");     // of the last operation
        QTest::addColumn<QString>("end");

        const auto row = [](const char *name, const char *start, int limit, const char *operations,
                            const char *result, const char *end) {
            QTest::newRow(name) << QString(start) << limit << QString(operations) << QString(result) << QString(end);
        };
        row("visit moves on and forgets forward", "A|B|C", 50, "visit D", "", "AB|D|");
        row("visiting the current route changes nothing", "A|B|C", 50, "visit B", "", "A|B|C");
        // Visiting C pushes B on top of A, and the limit of 1 then drops A as the oldest.
        row("limit 1 keeps the last route", "|A|", 1, "visit B; visit C", "", "B|C|");
        row("limit trims the oldest", "ABC|D|", 3, "visit E", "", "BCD|E|");
        row("transient current is not remembered", "A|t|", 50, "visit B", "", "A|B|");
        // Visiting B drops t and leaves B both current and on top of the back stack. The visit to
        // C must not push B a second time, or one step back would seem to do nothing.
        row("route equal to the top is not pushed again", "AB|t|", 50, "visit B; visit C", "", "AB|C|");
        row("back", "AB|C|", 50, "back", "B", "A|B|C");
        row("back with nothing behind", "|A|B", 50, "back", "none", "|A|B");
        row("forward with nothing ahead", "A|B|", 50, "forward", "none", "A|B|");
        row("back from transient forgets it", "A|t|", 50, "back", "A", "|A|");
        row("back then forward", "A|B|", 50, "back; forward", "B", "A|B|");
        row("forward is not trimmed", "AB|C|", 2, "back; back; forward; forward", "C", "AB|C|");
        // The new current route X equals the nearest entry on both sides, so both copies go.
        row("replace tidies both stacks", "AX|C|BX", 50, "replace X", "", "A|X|B");
        row("replace with the current route still tidies", "AB|t|", 50, "visit B; replace B", "", "A|B|");
        // A transient route that is left by going back must not turn up in the forward stack
        // either.
        row("replaced transient dropped by back", "A|B|C", 50, "replace t; back", "A", "|A|C");
        row("replaced transient dropped by forward", "A|B|C", 50, "replace t; forward", "C", "A|C|");
        row("replaced transient dropped by visit", "A|B|C", 50, "replace t; visit D", "", "A|D|");
        // Removing B from ABA leaves two A's side by side, which collapse into one. The current
        // route stays, hence "false".
        row("remove joins equal neighbours", "ABA|C|", 50, "remove B", "false", "A|C|");
        row("remove current takes the back entry", "AB|C|", 50, "remove C", "true", "A|B|");
        row("remove current takes the forward entry", "|C|DE", 50, "remove C", "true", "|E|D");
        // Nothing is stored that could take its place, so the current route stays although it
        // matches.
        row("remove current with nothing stored", "|C|", 50, "remove C", "false", "|C|");
        // B would be the replacement for C but matches as well, so the stacks have to be filtered
        // before one is picked.
        row("replacement itself removed first", "AB|C|", 50, "remove BC", "true", "|A|");
        row("forward replacement itself removed first", "|C|DE", 50, "remove CE", "true", "|D|");
        row("remove drops trailing current", "AB|A|C", 50, "remove B", "false", "|A|C");
    }

    void operations()
    {
        QFETCH(QString, start);
        QFETCH(int, limit);
        QFETCH(QString, operations);
        QFETCH(QString, result);
        QFETCH(QString, end);

        History history = historyIn(start, limit);
        // Confirms the starting state first, so a mistake in historyIn() or in a row is not blamed
        // on the operation.
        QCOMPARE(describe(history), start);
        QString lastResult;
        for (const QString &operation : operations.split(QStringLiteral("; ")))
            lastResult = apply(history, operation);
        QCOMPARE(lastResult, result);
        QCOMPARE(describe(history), end);
    }

    void derivedProperties()
    {
        History history = historyIn(QStringLiteral("AB|C|DE"), 50);
        QVERIFY(history.canGoBack());
        QVERIFY(history.canGoForward());
        QCOMPARE(history.previous(), std::optional<Route>(Route{u'B'}));
        // E, not D: the next route is the last letter of the forward stack.
        QCOMPARE(history.next(), std::optional<Route>(Route{u'E'}));

        history.visit(Route{u'F'});
        QVERIFY(!history.canGoForward());
        QCOMPARE(history.next(), std::nullopt);
        QCOMPARE(historyIn(QStringLiteral("|A|"), 5).previous(), std::nullopt);
    }

    void invariantsHoldUnderAnySequence()
    {
        // A fixed seed repeats the same sequence in every run, so a failure can be reproduced.
        QRandomGenerator random(20240310);
        const QString names = QStringLiteral("ABCDt");
        const QStringList verbs{"visit", "visit", "replace", "back", "forward", "remove"};
        // The small limit makes trimming happen often.
        History history(Route{u'A'}, 4);
        for (int step = 0; step < 5000; ++step) {
            const QString verb = verbs[random.bounded(int(verbs.size()))];
            apply(history, verb + u' ' + names[random.bounded(int(names.size()))]);

            // Only the stacks are checked for transient routes, because the current route may well
            // be t.
            for (const auto *stack : {&history.backStack(), &history.forwardStack()}) {
                QVERIFY(std::none_of(stack->begin(), stack->end(), [](const Route &r) { return r.isTransient(); }));
                QVERIFY(std::adjacent_find(stack->begin(), stack->end()) == stack->end());
            }
            // The limit covers both stacks together; the current route is not counted.
            QVERIFY2(history.backStack().size() + history.forwardStack().size() <= 4, qPrintable(describe(history)));
        }
    }
};

KIVORA_REGISTER_TEST(NavigationHistoryTest)
#include "NavigationHistoryTest.moc"
