// The checks that confirm a child's household assignment before wallet and game work, and the
// linking of a pending household child, on a real cloud folder and real training databases.
#include "tests/Kivora/Pairing/PairingHome.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "tests/support/TestRegistry.h"

#include <QTest>
#include <QTimer>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The message of whatever `task` throws; empty when it succeeds.
template <typename T>
QString failureOf(QCoro::Task<T> &&task)
{
    // `task` comes in as an rvalue and is moved into `awaitCloud`, so a test passes the call
    // itself and its result is dropped.
    try {
        awaitCloud(std::move(task));
    } catch (const std::exception &failure) {
        // The sentences compared here are Chinese, so the bytes are read as UTF-8.
        return QString::fromUtf8(failure.what());
    }
    // A test that expects a sentence also fails when nothing is thrown, because the empty string
    // differs from it.
    return {};
}

} // namespace

class MacPairingAssignmentTest : public QObject {
    Q_OBJECT

private slots:
    void localChildKeepsItsOwnRules()
    {
        PairingHome home;
        const QUuid child = *home.session.selected();
        TrainingStore &store = *home.session.catalog()->store(child);
        // With no household joined, the answer comes from the child's own store: generation 0, the
        // store's wallet revision and the rules it already applies.
        const MacPairing::Assignment found = awaitCloud(home.pairing.assignment(child, store));
        QVERIFY(!found.family);
        QCOMPARE(found.generation, 0);
        QCOMPARE(found.revision, store.rewardReport().revision);
        QCOMPARE(found.rules.weekdayMinutes, store.appliedRules().weekdayMinutes);

        // A child that is not the signed-in one is refused even though its profile exists.
        home.session.setSelected(std::nullopt);
        QCOMPARE(failureOf(home.pairing.assignment(child, store)), QStringLiteral("请重新选择孩子档案。"));
    }

    // `failure` is both the expectation and the switch: empty means the assignment must be
    // accepted, "rate limited" is a marker for a `CloudError` with that code, and other texts are
    // the exact `PairingFailure` sentence.
    void familyChildFollowsTheHousehold_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("failure");
        QTest::newRow("fresh answer") << "fresh" << QString();
        QTest::newRow("inside the retry window") << "retry" << QStringLiteral("rate limited");
        QTest::newRow("answer after 120 s") << "slow" << QStringLiteral("等待家长设置或设备绑定更新。");
        QTest::newRow("re-binding during the read") << "epoch" << QStringLiteral("等待家长设置或设备绑定更新。");
    }

    void familyChildFollowsTheHousehold()
    {
        QFETCH(QString, situation);
        QFETCH(QString, failure);
        LinkedChild linked;
        PairingHome &home = linked.home;
        // The guard is declared after the clock, so it runs first and the global pointer is taken
        // away before the clock is destroyed, also when a failed check returns early.
        ManualClock clock;
        Clock::setCurrent(&clock);
        const auto restoreClock = qScopeGuard([] { Clock::setCurrent(nullptr); });
        if (situation == QLatin1String("retry")) {
            // One failure with a retry-after of 60 s is planned. The call below uses it up, so the
            // later call meets no planned fault and can only be refused by the retry window.
            home.faults.failNext(CloudOperation::FetchRecords, CloudErrorCode::ServiceUnavailable, 1, 60.0,
                                 home.computerAccount);
            QVERIFY(!failureOf(home.pairing.assignment(linked.profile.id, linked.store())).isEmpty());
            QVERIFY(home.pairing.retryWaiting());
        } else if (situation != QLatin1String("fresh")) {
            // The read is held for 200 ms and the timer fires after 50 ms, so the clock jump or
            // the new PIN epoch falls between the start of the read and its answer.
            home.faults.delayNext(CloudOperation::FetchRecords, 200, 1, home.computerAccount);
            QTimer::singleShot(50, &home.pairing, [&] {
                if (situation == QLatin1String("slow"))
                    clock.setContinuousTime(clock.continuousTime() + 120);
                else
                    home.pairing.advancePINEpoch();
            });
        }
        // Taken before the call, to show that a refused answer leaves the wallet revision where it
        // was.
        const qint64 revisionBefore = linked.store().rewardReport().revision;
        try {
            const MacPairing::Assignment found = awaitCloud(home.pairing.assignment(linked.profile.id, linked.store()));
            // Reaching this line in a row that names a failure is itself a failure. In the fresh
            // row, an exception ends in a catch block whose comparison with the empty text fails.
            QVERIFY2(failure.isEmpty(), "the assignment was accepted");
            QVERIFY(found.family);
            QCOMPARE(found.generation, linked.assignment.child.generation);
            QCOMPARE(found.revision, linked.assignment.child.revision);
        } catch (const CloudError &error) {
            QCOMPARE(failure, QStringLiteral("rate limited"));
            QCOMPARE(error.code(), CloudErrorCode::RequestRateLimited);
        } catch (const PairingFailure &error) {
            QCOMPARE(error.message(), failure);
            QCOMPARE(linked.store().rewardReport().revision, revisionBefore);
        }
    }

    void linkingAChangedAssignmentLeavesItPending()
    {
        PairingHome home;
        home.joinHousehold();
        home.assignChild(QStringLiteral("小明"));
        const QUuid installation = QUuid::fromString(home.pairing.installation());
        MacAssignment pending = awaitCloud(home.pairing.service().macAssignments(installation))->assignments.value(0);
        MacAssignment outdated = pending;
        // Only the revision differs, by one, which stands for a choice made from a list that has
        // since changed.
        outdated.child.revision -= 1;
        home.session.setPending({pending});

        QCOMPARE(failureOf(home.pairing.linkAssignment(outdated, std::nullopt)),
                 QStringLiteral("家庭分配已变化，请刷新后重新选择。"));
        // The refusal must not use up the entry, since the same pending assignment is linked next.
        QCOMPARE(home.session.pending().size(), 1);

        awaitCloud(home.pairing.linkAssignment(pending, std::nullopt));
        QVERIFY(home.session.pending().isEmpty());
        // The new profile is found by its `child`, which holds the household's id for the child,
        // not by the profile's own id.
        const auto linked = std::find_if(home.session.profiles().cbegin(), home.session.profiles().cend(),
                                         [&](const ChildProfile &profile) { return profile.child == pending.child.id; });
        QVERIFY(linked != home.session.profiles().cend());
    }
};

KIVORA_REGISTER_TEST(MacPairingAssignmentTest)
#include "MacPairingAssignmentTest.moc"
