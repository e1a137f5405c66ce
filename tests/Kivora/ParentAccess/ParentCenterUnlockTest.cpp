/*
 * Plays the ways into the parent centre against a real MacAdmin with a keychain in memory and
 * fakes for the fingerprint reader and the administrator right. A test stores the PIN record and
 * entry method it needs, builds ParentAccess, starts the unlock as a coroutine that runs on, and
 * then answers the challenge or the alert as a parent would while the QTRY macros turn the event
 * loop. Some tests go through LockedParentSettingsState, which puts locking and recovery on top of
 * the same MacAdmin. The last one runs TrainingWindowGuard alone, with lambdas in place of its
 * services.
 */
#include "tests/Kivora/ParentAccess/ParentAccessFixture.h"
#include "Kivora/ParentAccess/LockedParentSettingsState.h"
#include "Kivora/ParentAccess/TrainingWindowGuard.h"
#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString phoneFamilyText = QStringLiteral("2C9D4E61-7A0B-4F3E-8D21-5B6C7E8F9A10");

// Takes raw bytes instead of a ParentEntryMethod, so that malformed values can be stored the same
// way as valid ones.
void storeEntryMethod(const QByteArray &bytes)
{
    DeviceSecret::store(bytes, QString::fromLatin1(DeviceSecret::Account::parentCenterEntryMethod));
}

QByteArray phoneMethodBytes()
{
    return Json::serialize(ParentEntryMethod::phone(QUuid::fromString(phoneFamilyText)).toJson());
}

using UnlockOutcome = std::shared_ptr<std::optional<std::optional<ParentCenterAccess>>>;

// The outer optional tells whether the unlock has ended, the inner one whether it gave access. An
// empty outer one is an unlock still running; an empty inner one is an entry that ended with
// nothing. The shared pointer is taken by value, so the coroutine can still write its outcome
// after the test function has returned.
QCoro::Task<> keepUnlock(MacAdmin &admin, UnlockOutcome outcome)
{
    QCoro::Task<std::optional<ParentCenterAccess>> unlocking = admin.unlockParentCenter();
    *outcome = co_await unlocking;
}

/// Starts the unlock and gives where its outcome will be.
UnlockOutcome startUnlock(MacAdmin &admin)
{
    auto outcome = std::make_shared<std::optional<std::optional<ParentCenterAccess>>>();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. `admin` is held by reference and has to outlive it.
    keepUnlock(admin, outcome);
    return outcome;
}

} // namespace

/// Entering the parent centre by the stored entry method, the locked settings' recovery
/// save, and the training window's close guard.
class ParentCenterUnlockTest : public QObject {
    Q_OBJECT

    const ParentSecrets &secrets = ParentSecrets::shared();

private slots:
    void cleanupTestCase() { test::clearAppendOnlyFlags(AppPaths::dataRoot()); }

