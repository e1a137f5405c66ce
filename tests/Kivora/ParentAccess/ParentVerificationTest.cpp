/*
 * Runs the parent check end to end against an in-memory keychain and a hand-moved clock, and
 * compares three things: the card's message, the answer handed back, and the lines in the security
 * journal. A case first stores a PIN record, then builds ParentAccess, then starts an
 * authorization and acts on the card by PIN or fingerprint. The answer is an optional: empty while
 * the card is pending, then true or false. Outcomes arrive through the event loop, so the cases
 * wait for them instead of reading them at once. Lock-outs are crossed by advancing the clock, not
 * by real waiting.
 */
#include "tests/Kivora/ParentAccess/ParentAccessFixture.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The ways a parent's secret is checked against the parent PIN record's attempts.
enum class CheckPath { verification, change, securityAnswer };

} // namespace

// QTest data columns store their values in QVariant, so the enum must be a known metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(CheckPath)

class ParentVerificationTest : public QObject {
    Q_OBJECT

    static inline const QString quitTitle = QStringLiteral("退出 Kivora");
    static inline const QString wrongPINText = QStringLiteral("管理员 PIN 不正确。");
    // Compared with startsWith only, so the part of the message after this prefix is left
    // unchecked.
    static inline const QString lockoutStart = QStringLiteral("尝试次数过多，请在 ");

    const ParentSecrets &secrets = ParentSecrets::shared();

private slots:
    // Files flagged append-only can be neither deleted nor rewritten, so the flags under the data
    // root are taken off once, after the last case.
    void cleanupTestCase() { test::clearAppendOnlyFlags(AppPaths::dataRoot()); }

    void init()
    {
        // A new backend for each case and each data row, so neither a PIN record nor its failure
        // count carries over. It has to be in place before the case stores its record.
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
        m_clock = std::make_unique<ManualClock>();
        Clock::setCurrent(m_clock.get());
    }

    void cleanup()
    {
        // Clock was given a raw pointer to m_clock. Unsetting it here matters because the next
        // init() destroys the old clock when it assigns a new one.
        Clock::setCurrent(nullptr);
        Keychain::setSharedBackendForTesting(nullptr);
    }

    void withoutParentPINNothingIsAsked()
    {
        ParentAccess access;
        const PendingAnswer pending = startAuthorize(access.admin, quitTitle, true);
        QTRY_COMPARE(*pending.answer, std::optional<bool>(true));
        QVERIFY(!access.challenge.hasRequest());
        QVERIFY(access.securityLines().isEmpty());
    }

    void aWrongPINThenTheRightOneIsJournaledAndAnsweredOnce()
    {
        secrets.storeRecord();
        ParentAccess access;
        const PendingAnswer pending = startAuthorize(access.admin, QStringLiteral("进入家长管理中心"), false);
        QVERIFY(access.challenge.hasRequest());
        QCOMPARE(access.challenge.request()->prompt, MacAdmin::pinPrompt);
        QVERIFY(!access.challenge.request()->offersTouch());
        // A wrong PIN leaves the same card open, which is why the next line can submit again
        // without a new authorization.
        QCOMPARE(submitted(access, "1111"), wrongPINText);
        QCOMPARE(submitted(access, "2468"), QString());
        QTRY_COMPARE(*pending.answer, std::optional<bool>(true));
        // The order counts: the failed try comes first, then the pass. The detail joins the title
        // of the request with the reason or the means, here the PIN.
        const QList<QPair<QString, QString>> expected{
            {"家长验证失败", "进入家长管理中心 · 管理员 PIN 不正确。"},
            {"家长验证通过", "进入家长管理中心 · PIN"},
        };
        QCOMPARE(access.securityLines(), expected);
    }

    void aSecondVerificationIsRefusedWhileACardIsPending()
    {
        secrets.storeRecord();
        ParentAccess access;
        const PendingAnswer first = startAuthorize(access.admin, quitTitle, true);
        QCOMPARE(submitted(access, "1111"), wrongPINText);
        // Kept to show that the second request neither replaces nor restarts the card: the id, the
        // wrong-PIN message and the still empty first answer must all survive it.
        const QUuid pendingID = access.challenge.request()->id;

        const PendingAnswer second = startAuthorize(access.admin, QStringLiteral("本次解除学习锁定"), true);
        QTRY_COMPARE(*second.answer, std::optional<bool>(false));
        QCOMPARE(access.challenge.request()->id, pendingID);
        QCOMPARE(access.challenge.message(), std::optional<QString>(wrongPINText));
        QVERIFY(!first.answer->has_value());
        QCOMPARE(access.securityLines().last(), (QPair<QString, QString>{"家长验证取消", "本次解除学习锁定"}));
    }

