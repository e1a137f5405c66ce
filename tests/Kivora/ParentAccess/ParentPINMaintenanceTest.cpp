/*
 * Covers changes of the parent PIN and of what is kept with it: the fingerprint binding, the local
 * recovery PIN and the entry method. A change runs through MacAdmin::changePIN, whose last
 * argument chooses the administrator's reset over the current PIN, or through resetLocalPIN with
 * the security answer. A family PIN exists twice, in the cloud store played by FakeFamilyPINStore
 * and in the LocalPIN record that mirrors it. The tests compare that record, the pairing's epoch
 * and changing flag, and the security lines of the journal. Operations to be caught half way are
 * started with runKeepingFailure; the others run to their end in failureOf.
 */
#include "tests/Kivora/ParentAccess/ParentAccessFixture.h"
#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/SystemInfo/SystemInfo.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <memory>

using namespace kivora;
using namespace kivora::test;

class ParentPINMaintenanceTest : public QObject {
    Q_OBJECT

    static inline const QString familyFamilyID = QStringLiteral("6B1F39E4-1D3C-4C2B-9E55-3E8C1A2B4D01");

    const ParentSecrets &secrets = ParentSecrets::shared();

private slots:
    void cleanupTestCase() { test::clearAppendOnlyFlags(AppPaths::dataRoot()); }

    void init()
    {
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
        // The login item is a real file that outlives a ParentAccess. One left by an earlier test
        // would hide whether this one's change registered it. Removing a file that is not there
        // only returns false.
        QFile::remove(SystemInfo::loginItemPath());
    }

    void cleanup() { Keychain::setSharedBackendForTesting(nullptr); }

    void theFirstPINIsSetWithoutAskingAndRegistersTheLoginItem()
    {
        ParentAccess access;
        // No record is stored yet, so the empty current PIN is accepted and the administrator is
        // not needed.
        QCOMPARE(failureOf(access.admin.changePIN(QString(), secrets.pin, false)), QString());
        QCOMPARE(LocalPIN::load().verifier, std::optional<PINVerifier>(secrets.pin));
        QVERIFY(access.admin.configured());
        QVERIFY(!access.pairing.changingPIN());
        // A new pairing starts at 0 and the change moves it on by one; the tests of a changed
        // account rely on this number.
        QCOMPARE(access.pairing.pinEpoch(), 1);
        QCOMPARE(access.securityLines(), (QList<QPair<QString, QString>>{{"设置家长 PIN", ""}}));
        QVERIFY(QFile::exists(SystemInfo::loginItemPath()));
    }

    // A parent access that was given no pairing keeps its PIN on this computer only, and
    // still lets one change run at a time.
    void withoutPairingThePINIsKeptHereOneChangeAtATime()
    {
        ParentAccess access;
        MacAdmin::Services services = access.services();
        // The second MacAdmin shares the other services with the fixture's own and differs only in
        // having no pairing.
        services.pairing = nullptr;
        MacAdmin admin(services);
        QCOMPARE(failureOf(admin.changePIN(QString(), secrets.pin, false)), QString());
        QCOMPARE(LocalPIN::load().verifier, std::optional<PINVerifier>(secrets.pin));
        QVERIFY(admin.configured());
        QVERIFY(QFile::exists(SystemInfo::loginItemPath()));

        // The stored PIN is checked off the main thread: the first change is still running.
        const std::shared_ptr<QString> firstFailure =
            runKeepingFailure(admin.changePIN(QStringLiteral("2468"), secrets.newPIN, false));
        QCOMPARE(failureOf(admin.changePIN(QStringLiteral("2468"), secrets.familyPIN, false)),
                 QStringLiteral("另一项 PIN 修改正在进行。"));
        // The text reads "running" until the change ends, so an empty one means that it finished
        // without failing.
        QTRY_COMPARE(*firstFailure, QString());
        // The record holds 1357 and not 8080: the refused change has written nothing.
        QCOMPARE(LocalPIN::load().verifier, std::optional<PINVerifier>(secrets.newPIN));
        // A third change goes through, so the first one gave up its hold when it ended. It also
        // starts from 1357, the PIN that the first one stored.
        QCOMPARE(failureOf(admin.changePIN(QStringLiteral("1357"), secrets.pin, false)), QString());
        // The fixture's pairing is still at its starting value, as the MacAdmin under test was
        // never given it.
        QCOMPARE(access.pairing.pinEpoch(), 0);
    }

