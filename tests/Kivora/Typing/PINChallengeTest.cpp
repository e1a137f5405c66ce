// The single pending parent-verification request.
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "tests/support/TestPINChallengeWindows.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kivora;
using kivora::test::TestPINChallengeWindows;

// The tests share one PINChallenge, and a request left pending would make the next present() fail.
// Each test therefore ends with a finish() that leaves it idle.
class PINChallengeTest : public QObject {
    Q_OBJECT

    static PINChallenge::Method anyPIN() { return TestPINChallengeWindows::anyPIN(); }

private slots:
    void initTestCase() { TestPINChallengeWindows::installShared(); }

    void presentThenFinishCompletesOnce()
    {
        PINChallenge &challenge = PINChallenge::shared();
        QSignalSpy changes(&challenge, &PINChallenge::requestChanged);
        QList<bool> outcomes;
        challenge.present(QStringLiteral("家长验证"), QStringLiteral("请输入管理员 PIN"), nullptr, anyPIN(),
                          [&](bool verified) { outcomes << verified; });
        QVERIFY(challenge.hasRequest());
        QVERIFY(!challenge.request()->id.isNull());
        QCOMPARE(challenge.request()->title, QStringLiteral("家长验证"));
        // present() signals one change and the first finish() another. The second finish() finds
        // no request and signals nothing, so the total below stays at 2.
        QCOMPARE(changes.count(), 1);

        challenge.finish(true);
        QVERIFY(!challenge.hasRequest());
        QCOMPARE(outcomes, QList<bool>{true});
        challenge.finish(false); // a second cancel is harmless
        QCOMPARE(outcomes, QList<bool>{true});
        QCOMPARE(changes.count(), 2);
    }

    void secondRequestIsRefusedAndFirstKept()
    {
        PINChallenge &challenge = PINChallenge::shared();
        QList<bool> first, second;
        challenge.present(QStringLiteral("一"), QString(), nullptr, anyPIN(), [&](bool v) { first << v; });
        const QUuid firstId = challenge.request()->id;
        challenge.present(QStringLiteral("二"), QString(), nullptr, anyPIN(), [&](bool v) { second << v; });
        // The refused request is completed with false at once, inside present(), so its caller is
        // not left waiting.
        QCOMPARE(second, QList<bool>{false});
        QCOMPARE(challenge.request()->id, firstId);
        QVERIFY(first.isEmpty());
        // Reaches the first request's completion, which shows that the refusal didn't replace it.
        challenge.finish(false);
        QCOMPARE(first, QList<bool>{false});
    }

    void completionSeesTheIdleStateAndMayRaiseTheNext()
    {
        PINChallenge &challenge = PINChallenge::shared();
        bool idleInCompletion = false;
        QList<bool> next;
        // The completion runs inside finish() and raises the next request from there. That works
        // only if the first request is cleared before its completion is called; otherwise the new
        // one would be refused as a second.
        challenge.present(QStringLiteral("一"), QString(), nullptr, anyPIN(), [&](bool) {
            idleInCompletion = !challenge.hasRequest();
            challenge.present(QStringLiteral("二"), QString(), nullptr, anyPIN(), [&](bool v) { next << v; });
        });
        const QUuid firstId = challenge.request()->id;
        challenge.finish(false);
        QVERIFY(idleInCompletion);
        QVERIFY(challenge.hasRequest());
        QVERIFY(challenge.request()->id != firstId);
        // The finish() that ended the first request must not carry over to the one raised during
        // it. The new request waits for a finish() of its own.
        QVERIFY(next.isEmpty());
        challenge.finish(true);
        QCOMPARE(next, QList<bool>{true});
    }
};

KIVORA_REGISTER_TEST(PINChallengeTest)
#include "PINChallengeTest.moc"