    void aSuccessThatCannotBeJournaledIsRefused()
    {
        secrets.storeRecord();
        ParentAccess access;
        const PendingAnswer pending = startAuthorize(access.admin, quitTitle, true);
        {
            // The disk takes no more bytes: the success line cannot be written.
            const FileSizeLimit full(QFileInfo(ParentAccess::journalPath()).size());
            // The limit equals the journal's present size (0 if there is no file yet), so even one
            // appended byte fails. The right PIN then gives the journal error and not an approval.
            QCOMPARE(submitted(access, "2468"), MacAdmin::journalFailure);
        }
        QVERIFY(access.challenge.hasRequest());
        QVERIFY(!pending.answer->has_value());
        QVERIFY(access.securityLines().isEmpty());

        // The limit ended with the block above, so the same PIN on the same card now succeeds. The
        // earlier try has used up neither the request nor the answer.
        QCOMPARE(submitted(access, "2468"), QString());
        QTRY_COMPARE(*pending.answer, std::optional<bool>(true));
    }

    // Screen sleep or a user switch ends the card while the PIN is still being checked:
    // the check's outcome arrives after the cancel and must change nothing.
    void aCheckThatOutlivesItsCardIsNeitherJournaledNorAnswered_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::newRow("right PIN") << QStringLiteral("2468");
        QTest::newRow("wrong PIN") << QStringLiteral("1111");
    }

    void aCheckThatOutlivesItsCardIsNeitherJournaledNorAnswered()
    {
        QFETCH(QString, pin);
        secrets.storeRecord();
        ParentAccess access;
        const PendingAnswer pending = startAuthorize(access.admin, quitTitle, true);
        // Calls submit() directly because submitted() would wait for the check to end, and the
        // card must be closed while that check is still running.
        access.challenge.submit(pin);
        QVERIFY(access.challenge.checkingPIN());
        access.challenge.finish(false);
        // The check has to run out before the journal is read; otherwise a line it wrote late
        // would go unnoticed.
        QTRY_VERIFY(!access.challenge.checkingPIN());
        QCOMPARE(*pending.answer, std::optional<bool>(false));
        const QList<QPair<QString, QString>> expected{{"家长验证取消", quitTitle}};
        QCOMPARE(access.securityLines(), expected);
    }

    void lockOutHoldsOnEveryWayThePINIsChecked_data()
    {
        QTest::addColumn<CheckPath>("path");
        QTest::addColumn<QString>("mismatch");
        // The wrong-secret text differs by path, so it travels with the row: the two PIN paths
        // share one message and the security answer has its own.
        QTest::newRow("parent verification") << CheckPath::verification << wrongPINText;
        QTest::newRow("PIN change with the current PIN") << CheckPath::change << wrongPINText;
        QTest::newRow("security answer") << CheckPath::securityAnswer << QStringLiteral("安全问题答案不正确。");
    }

    void lockOutHoldsOnEveryWayThePINIsChecked()
    {
        QFETCH(CheckPath, path);
        QFETCH(QString, mismatch);
        secrets.storeRecord([this](LocalPIN &record) {
            record.recoveryQuestion = QStringLiteral("最喜欢的玩具？");
            record.recoveryAnswer = secrets.answer;
            record.biometricState = QByteArrayLiteral("reader-1:finger-a");
        });
        ParentAccess access;
        // Tries one and two report a plain mismatch. The third raises the stored count to 3 and
        // reports the lock-out instead of the mismatch.
        QCOMPARE(attempt(access, path, false), mismatch);
        QCOMPARE(attempt(access, path, false), mismatch);
        QVERIFY2(attempt(access, path, false).startsWith(lockoutStart), "the third failure locks out");
        QCOMPARE(LocalPIN::load().attempts.failures, 3);

        // One second short of 300, the right secret is still turned away, and that refusal must
        // not raise the count to 4. Two more seconds make 301, past the end, where the right
        // secret passes and sets the count back to 0.
        m_clock->advance(299);
        QVERIFY2(attempt(access, path, true).startsWith(lockoutStart), "the right answer waits for the lock-out");
        QCOMPARE(LocalPIN::load().attempts.failures, 3);

        m_clock->advance(2);
        QCOMPARE(attempt(access, path, true), QString());
        QCOMPARE(LocalPIN::load().attempts.failures, 0);
    }

    void theFingerprintWaitsOutALockOut()
    {
        secrets.storeRecord([this](LocalPIN &record) {
            record.biometricState = QByteArrayLiteral("reader-1:finger-a");
            // Puts the record straight into a lock-out, with 3 failures and 300 s to run, without
            // typing wrong PINs first.
            record.attempts = {3, Date::now().addingSeconds(300)};
        });
        ParentAccess access;
        const PendingAnswer pending = startAuthorize(access.admin, QStringLiteral("本次解除学习锁定"), true);
        QVERIFY(access.challenge.request()->offersTouch());
        access.challenge.startTouch();
        QTRY_VERIFY(access.challenge.message().value_or(QString()).startsWith(lockoutStart));
        // The lock-out is looked at before the sensor is asked, so no scan may have been started.
        // At 301 s the scan goes ahead, and its success clears the failures just as a right PIN
        // does.
        QCOMPARE(access.biometrics.evaluations, 0);

        m_clock->advance(301);
        access.challenge.startTouch();
        QTRY_COMPARE(*pending.answer, std::optional<bool>(true));
        QCOMPARE(LocalPIN::load().attempts.failures, 0);
        QCOMPARE(access.securityLines().last(), (QPair<QString, QString>{"家长验证通过", "本次解除学习锁定 · Touch ID"}));
    }

    void theFingerprintIsOfferedOnlyWhenAllowedAndBound_data()
    {
        QTest::addColumn<bool>("allowTouch");
        QTest::addColumn<bool>("bound");
        QTest::newRow("allowed and bound") << true << true;
        QTest::newRow("allowed, not bound") << true << false;
        QTest::newRow("bound, not allowed") << false << true;
    }

    void theFingerprintIsOfferedOnlyWhenAllowedAndBound()
    {
        QFETCH(bool, allowTouch);
        QFETCH(bool, bound);
        secrets.storeRecord([bound](LocalPIN &record) {
            if (bound)
                record.biometricState = QByteArrayLiteral("reader-1:finger-a");
        });
        ParentAccess access;
        startAuthorize(access.admin, quitTitle, allowTouch);
        // Both conditions are needed: a bound finger is not offered when the caller disallows
        // touch, and allowing touch offers nothing without a binding.
        QCOMPARE(access.challenge.request()->offersTouch(), allowTouch && bound);
    }

    void aBindingEndsWhenTheEnrolledFingersChange()
    {
        secrets.storeRecord([](LocalPIN &record) { record.biometricState = QByteArrayLiteral("reader-1:finger-a"); });
        ParentAccess access;
        // The record was bound to finger-a alone, while the sensor now reports finger-a and
        // finger-b. The two states no longer match, so touch is refused before any scan and the
        // refusal is journaled as a failure.
        access.biometrics.state = QByteArrayLiteral("reader-1:finger-a,finger-b");
        const PendingAnswer pending = startAuthorize(access.admin, quitTitle, true);
        access.challenge.startTouch();
        QTRY_COMPARE(access.challenge.message(), std::optional<QString>(MacAdmin::unboundTouch));
        QCOMPARE(access.biometrics.evaluations, 0);
        QVERIFY(!pending.answer->has_value());
        QCOMPARE(access.securityLines().last(), (QPair<QString, QString>{"家长验证失败", "退出 Kivora · Touch ID"}));
        // The PIN pad stays usable.
        QCOMPARE(submitted(access, "2468"), QString());
        QTRY_COMPARE(*pending.answer, std::optional<bool>(true));
    }

    void aBindingChangedDuringTheScanIsRefused()
    {
        secrets.storeRecord([](LocalPIN &record) { record.biometricState = QByteArrayLiteral("reader-1:finger-a"); });
        ParentAccess access;
        // Removes the binding from the stored record while the scan is under way. A scan that
        // succeeds is therefore not enough: the record must still hold the binding when the result
        // comes in.
        access.biometrics.beforeAnswer = [] {
            LocalPIN record = LocalPIN::load();
            record.biometricState.reset();
            record.save();
        };
        const PendingAnswer pending = startAuthorize(access.admin, quitTitle, true);
        access.challenge.startTouch();
        QTRY_COMPARE(access.challenge.message(), std::optional<QString>(MacAdmin::touchBindingChanged));
        QVERIFY(!pending.answer->has_value());
    }

    void closingTheCardWithdrawsTheScanAndJournalsOnlyTheCancel()
    {
        secrets.storeRecord([](LocalPIN &record) { record.biometricState = QByteArrayLiteral("reader-1:finger-a"); });
        ParentAccess access;
        // Holds the scan open so that it is still unanswered when the card is closed.
        access.biometrics.hold.close();
        const PendingAnswer pending = startAuthorize(access.admin, quitTitle, true);
        access.challenge.startTouch();
        QTRY_COMPARE(access.biometrics.evaluations, 1);
        access.challenge.finish(false);
        // Compared without waiting, so finish() must withdraw the scan before it returns.
        QCOMPARE(access.biometrics.cancels, 1);
        QTRY_COMPARE(*pending.answer, std::optional<bool>(false));
        // Leaves time for a late scan result to reach the journal; the list below must still hold
        // the cancel alone.
        QTest::qWait(20);
        const QList<QPair<QString, QString>> expected{{"家长验证取消", quitTitle}};
        QCOMPARE(access.securityLines(), expected);
    }

    void aDamagedRecordAsksForTheAdministrator_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<AdministratorRight::Answer>("answer");
        QTest::addColumn<bool>("verified");
        // Well-formed JSON whose verifier is unusable, as opposed to the rows whose bytes do not
        // decode at all. Both kinds must count as damaged.
        const QByteArray noVerifier = R"({"verifier":{"salt":"AA==","digest":"AA=="},"attempts":{"failures":0,"until":0}})";
        QTest::newRow("undecodable, granted") << QByteArray("not a record") << AdministratorRight::Answer::granted << true;
        QTest::newRow("malformed verifier, granted") << noVerifier << AdministratorRight::Answer::granted << true;
        QTest::newRow("undecodable, refused") << QByteArray("not a record") << AdministratorRight::Answer::refused << false;
        QTest::newRow("undecodable, no authority")
            << QByteArray("not a record") << AdministratorRight::Answer::unavailable << false;
    }

    void aDamagedRecordAsksForTheAdministrator()
    {
        QFETCH(QByteArray, stored);
        QFETCH(AdministratorRight::Answer, answer);
        QFETCH(bool, verified);
        // Stored before ParentAccess is built, and past LocalPIN::save(), since the bytes are not
        // a valid record.
        storeRaw(stored);
        ParentAccess access;
        QCOMPARE(access.admin.problemText(), LocalPIN::damagedText);
        QVERIFY(access.admin.damaged());
        access.administrator.answer = answer;
        const PendingAnswer pending = startAuthorize(access.admin, quitTitle, true);
        QTRY_COMPARE(*pending.answer, std::optional<bool>(verified));
        // No PIN card appears, because a damaged record has no PIN to compare with. The
        // administrator is asked exactly once, and both a refusal and a missing authority end in
        // false with the same journal line.
        QVERIFY(!access.challenge.hasRequest());
        QCOMPARE(access.administrator.requests, 1);
        const QPair<QString, QString> line = verified
            ? QPair<QString, QString>{"家长验证通过", "退出 Kivora · macOS 管理员验证"}
            : QPair<QString, QString>{"家长验证失败", "退出 Kivora · 钥匙串中的 PIN 数据无效。"};
        QCOMPARE(access.securityLines(), (QList<QPair<QString, QString>>{line}));
    }