    // Without a pairing there is no family to ask: the phone approval says how to pair.
    void withoutPairingThePhoneApprovalAsksToPair()
    {
        ParentAccess access;
        MacAdmin::Services services = access.services();
        services.pairing = nullptr;
        MacAdmin admin(services);
        QCOMPARE(failureOf(admin.authorizeByPhone(QUuid::fromString(familyFamilyID))), MacAdmin::notPaired);
        QVERIFY(access.securityLines().isEmpty());
    }

    void aChangeUnbindsTheFingerprint()
    {
        // The same state as the fake reader reports by default, so the fingerprint counts as bound
        // before the change.
        secrets.storeRecord([](LocalPIN &record) { record.biometricState = QByteArrayLiteral("reader-1:finger-a"); });
        ParentAccess access;
        QVERIFY(access.admin.touchEnabled());
        QCOMPARE(failureOf(access.admin.changePIN(QStringLiteral("2468"), secrets.newPIN, false)), QString());
        QVERIFY(!access.admin.touchEnabled());
        QCOMPARE(access.securityLines(), (QList<QPair<QString, QString>>{{"修改家长 PIN", ""}}));
        // Only setting the first PIN registers the login item. init() removed the file, and a
        // change of an existing PIN does not bring it back.
        QVERIFY(!QFile::exists(SystemInfo::loginItemPath()));
    }