    // QtTest calls this before each test function and each data row, so a row begins with no PIN
    // and no entry method.
    void init() { Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>()); }
    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void withoutAPINTheCentreOpensForSetupWithoutAsking()
    {
        ParentAccess access;
        const UnlockOutcome outcome = startUnlock(access.admin);
        QTRY_VERIFY(outcome->has_value());
        // The first star follows the shared pointer, the second opens the outer optional; what is
        // compared is the inner one. The wait above makes sure that there is an outcome to open.
        QCOMPARE(**outcome, std::optional(ParentCenterAccess::Setup));
        QVERIFY(!access.challenge.hasRequest());
        QVERIFY(!access.alerts.shown());
    }

    void theRightPINAuthorizesAndARefusedRequestGivesNothing()
    {
        secrets.storeRecord();
        ParentAccess access;
        UnlockOutcome outcome = startUnlock(access.admin);
        QTRY_VERIFY(access.challenge.hasRequest());
        QCOMPARE(access.challenge.request()->title, MacAdmin::parentCenterTitle);
        QVERIFY(!access.challenge.request()->offersTouch());
        access.challenge.submit(QStringLiteral("1111"));
        // The message is the sign that the wrong PIN has been checked. Looking at the outcome
        // before it came would prove nothing. The request stays open after it, so the same one
        // takes 2468 next.
        QTRY_VERIFY(access.challenge.message().has_value());
        QVERIFY(!outcome->has_value());
        access.challenge.submit(QStringLiteral("2468"));
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, std::optional(ParentCenterAccess::Authorized));

        outcome = startUnlock(access.admin);
        QTRY_VERIFY(access.challenge.hasRequest());
        access.challenge.finish(false);
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, std::optional<ParentCenterAccess>());
        QVERIFY(!access.alerts.shown());
    }

    void aSwitchToPhoneApprovalDuringThePINPromptCancelsTheEntry()
    {
        secrets.storeRecord();
        ParentAccess access;
        const UnlockOutcome outcome = startUnlock(access.admin);
        QTRY_VERIFY(access.challenge.hasRequest());
        // The method changes between the prompt and the PIN. 2468 is right, yet the entry gives
        // nothing, so the unlock may not rely on the method it started with: a PIN asked for under
        // the old method must not open the centre under the new one.
        storeEntryMethod(phoneMethodBytes());
        access.challenge.submit(QStringLiteral("2468"));
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, std::optional<ParentCenterAccess>());
    }

    void unreadableSettingsShowTheAlertAndGiveNothing_data()
    {
        QTest::addColumn<bool>("hasPIN");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("damaged");
        // Two rows break the entry method, once with text that is not JSON and once with an object
        // naming both cases. The third stores no method and breaks the PIN record instead.
        QTest::newRow("malformed method, no PIN") << false << QByteArray("phone") << false;
        QTest::newRow("malformed method, PIN") << true << QByteArray(R"({"pin":{},"phone":{}})") << false;
        QTest::newRow("damaged PIN record") << true << QByteArray() << true;
    }

    void unreadableSettingsShowTheAlertAndGiveNothing()
    {
        QFETCH(bool, hasPIN);
        QFETCH(QByteArray, stored);
        QFETCH(bool, damaged);
        if (hasPIN && !damaged)
            secrets.storeRecord();
        // Empty bytes mean that no item is stored at all, which differs from an item with empty
        // content.
        if (!stored.isEmpty())
            storeEntryMethod(stored);
        // Writes past LocalPIN::save(), which could only produce a readable record.
        if (damaged)
            Keychain::shared().store(QString::fromLatin1(LocalPIN::keychainService),
                                     QString::fromLatin1(LocalPIN::keychainAccount), QByteArrayLiteral("not a record"));
        ParentAccess access;
        const UnlockOutcome outcome = startUnlock(access.admin);
        QTRY_VERIFY(access.alerts.shown());
        QCOMPARE(access.alerts.message(), MacAdmin::unreadableEntrySettings);
        QVERIFY(!access.alerts.informativeText().isEmpty());
        if (damaged)
            QCOMPARE(access.alerts.informativeText(), LocalPIN::damagedText);
        QVERIFY(!access.challenge.hasRequest());
        // The unlock waits for the alert: it has no outcome while the alert is shown, and ends
        // with an empty one once it is answered.
        QVERIFY(!outcome->has_value());
        access.alerts.answer(0);
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, std::optional<ParentCenterAccess>());
    }

    void phoneApprovalWithoutAPairedComputerNeverOpensTheCentre()
    {
        secrets.storeRecord();
        storeEntryMethod(phoneMethodBytes());
        ParentAccess access;
        const UnlockOutcome outcome = startUnlock(access.admin);
        QTRY_VERIFY(access.challenge.hasRequest());
        QVERIFY(access.challenge.request()->isPhone());
        QTRY_COMPARE(access.challenge.message(), std::optional(MacAdmin::notPaired));
        // The request stays open with its message. The pause gives an unlock that wrongly went on
        // the time to show itself before the request is ended by hand.
        QTest::qWait(50);
        QVERIFY(!outcome->has_value());
        access.challenge.finish(false);
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, std::optional<ParentCenterAccess>());
        QVERIFY(access.securityLines().isEmpty());
    }

    void theLockedSettingsUnlockIntoTheCentreAndLockAgain()
    {
        secrets.storeRecord();
        ParentAccess access;
        LockedParentSettingsState settings(access.admin);
        QVERIFY(!settings.unlocked());
        QVERIFY(!settings.autoLockEnabled());
        settings.unlock();
        QTRY_VERIFY(access.challenge.hasRequest());
        access.challenge.submit(QStringLiteral("2468"));
        QTRY_VERIFY(settings.unlocked());
        QCOMPARE(settings.access(), std::optional(ParentCenterAccess::Authorized));
        QVERIFY(settings.autoLockEnabled());
        settings.lock();
        QVERIFY(!settings.unlocked());

        // An entry still running when the settings lock grants nothing.
        settings.unlock();
        QTRY_VERIFY(access.challenge.hasRequest());
        settings.lock();
        access.challenge.submit(QStringLiteral("2468"));
        // The request going away shows that the right PIN was taken. The pause after it lets the
        // rest of the unlock run, which is the part that could open the settings again.
        QTRY_VERIFY(!access.challenge.hasRequest());
        QTest::qWait(50);
        QVERIFY(!settings.unlocked());
    }

    void theCentreOpenedForSetupIsNotAutoLockedUntilAPINExists()
    {
        ParentAccess access;
        LockedParentSettingsState settings(access.admin);
        settings.unlock();
        QTRY_VERIFY(settings.unlocked());
        QCOMPARE(settings.access(), std::optional(ParentCenterAccess::Setup));
        QVERIFY(!settings.autoLockEnabled());
        QCOMPARE(failureOf(access.admin.changePIN(QString(), secrets.pin, false)), QString());
        // The access is still the one given for setup; a PIN stored through the same MacAdmin is
        // enough to turn the auto-lock on, with no new entry.
        QVERIFY(settings.autoLockEnabled());
    }

    void theRecoveryQuestionNeedsABoundFingerprint_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("offered");
        QTest::newRow("fingerprint bound") << true << true;
        QTest::newRow("no fingerprint") << false << false;
    }

    void theRecoveryQuestionNeedsABoundFingerprint()
    {
        QFETCH(bool, bound);
        QFETCH(bool, offered);
        secrets.storeRecord([&](LocalPIN &record) {
            record.recoveryQuestion = QStringLiteral("第一只玩具叫什么？");
            record.recoveryAnswer = secrets.answer;
            if (bound)
                record.biometricState = QByteArrayLiteral("reader-1:finger-a");
        });
        ParentAccess access;
        LockedParentSettingsState settings(access.admin);
        // Left over from an earlier try: starting the recovery has to clear it, as the empty
        // answer below shows.
        settings.setAnswer(QStringLiteral("旧的"));
        settings.startRecovery();
        QVERIFY(settings.recovery());
        QVERIFY(settings.autoLockEnabled());
        QCOMPARE(settings.hasQuestion(), offered);
        // The record holds the question in both rows. Without a bound fingerprint the text is
        // withheld too, not just the offer.
        QCOMPARE(settings.questionText(), offered ? QStringLiteral("第一只玩具叫什么？") : QString());
        QCOMPARE(settings.answer(), QString());
        QVERIFY(!settings.useQuestion());
    }

    void theRecoverySaveNeedsTheResetPathAndTheAdministrator()
    {
        secrets.storeRecord();
        ParentAccess access;
        LockedParentSettingsState settings(access.admin);
        settings.startRecovery();
        // The current PIN is right here, but the last argument does not choose the reset, and the
        // recovery accepts no other way.
        QCOMPARE(failureOf(settings.commitPIN(QStringLiteral("2468"), secrets.newPIN, false)),
                 LockedParentSettingsState::resetNotChosen);
        QVERIFY(settings.recovery());

        access.administrator.answer = AdministratorRight::Answer::refused;
        // A refusal leaves both sides as they were: the old verifier stays stored and the recovery
        // stays open for the next try.
        QVERIFY(!failureOf(settings.commitPIN(QString(), secrets.newPIN, true)).isEmpty());
        QCOMPARE(LocalPIN::load().verifier, std::optional(secrets.pin));
        QVERIFY(settings.recovery());

        access.administrator.answer = AdministratorRight::Answer::granted;
        QCOMPARE(failureOf(settings.commitPIN(QString(), secrets.newPIN, true)), QString());
        QCOMPARE(LocalPIN::load().verifier, std::optional(secrets.newPIN));
        QVERIFY(!settings.recovery());
        // Saving a new PIN ends the recovery but opens nothing; the parent still has to enter with
        // it.
        QVERIFY(!settings.unlocked());
    }

    void theCloseGuardAsksOnceAndClosesAfterTheParent()
    {
        bool lockActive = false;
        bool requestShown = false;
        QList<QString> asked;
        std::shared_ptr<QPromise<bool>> answer;
        TrainingWindowGuard guard({
            .learningLockActive = [&] { return lockActive; },
            .verificationShown = [&] { return requestShown; },
            .authorize = [&](QString title, QWindow *) -> QCoro::Task<bool> {
                asked.append(title);
                // Each question gets a new promise, kept outside the coroutine so that the test
                // can answer it. After the wait the coroutine uses only its own future, so a later
                // question does not disturb an earlier one.
                answer = std::make_shared<QPromise<bool>>();
                answer->start();
                QFuture<bool> verified = answer->future();
                const bool result = co_await verified;
                co_return result;
            },
        });
        QWindow window;
        window.resize(200, 200);
        window.show();
        // QWindow::close() sends no close event before the platform window exists, so the window
        // has to be up before the guard can refuse anything.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        guard.setWindow(&window);

        // Held by the learning lock, or under another verification: refused, nobody asked.
        lockActive = true;
        QVERIFY(!window.close());
        lockActive = false;
        requestShown = true;
        QVERIFY(!guard.askToClose(&window));
        requestShown = false;
        QVERIFY(asked.isEmpty());

        // Two quick clicks: one verification.
        QVERIFY(!window.close());
        QVERIFY(!window.close());
        QCOMPARE(asked, QList<QString>{TrainingWindowGuard::closeTitle});
        QVERIFY(guard.pending());
        // A refused parent ends the pending state and leaves the window open, which is what lets a
        // later click ask again.
        answer->addResult(false);
        answer->finish();
        QTRY_VERIFY(!guard.pending());
        QVERIFY(window.isVisible());

        // A later click asks again; the verified parent closes the window.
        QVERIFY(!window.close());
        QCOMPARE(asked.size(), 2);
        answer->addResult(true);
        answer->finish();
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!guard.pending());
        // The approval is used up by the close it was given for; left standing, it would let the
        // next close through without a question.
        QVERIFY(!guard.approved());
    }
};

KIVORA_REGISTER_TEST(ParentCenterUnlockTest)
#include "ParentCenterUnlockTest.moc"