private:
    static void storeRaw(const QByteArray &document)
    {
        Keychain::shared().store(QString::fromLatin1(LocalPIN::keychainService),
                                 QString::fromLatin1(LocalPIN::keychainAccount), document);
    }

    /// Types `pin` on the pending card: the card's message afterwards, or empty when the
    /// request ended.
    static QString submitted(ParentAccess &access, const QString &pin)
    {
        access.challenge.submit(pin);
        // Keeps the event loop running for up to 10 s while the check works. On a timeout the
        // returned text equals none of the expected messages, so the caller's comparison fails.
        if (!QTest::qWaitFor([&] { return !access.challenge.checkingPIN(); }, 10000))
            return QStringLiteral("the PIN check did not end");
        // A card that is open but shows no message also gives an empty string, so cases expecting
        // success go on to check the answer or the failure count.
        return access.challenge.hasRequest() ? access.challenge.message().value_or(QString()) : QString();
    }

    /// One try on `path` with the right or a wrong secret: the refusal, or empty.
    QString attempt(ParentAccess &access, CheckPath path, bool right)
    {
        switch (path) {
        case CheckPath::verification:
            // The card stays open after a wrong PIN, so later tries reuse it; a second
            // authorization would be refused while the first is pending.
            if (!access.challenge.hasRequest())
                startAuthorize(access.admin, quitTitle, false);
            return submitted(access, right ? QStringLiteral("2468") : QStringLiteral("1111"));
        case CheckPath::change:
            // A successful try replaces the PIN, so a case must make it last: 2468 is not the
            // right PIN afterwards.
            return failureOf(access.admin.changePIN(right ? QStringLiteral("2468") : QStringLiteral("1111"), secrets.newPIN, false));
        case CheckPath::securityAnswer:
            // The right answer is typed with a space on each side and must be accepted in that
            // form.
            return failureOf(access.admin.resetLocalPIN(right ? QStringLiteral(" 小熊 ") : QStringLiteral("大熊"), secrets.newPIN));
        }
        return QStringLiteral("unknown path");
    }

    // Owns the clock that Clock::setCurrent() only points to, so it must outlive every use between
    // init() and cleanup().
    std::unique_ptr<ManualClock> m_clock;
};

KIVORA_REGISTER_TEST(ParentVerificationTest)
#include "ParentVerificationTest.moc"