    void aFamilyPINWithoutBindingIsChangedOnlyOnThePhone_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("refusal");
        // Both rows hold a family's PIN, and the form of the scope chooses the refusal: one
        // starting with "admin-" sends the parent to the phone, the other asks to confirm the
        // pairing first.
        QTest::newRow("household admin PIN") << "admin-" + familyFamilyID
                                             << QStringLiteral("请在家长手机的「设置 → 通用」修改家庭管理员 PIN。");
        QTest::newRow("earlier family pairing") << QStringLiteral("pairing-7") << QStringLiteral("请联网并确认家庭配对后修改 PIN。");
    }

    void aFamilyPINWithoutBindingIsChangedOnlyOnThePhone()
    {
        QFETCH(QString, scope);
        QFETCH(QString, refusal);
        // The record names a family, but the pairing gets no binding. Changing only the local copy
        // would part it from the family's PIN, so the change is refused although 2468 is right.
        secrets.storeRecord([scope](LocalPIN &record) { record.familyScope = scope; });
        ParentAccess access;
        QCOMPARE(failureOf(access.admin.changePIN(QStringLiteral("2468"), secrets.newPIN, false)), refusal);
        QCOMPARE(LocalPIN::load().verifier, std::optional<PINVerifier>(secrets.pin));
        // A refused change must give the flag back, or later changes would be turned away as well.
        QVERIFY(!access.pairing.changingPIN());
    }

    void aSecondChangeIsRefusedWhileTheFirstRuns()
    {
        secrets.storeRecord();
        ParentAccess access;
        FakeFamilyPINStore family;
        family.stored = secrets.pin;
        // Closed before the change starts, so that the change stops inside the cloud read and
        // stays there until the gate opens.
        family.holdRead.close();
        bindFamily(access, family);
        const std::shared_ptr<QString> firstFailure =
            runKeepingFailure(access.admin.changePIN(QStringLiteral("2468"), secrets.newPIN, false));
        QVERIFY(access.pairing.changingPIN());

        QCOMPARE(failureOf(access.admin.changePIN(QStringLiteral("2468"), secrets.familyPIN, false)),
                 QStringLiteral("另一项 PIN 修改正在进行。"));
        // The first change had already moved the epoch when it was held; the refused one must not
        // move it again, as a moved epoch would stop the first.
        QCOMPARE(access.pairing.pinEpoch(), 1);

        family.holdRead.open();
        QTRY_COMPARE(*firstFailure, QString());
        QCOMPARE(family.stored, std::optional<PINVerifier>(secrets.newPIN));
        QCOMPARE(LocalPIN::load().verifier, std::optional<PINVerifier>(secrets.newPIN));
        // The record was stored without a scope. The finished change takes it from the pairing's
        // binding, which marks the local copy as the family's PIN.
        QCOMPARE(LocalPIN::load().familyScope, std::optional<QString>("admin-" + familyFamilyID));
        QVERIFY(!access.pairing.changingPIN());
    }

    void anAccountChangeDuringTheChangeStopsIt_data()
    {
        QTest::addColumn<bool>("duringRead");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("while the family PIN is read") << true << QStringLiteral("账户已变化，请重试。");
        QTest::newRow("while the family PIN is written") << false << QStringLiteral("账户已变化，请刷新。");
    }

    void anAccountChangeDuringTheChangeStopsIt()
    {
        QFETCH(bool, duringRead);
        QFETCH(QString, refusal);
        secrets.storeRecord();
        ParentAccess access;
        FakeFamilyPINStore family;
        family.stored = secrets.pin;
        bindFamily(access, family);
        if (duringRead) {
            // Moving the epoch stands for the account change. The change is waiting for the read
            // at this moment and has to notice when it goes on.
            family.afterRead = [&access] { access.pairing.advancePINEpoch(); };
        } else {
            // The account changes while the cloud write is under way: after the read.
            family.afterRead = [&access, &family] {
                family.afterRead = nullptr;
                QMetaObject::invokeMethod(&access.pairing, [&access] { access.pairing.advancePINEpoch(); },
                                          Qt::QueuedConnection);
            };
        }
        QCOMPARE(failureOf(access.admin.changePIN(QStringLiteral("2468"), secrets.newPIN, false)), refusal);
        // A change noticed after the read stops before the cloud is touched, so there are 0
        // writes. In the other row the write has gone through, so there is 1, and the operation
        // still ends in a refusal.
        QCOMPARE(family.writes, duringRead ? 0 : 1);
        // The local mirror is never moved to the new PIN.
        QCOMPARE(LocalPIN::load().verifier, std::optional<PINVerifier>(secrets.pin));
        // Both ways of failing have to release the flag, like a change that succeeds.
        QVERIFY(!access.pairing.changingPIN());
    }

    void administratorResetIsAllowedOnlyWhenGranted_data()
    {
        QTest::addColumn<AdministratorRight::Answer>("answer");
        QTest::addColumn<bool>("familyScoped");
        QTest::newRow("granted, local PIN") << AdministratorRight::Answer::granted << false;
        QTest::newRow("granted, family PIN") << AdministratorRight::Answer::granted << true;
        QTest::newRow("refused") << AdministratorRight::Answer::refused << false;
        QTest::newRow("cancelled") << AdministratorRight::Answer::cancelled << false;
        QTest::newRow("no authority") << AdministratorRight::Answer::unavailable << false;
    }

    void administratorResetIsAllowedOnlyWhenGranted()
    {
        QFETCH(AdministratorRight::Answer, answer);
        QFETCH(bool, familyScoped);
        // The fingerprint and the two failed attempts are there to be cleared: a granted reset
        // drops both, and any other answer has to leave them in place.
        secrets.storeRecord([familyScoped](LocalPIN &record) {
            record.biometricState = QByteArrayLiteral("reader-1:finger-a");
            record.attempts.failures = 2;
            if (familyScoped)
                record.familyScope = "admin-" + familyFamilyID;
        });
        const LocalPIN before = LocalPIN::load();
        ParentAccess access;
        access.administrator.answer = answer;
        const QString failure = failureOf(access.admin.changePIN(QString(), secrets.newPIN, true));
        if (answer != AdministratorRight::Answer::granted) {
            QCOMPARE(failure, QStringLiteral("需要系统管理员验证。"));
            // Compares the whole record, so a reset that cleared the attempts or the fingerprint
            // before the administrator answered would fail here.
            QCOMPARE(LocalPIN::load(), before);
            QVERIFY(access.securityLines().isEmpty());
            return;
        }
        QCOMPARE(failure, QString());
        const LocalPIN after = LocalPIN::load();
        // A reset on this computer may not replace the family's PIN. With a family scope the
        // verifier stays 2468 and 1357 goes into localRecovery; without one 1357 becomes the
        // verifier and localRecovery stays empty.
        QCOMPARE(after.verifier, std::optional<PINVerifier>(familyScoped ? secrets.pin : secrets.newPIN));
        QCOMPARE(after.localRecovery, familyScoped ? std::optional<PINVerifier>(secrets.newPIN) : std::nullopt);
        QVERIFY(!after.biometricState);
        QCOMPARE(after.attempts.failures, 0);
        QVERIFY(!access.admin.touchEnabled());
        QCOMPARE(access.securityLines(), (QList<QPair<QString, QString>>{{"重置家长 PIN", "macOS 管理员验证"}}));
        // The new PIN is the one checked on this computer.
        const PendingAnswer pending = startAuthorize(access.admin, QStringLiteral("退出 Kivora"), false);
        // No wait is needed first: the started coroutine runs at once up to its first real wait,
        // and by then the request is there. In both granted rows 1357 is accepted, whether it was
        // stored as the verifier or as the local recovery PIN.
        access.challenge.submit(QStringLiteral("1357"));
        QTRY_COMPARE(*pending.answer, std::optional<bool>(true));
    }

    void anAdministratorRepairsADamagedRecord()
    {
        // Stored past LocalPIN::save(), so that loading finds an item it cannot read, which is not
        // the same as finding none.
        Keychain::shared().store(QString::fromLatin1(LocalPIN::keychainService),
                                 QString::fromLatin1(LocalPIN::keychainAccount), "not a record");
        ParentAccess access;
        QVERIFY(access.admin.damaged());
        QCOMPARE(failureOf(access.admin.changePIN(QString(), secrets.newPIN, true)), QString());
        // The same MacAdmin has to see the repair: the damage and its text go away without
        // building a new one.
        QVERIFY(!access.admin.damaged());
        QCOMPARE(access.admin.problemText(), QString());
        QVERIFY(access.admin.configured());
        QCOMPARE(LocalPIN::load().verifier, std::optional<PINVerifier>(secrets.newPIN));
    }

    void theSecurityAnswerResetKeepsTheFamilyPIN()
    {
        secrets.storeRecord([this](LocalPIN &record) {
            record.familyScope = "admin-" + familyFamilyID;
            record.recoveryQuestion = QStringLiteral("最喜欢的玩具？");
            record.recoveryAnswer = secrets.answer;
            record.biometricState = QByteArrayLiteral("reader-1:finger-a");
        });
        ParentAccess access;
        // The fake reader's default state equals the bound one and its scan is verified, so the
        // right answer is enough here.
        QCOMPARE(failureOf(access.admin.resetLocalPIN(QStringLiteral("小熊"), secrets.newPIN)), QString());
        const LocalPIN after = LocalPIN::load();
        QCOMPARE(after.verifier, std::optional<PINVerifier>(secrets.pin));
        QCOMPARE(after.localRecovery, std::optional<PINVerifier>(secrets.newPIN));
        // The reset relied on this fingerprint and drops it all the same: it was bound under the
        // old PIN and has to be bound again.
        QVERIFY(!after.biometricState);
        QCOMPARE(access.securityLines(), (QList<QPair<QString, QString>>{{"重置家长 PIN", "安全问题与 Touch ID"}}));
    }

    void theSecurityAnswerResetNeedsTheFingersBoundThen()
    {
        secrets.storeRecord([this](LocalPIN &record) {
            record.recoveryQuestion = QStringLiteral("最喜欢的玩具？");
            record.recoveryAnswer = secrets.answer;
            record.biometricState = QByteArrayLiteral("reader-1:finger-a");
        });
        ParentAccess access;
        // A finger was added since the binding, so the reader's state no longer equals the stored
        // one. The answer is right, yet the reset is refused: the new finger need not be the
        // parent's.
        access.biometrics.state = QByteArrayLiteral("reader-1:finger-a,finger-c");
        QCOMPARE(failureOf(access.admin.resetLocalPIN(QStringLiteral("小熊"), secrets.newPIN)), MacAdmin::unboundTouch);
        QCOMPARE(LocalPIN::load().verifier, std::optional<PINVerifier>(secrets.pin));
    }

    void bindingTheFingerprintFollowsTheParentsAnswers_data()
    {
        QTest::addColumn<int>("alertAnswer");
        QTest::addColumn<QByteArray>("readerState");
        QTest::addColumn<Biometrics::Outcome>("outcome");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("message");
        // Alert answer 0 is the first button, which goes on with the binding, and 1 turns it down.
        // Turning it down leaves no message, while a missing reader or a cancelled scan is
        // explained by one.
        QTest::newRow("confirmed and read") << 0 << QByteArray("reader-1:finger-a") << Biometrics::Outcome::verified
                                            << true << QString();
        QTest::newRow("alert cancelled") << 1 << QByteArray("reader-1:finger-a") << Biometrics::Outcome::verified
                                         << false << QString();
        QTest::newRow("no reader") << 0 << QByteArray() << Biometrics::Outcome::unavailable << false
                                   << MacAdmin::touchUnavailable;
        QTest::newRow("scan cancelled") << 0 << QByteArray("reader-1:finger-a") << Biometrics::Outcome::cancelled
                                        << false << MacAdmin::touchCancelled;
    }

    void bindingTheFingerprintFollowsTheParentsAnswers()
    {
        QFETCH(int, alertAnswer);
        QFETCH(QByteArray, readerState);
        QFETCH(Biometrics::Outcome, outcome);
        QFETCH(bool, bound);
        QFETCH(QString, message);
        secrets.storeRecord();
        ParentAccess access;
        // An empty state makes the fake reader report that it cannot evaluate, which is the row
        // without a reader.
        access.biometrics.state = readerState;
        access.biometrics.outcome = outcome;
        const std::shared_ptr<QString> failure = runKeepingFailure(access.admin.setTouchEnabled(true));
        QCOMPARE(access.challenge.request()->title, QStringLiteral("更改家长指纹设置"));
        // The fingerprint may not approve a change to its own setting, so only the PIN is
        // accepted.
        QVERIFY(!access.challenge.request()->offersTouch());
        access.challenge.submit(QStringLiteral("2468"));
        QTRY_VERIFY(access.alerts.shown());
        QCOMPARE(access.alerts.buttons().first(), QStringLiteral("仅有家长指纹，继续绑定"));
        access.alerts.answer(alertAnswer);
        // None of the four rows fails the operation itself. What went wrong is read from
        // loginMessageText() below.
        QTRY_COMPARE(*failure, QString());
        QCOMPARE(access.admin.touchEnabled(), bound);
        QCOMPARE(LocalPIN::load().biometricState, bound ? std::optional<QByteArray>(readerState) : std::nullopt);
        QCOMPARE(access.admin.loginMessageText(), message);
        // The accepted PIN writes its own line first and a binding adds one after it. Without a
        // binding the PIN's line is therefore the last.
        QCOMPARE(access.securityLines().last().first, bound ? QStringLiteral("绑定家长 Touch ID") : QStringLiteral("家长验证通过"));
    }

    void theEntryMethodIsReadFromItsKeychainItem_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("phone");
        QTest::newRow("none stored") << QByteArray() << false;
        QTest::newRow("local PIN") << QByteArray(R"({"pin":{}})") << false;
        // The JSON is spelled out instead of serialized, so this row also holds the stored format
        // in place: a change to it would make existing items unreadable.
        QTest::newRow("phone approval") << (R"({"phone":{"family":")" + familyFamilyID.toUtf8() + R"("}})") << true;
        QTest::newRow("not JSON") << QByteArray("phone") << false;
        QTest::newRow("two cases") << QByteArray(R"({"pin":{},"phone":{}})") << false;
    }

    void theEntryMethodIsReadFromItsKeychainItem()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, phone);
        if (!stored.isEmpty())
            DeviceSecret::store(stored, QString::fromLatin1(DeviceSecret::Account::parentCenterEntryMethod));
        ParentAccess access;
        QCOMPARE(access.admin.usesPhoneApproval(), phone);
        // A malformed method is not reported as a problem when MacAdmin is built and does not
        // count as phone approval; it is the unlock that tells the parent about it.
        QVERIFY(!access.admin.problem());
    }

    void returningToTheLocalPINNeedsTheAdministratorAndALocalPIN_data()
    {
        QTest::addColumn<bool>("hasPIN");
        QTest::addColumn<AdministratorRight::Answer>("answer");
        QTest::addColumn<QString>("alertMessage");
        QTest::addColumn<QString>("alertText");
        QTest::newRow("switched back") << true << AdministratorRight::Answer::granted << QStringLiteral("已切回本机 PIN")
                                       << QStringLiteral("请重新进入家长管理，输入原有的家长 PIN。");
        // The administrator agrees in this row, but without a local PIN the switch would leave
        // nothing to enter with, so phone approval stays.
        QTest::newRow("no local PIN") << false << AdministratorRight::Answer::granted << QStringLiteral("未能切回本机 PIN")
                                      << QStringLiteral("请先在家长设置中恢复本机家长 PIN。");
        QTest::newRow("administrator refused") << true << AdministratorRight::Answer::refused
                                               << QStringLiteral("未能切回本机 PIN") << QStringLiteral("未通过系统管理员验证。");
    }

    void returningToTheLocalPINNeedsTheAdministratorAndALocalPIN()
    {
        QFETCH(bool, hasPIN);
        QFETCH(AdministratorRight::Answer, answer);
        QFETCH(QString, alertMessage);
        QFETCH(QString, alertText);
        if (hasPIN)
            secrets.storeRecord();
        const ParentEntryMethod phone = ParentEntryMethod::phone(QUuid::fromString(familyFamilyID));
        DeviceSecret::store(Json::serialize(phone.toJson()),
                            QString::fromLatin1(DeviceSecret::Account::parentCenterEntryMethod));
        ParentAccess access;
        access.administrator.answer = answer;
        QList<bool> phoneOutcome;
        Gate noAnswerYet;
        // Keeps the phone approval waiting for good, so the request can only be ended by the
        // return to the local PIN.
        noAnswerYet.close();
        access.challenge.requestPhoneApproval([&noAnswerYet] { return noAnswerYet.pass(); },
                                              [&phoneOutcome](bool verified) { phoneOutcome.append(verified); });
        QVERIFY(access.challenge.hasRequest());

        const std::shared_ptr<QString> failure = runKeepingFailure(access.admin.returnToLocalPIN());
        // Compared without waiting: the open phone request is ended as not verified before the
        // operation first waits. This holds in all three rows, even when the administrator refuses
        // afterwards.
        QCOMPARE(phoneOutcome, QList<bool>{false});
        QTRY_VERIFY(access.alerts.shown());
        QCOMPARE(access.alerts.message(), alertMessage);
        QCOMPARE(access.alerts.informativeText(), alertText);
        const bool switched = alertMessage == QStringLiteral("已切回本机 PIN");
        QCOMPARE(access.admin.usesPhoneApproval(), !switched);
        access.alerts.answer(0);
        // A switch that failed is told by the alert and not thrown, so the operation ends without
        // a failure text in each row.
        QTRY_COMPARE(*failure, QString());
        // Only a completed switch leaves a security line.
        QCOMPARE(access.securityLines().isEmpty(), !switched);
    }

private:
    // Gives the pairing both things a family change needs: the binding that names the family, and
    // the store to read and write its PIN. The pairing uses `family` through a pointer, so the
    // store has to live until the change has ended.
    static void bindFamily(ParentAccess &access, FakeFamilyPINStore &family)
    {
        PINBinding binding;
        binding.scope = "admin-" + familyFamilyID;
        binding.installation = QStringLiteral("installation-1");
        access.pairing.setPINBinding(binding);
        access.pairing.setFamilyPINs(&family);
    }

    static QCoro::Task<> keepFailure(QCoro::Task<> operation, std::shared_ptr<QString> failure)
    {
        // Turns an exception into text inside the coroutine. Nobody awaits this task, so an
        // exception leaving it would reach no one.
        QCoro::Task<QString> running = failureTextOf(std::move(operation));
        *failure = co_await running;
    }

    /// Starts `operation` and gives where its failure text (empty on success) will be; it
    /// reads "running" until then. The operation shares the text: one that a failed wait left
    /// running may end after its test function, even during the next one, and then writes
    /// only into this text, not into an ended test function's frame.
    static std::shared_ptr<QString> runKeepingFailure(QCoro::Task<> operation)
    {
        auto failure = std::make_shared<QString>(QStringLiteral("running"));
        // Runs at once up to the operation's first wait, so the caller can look at a shown request
        // or a set flag on the next line.
        keepFailure(std::move(operation), failure);
        return failure;
    }

};

KIVORA_REGISTER_TEST(ParentPINMaintenanceTest)
#include "ParentPINMaintenanceTest.moc"
