/*
 * Tests the LocalPIN record against an in-memory keychain and a clock that moves only by hand:
 * saving and loading, counting failures and locking out, recovery answers, resets by a parent, and
 * migration. init() installs a fresh keychain and clock as shared state before each test. Most
 * tests change a record, then load it again to see what really reached the keychain, because the
 * copy in memory and the stored one can differ. Errors are compared by their message, which
 * pairingFailureOf() collects.
 */
#include "KivoraCore/Foundation/Json.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "tests/KivoraCore/ParentAccess/AwaitFuture.h"
#include "tests/KivoraCore/Wallet/WalletSamples.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace kivora;
using kivora::test::Awaited;
using kivora::test::awaitFuture;
using kivora::test::pairingFailureOf;
using kivora::testing::uuid;
using Operation = MemoryKeychainBackend::Operation;

namespace {

// Tests use this service and account to look into the keychain directly, so both must match the
// ones LocalPIN stores under.
const QString adminPINService = QStringLiteral("com.veltrin.kivora.admin-pin");
const QString account = QStringLiteral("local");
const QString wrongAdminPIN = QStringLiteral("管理员 PIN 不正确。");
constexpr int keychainLocked = KeychainStatus::interactionNotAllowed;

// The status number is part of the message, so a comparison also shows that the keychain's own
// status was passed on.
QString accessFailure(int status)
{
    return "无法访问管理员 PIN 钥匙串（" + QString::number(status) + "），请解锁设备后重试。";
}

// A fixed verifier for records that are never checked (no derivation needed).
PINVerifier sampleVerifier(char fill)
{
    // 16 and 32 bytes are the lengths of a well-formed verifier. 'a' gives sixteen a's and
    // thirty-two b's, so the fills 'a', 'c' and 'e' in fullRecord() have no byte in common.
    return {QByteArray(16, fill), QByteArray(32, char(fill + 1))};
}

// Remembers the thread of the last write, to show where an operation ran.
class RecordingKeychain : public MemoryKeychainBackend {
public:
    int update(const QString &service, const QString &account, const QByteArray &data) override
    {
        // Only updates are recorded, not adds, so a test that reads the thread should have an item
        // stored beforehand.
        lastWriteThread = QThread::currentThread();
        return MemoryKeychainBackend::update(service, account, data);
    }

    // Atomic because a worker thread writes it while the test reads it from its own.
    std::atomic<QThread *> lastWriteThread = nullptr;
};

class LocalPINTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new keychain for each test and data row, so no PIN or failure count carries over.
        m_keychain = std::make_shared<RecordingKeychain>();
        Keychain::setSharedBackendForTesting(m_keychain);
        m_clock = std::make_unique<ManualClock>(1710000000.0);
        // The clock is handed over as a raw pointer and stays owned by m_clock, so it must be
        // detached in cleanup() before the next init() replaces it.
        Clock::setCurrent(m_clock.get());
    }

    void cleanup()
    {
        Clock::setCurrent(nullptr);
        Keychain::setSharedBackendForTesting(nullptr);
    }

    void emptyRecordWhenNothingIsStored()
    {
        // A missing item is not an error but gives a default record.
        const LocalPIN record = LocalPIN::load();
        QCOMPARE(record, LocalPIN());
        // Unset fields are left out of the JSON, while the attempts are written even when empty: a
        // stored record without them cannot be loaded.
        QCOMPARE(record.toJson().toObject(),
                 (QJsonObject{{"attempts", QJsonObject{{"failures", 0}, {"until", -63114076800.0}}}}));
    }

    void recordRoundTripsThroughTheKeychain()
    {
        const LocalPIN record = fullRecord();
        record.save();
        record.save(); // the second write updates the item
        const QJsonObject stored = storedJson();
        // QJsonObject returns its keys in sorted order, so the expected list is alphabetical.
        QCOMPARE(stored.keys(), (QStringList{"attempts", "biometricState", "familyScope", "lastResetCommand",
                                             "localRecovery", "recoveryAnswer", "recoveryQuestion", "verifier"}));
        // fullRecord() is given this id in lower case; it is stored in upper case.
        QCOMPARE(stored.value("lastResetCommand").toString(), QString("5E0C8B7A-1D2F-4A3B-9C8D-7E6F5A4B3C2D"));
        QCOMPARE(LocalPIN::load(), record);
        QCOMPARE(m_keychain->accounts(adminPINService).accounts, QStringList{account});
    }

    void keychainFailuresAreReportedWithTheirStatus_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::newRow("load, locked") << "load" << keychainLocked;
        QTest::newRow("load, unavailable") << "load" << int(KeychainStatus::notAvailable);
        QTest::newRow("update, locked") << "update" << keychainLocked;
        QTest::newRow("add, unavailable") << "add" << int(KeychainStatus::notAvailable);
        QTest::newRow("add, duplicate") << "add" << int(KeychainStatus::duplicateItem);
        QTest::newRow("delete, locked") << "delete" << keychainLocked;
    }

    void keychainFailuresAreReportedWithTheirStatus()
    {
        QFETCH(QString, operation);
        QFETCH(int, status);
        // Saving adds an item only when there is none, so the "add" rows start with an empty
        // keychain and all others with a stored record.
        const bool itemExists = operation != "add";
        if (itemExists)
            fullRecord().save();
        const QByteArray before = m_keychain->load(adminPINService, account).data;
        const std::map<QString, Operation> operations{
            {"load", Operation::load}, {"update", Operation::update}, {"add", Operation::add}, {"delete", Operation::remove}};
        // Set up after the snapshot above, which would otherwise use up the failure in the "load"
        // rows.
        m_keychain->failNext(operations.at(operation), status);

        const QString failure = pairingFailureOf([&] {
            if (operation == "load")
                LocalPIN::load();
            else if (operation == "delete")
                LocalPIN::storeMigrated(std::nullopt);
            else
                sampleRecord().save();
        });
        QCOMPARE(failure, accessFailure(status));
        // A failed operation must leave the stored bytes exactly as they were.
        QCOMPARE(m_keychain->load(adminPINService, account).data, before);
    }

    void loadRefusesDamagedRecords_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("failure"); // empty: the decoding error passes through
        const QByteArray verifier = Json::serialize(sampleVerifier('a').toJson());
        const QByteArray attempts = R"("attempts":{"failures":0,"until":0})";
        const QByteArray shortDigest = Json::serialize(PINVerifier{QByteArray(16, 's'), QByteArray(31, 'd')}.toJson());
        // Two kinds of error are kept apart: JSON that cannot be decoded raises DecodingError,
        // while a decoded record with an unusable PIN gives a message for the user.
        QTest::newRow("without attempts") << "{\"verifier\":" + verifier + "}" << QString();
        QTest::newRow("not JSON") << QByteArray("{verifier") << QString();
        QTest::newRow("31-byte digest") << "{\"verifier\":" + shortDigest + "," + attempts + "}"
                                        << "钥匙串中的 PIN 数据无效。";
        // An empty record is fine only when nothing is stored. A stored one must have a PIN.
        QTest::newRow("without verifier") << "{" + attempts + "}" << "钥匙串中的 PIN 数据无效。";
    }

    void loadRefusesDamagedRecords()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, failure);
        // Writes the raw bytes past LocalPIN::save(), which is how damaged data gets in.
        QCOMPARE(m_keychain->add(adminPINService, account, stored), 0);
        if (failure.isEmpty())
            QVERIFY_THROWS_EXCEPTION(DecodingError, LocalPIN::load());
        else
            QCOMPARE(pairingFailureOf([] { LocalPIN::load(); }), failure);
        // A refused record is neither deleted nor repaired.
        QCOMPARE(m_keychain->load(adminPINService, account).data, stored);
    }

    // Two free failures, then 300 s, then 600 s; a locked-out try is not counted, not
    // even with the right PIN; success forgets everything.
    void checkCountsFailuresAndLocksOut()
    {
        LocalPIN record;
        record.applyLocalReset(PINVerifier::make("1357"));
        // The manual clock stands still between the calls, so the lockout ends can be compared
        // exactly.
        const Date start = Date::now();

        QCOMPARE(pairingFailureOf([&] { record.check("2468"); }), wrongAdminPIN);
        QCOMPARE(LocalPIN::load().attempts, (PINAttempts{1, PINAttempts::distantPast}));
        QCOMPARE(pairingFailureOf([&] { record.check("2468"); }), wrongAdminPIN);
        // The third failure is counted and starts the lockout at once, so its message already
        // speaks of too many tries instead of a wrong PIN.
        QVERIFY(pairingFailureOf([&] { record.check("2468"); }).startsWith("尝试次数过多，请在 "));
        QCOMPARE(LocalPIN::load().attempts, (PINAttempts{3, start.addingSeconds(300)}));

        // One second before the end even the right PIN is refused, and the count stays at 3.
        m_clock->advance(299);
        QVERIFY(pairingFailureOf([&] { record.check("1357"); }).startsWith("尝试次数过多"));
        QCOMPARE(LocalPIN::load().attempts.failures, 3);

        // At exactly 300 s the try is let through. It is wrong, so the count becomes 4 and the new
        // end is 600 s from now, 900 s after the start.
        m_clock->advance(1);
        QVERIFY(pairingFailureOf([&] { record.check("0000"); }).startsWith("尝试次数过多"));
        QCOMPARE(LocalPIN::load().attempts, (PINAttempts{4, start.addingSeconds(300 + 600)}));
        // The copy in memory must keep in step with the stored record.
        QCOMPARE(record, LocalPIN::load());

        m_clock->advance(600);
        record.check("1357");
        QCOMPARE(LocalPIN::load().attempts, PINAttempts());
        QCOMPARE(record, LocalPIN::load());
    }

    void rightPINAfterTwoFailuresResetsTheCount()
    {
        LocalPIN record;
        record.applyLocalReset(PINVerifier::make("1357"));
        QCOMPARE(pairingFailureOf([&] { record.check("1358"); }), wrongAdminPIN);
        QCOMPARE(pairingFailureOf([&] { record.check("13a7"); }), wrongAdminPIN); // wrong form counts too
        QCOMPARE(LocalPIN::load().attempts.failures, 2);
        // Two failures do not lock, so this works without moving the clock.
        record.check("1357");
        QCOMPARE(LocalPIN::load().attempts, PINAttempts());
    }

    void checkWithoutAPIN()
    {
        LocalPIN record;
        QCOMPARE(pairingFailureOf([&] { record.check("1234"); }), QString("请先设置管理员 PIN。"));
        // With no PIN there is nothing to check, and the try must not create a keychain item.
        QCOMPARE(m_keychain->load(adminPINService, account).status, KeychainStatus::itemNotFound);
    }

    void damagedVerifierFailsWithoutCounting()
    {
        LocalPIN record;
        // Set directly, because load() refuses a verifier with a digest of the wrong length. The
        // try ends before counting, so damaged data cannot lock anyone out.
        record.verifier = PINVerifier{QByteArray(16, 's'), QByteArray(20, 'd')};
        QCOMPARE(pairingFailureOf([&] { record.check("1234"); }), QString("PIN 校验数据损坏。"));
        QCOMPARE(record.attempts, PINAttempts());
        QCOMPARE(m_keychain->load(adminPINService, account).status, KeychainStatus::itemNotFound);
    }

    // The failure count must reach the keychain before the mismatch is reported.
    void failedSaveOfAFailedTryIsReportedInstead()
    {
        LocalPIN record;
        record.applyLocalReset(PINVerifier::make("1357"));
        // The record already has an item, so saving the failed try goes through update and meets
        // this error.
        m_keychain->failNext(Operation::update, keychainLocked);
        QCOMPARE(pairingFailureOf([&] { record.check("2468"); }), accessFailure(keychainLocked));
        // The count in memory goes back to 0 as well, so it still agrees with the keychain.
        QCOMPARE(record.attempts.failures, 0);
        QCOMPARE(LocalPIN::load().attempts.failures, 0);
    }

    void localPINReplacesTheFamilyPIN()
    {
        LocalPIN record;
        record.setVerifier(PINVerifier::make("1111"), QStringLiteral("admin-family"));
        record.save();
        // As the record has a family scope, the new PIN goes into localRecovery and the family's
        // verifier stays beside it. From then on only the local PIN is accepted.
        record.applyLocalReset(PINVerifier::make("2222"));
        const LocalPIN stored = LocalPIN::load();
        QVERIFY(stored.localRecovery && stored.verifier && stored.verifier != stored.localRecovery);
        QCOMPARE(pairingFailureOf([&] { record.check("1111"); }), wrongAdminPIN);
        record.check("2222");
        QCOMPARE(LocalPIN::load().attempts, PINAttempts());
    }

    void setVerifierRules_data()
    {
        QTest::addColumn<QString>("startScope"); // empty: none
        QTest::addColumn<char>("newVerifier");   // 'a': the same, 'b': another, '-': none
        QTest::addColumn<QString>("newScope");
        QTest::addColumn<bool>("authenticationKept"); // attempts, local PIN, Touch ID binding
        QTest::addColumn<bool>("recoveryKept");
        // Attempts, local PIN and Touch ID binding survive only if both PIN and scope stay the
        // same. The recovery question survives a new PIN and a first scope, but not a change or
        // loss of scope, nor the removal of the PIN.
        QTest::newRow("same PIN, same scope") << "s1" << 'a' << "s1" << true << true;
        QTest::newRow("same local PIN") << "" << 'a' << "" << true << true;
        QTest::newRow("new PIN, same scope") << "s1" << 'b' << "s1" << false << true;
        QTest::newRow("new local PIN") << "" << 'b' << "" << false << true;
        QTest::newRow("other scope") << "s1" << 'a' << "s2" << false << false;
        QTest::newRow("scope dropped") << "s1" << 'a' << "" << false << false;
        QTest::newRow("scope taken up") << "" << 'a' << "s1" << false << true;
        QTest::newRow("PIN removed") << "" << '-' << "" << false << false;
    }

    void setVerifierRules()
    {
        QFETCH(QString, startScope);
        QFETCH(char, newVerifier);
        QFETCH(QString, newScope);
        QFETCH(bool, authenticationKept);
        QFETCH(bool, recoveryKept);
        const auto scope = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
        // Its verifier is made from 'a', which is why 'a' stands for the same PIN in the table.
        LocalPIN record = fullRecord();
        record.familyScope = scope(startScope);
        const LocalPIN before = record;

        record.setVerifier(newVerifier == '-' ? std::nullopt : std::optional(sampleVerifier(newVerifier)),
                           scope(newScope));
        QCOMPARE(record.familyScope, scope(newScope));
        // A false column demands that the value really changed. This works because fullRecord()
        // fills every field with something other than its default.
        QCOMPARE(record.attempts == before.attempts, authenticationKept);
        QCOMPARE(record.localRecovery == before.localRecovery, authenticationKept);
        QCOMPARE(record.biometricState == before.biometricState, authenticationKept);
        QCOMPARE(record.recoveryAnswer == before.recoveryAnswer, recoveryKept);
        QCOMPARE(record.recoveryQuestion == before.recoveryQuestion, recoveryKept);
        // The last reset command outlives every change, so that a command delivered again can
        // still be recognised.
        QCOMPARE(record.lastResetCommand, before.lastResetCommand);
        QCOMPARE(m_keychain->load(adminPINService, account).status, KeychainStatus::itemNotFound); // caller saves
    }

    void recoveryQuestionLimits_data()
    {
        QTest::addColumn<bool>("withPIN");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("accepted");
        // Built from several code points and longer still in UTF-16 units. One family is refused
        // as a question and two are accepted, so length must be counted in visible characters.
        const QString family = QString::fromUtf8("👨‍👩‍👧"); // one character as the user sees it
        QTest::newRow("no PIN") << false << "宠物的名字？" << "旺财" << false;
        QTest::newRow("1-character question") << true << "？" << "旺财" << false;
        QTest::newRow("101-character question") << true << QString(101, u'问') << "旺财" << false;
        QTest::newRow("100-character question") << true << QString(100, u'问') << "旺财" << true;
        // Blanks at the ends are removed before counting, which leaves one character. Questions
        // may have 2 to 100 characters, answers 2 to 128.
        QTest::newRow("blank-padded 1-character answer") << true << "宠物？" << "  旺 \n" << false;
        QTest::newRow("129-character answer") << true << "宠物？" << QString(129, u'a') << false;
        QTest::newRow("128-character answer") << true << "宠物？" << QString(128, u'a') << true;
        QTest::newRow("two emoji families") << true << family + family << family + family << true;
        QTest::newRow("one emoji family") << true << family << "旺财" << false;
    }

    void recoveryQuestionLimits()
    {
        QFETCH(bool, withPIN);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(bool, accepted);
        LocalPIN record;
        if (withPIN) {
            record.verifier = sampleVerifier('a');
            // Two failures beforehand show that setting a recovery question does not clear the
            // count.
            record.attempts = PINAttempts{2, PINAttempts::distantPast};
        }
        // The padding must be gone from the stored question. setRecovery() saves by itself, so no
        // save() follows.
        const QString failure = pairingFailureOf([&] { record.setRecovery(" " + question + "\n", answer); });
        if (!accepted) {
            // One message covers every refusal, including a missing PIN.
            QCOMPARE(failure, QString("请填写安全问题和至少两个字的答案。"));
            QVERIFY(!record.recoveryAnswer);
            return;
        }
        QCOMPARE(failure, QString());
        const LocalPIN stored = LocalPIN::load();
        QCOMPARE(stored.recoveryQuestion, std::optional(question));
        // The answer is kept as a verifier, not as text.
        QVERIFY(stored.recoveryAnswer && stored.recoveryAnswer->isWellFormed());
        QCOMPARE(stored.attempts.failures, 2); // untouched
    }

    void answerNormalisation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("upper case and blanks") << " \tBlue Sky\n" << "blue sky";
        QTest::newRow("full-width Latin and space") << QString::fromUtf8("ＢＬＵＥ　ｓｋｙ") << "blue sky";
        QTest::newRow("full-width digits") << QString::fromUtf8("１２３") << "123";
        // The half-width letter and its separate voicing mark join into one full-width character.
        QTest::newRow("half-width katakana") << QString::fromUtf8("ｶﾞｯｺｳ") << QString::fromUtf8("ガッコウ");
        QTest::newRow("Chinese unchanged") << QString::fromUtf8("旺财") << QString::fromUtf8("旺财");
        // Only the ends are trimmed, so one blank and two blanks inside an answer remain different
        // answers.
        QTest::newRow("inner blanks kept") << "a  b" << "a  b";
    }

    void answerNormalisation()
    {
        QFETCH(QString, typed);
        QFETCH(QString, normalised);
        QCOMPARE(LocalPIN::normalizedAnswer(typed), normalised);
    }

    void recoveryAcceptsTheFoldedAnswerAndChangesNothing()
    {
        LocalPIN record = sampleRecord();
        record.setRecovery("最喜欢的颜色？", "  Blue Sky\n");
        const QByteArray stored = m_keychain->load(adminPINService, account).data;
        // Full-width capitals and a trailing blank fold to "blue sky", the same form the answer
        // took when it was set.
        record.checkRecoveryAnswer(QString::fromUtf8("ＢＬＵＥ　ＳＫＹ "));
        QCOMPARE(m_keychain->load(adminPINService, account).data, stored);
    }

    void wrongOrMissingAnswerCountsAFailure()
    {
        LocalPIN record = sampleRecord();
        record.save();
        const QString wrongAnswer = "安全问题答案不正确。";
        // A missing answer gives the same message as a wrong one and counts as a failure.
        QCOMPARE(pairingFailureOf([&] { record.checkRecoveryAnswer("旺财"); }), wrongAnswer); // no answer stored
        QCOMPARE(LocalPIN::load().attempts.failures, 1);

        // Keeps the one failure counted so far. The next wrong answer is therefore the second and
        // still free, and the one after it is the third and locks.
        record.setRecovery("宠物的名字？", "旺财");
        QCOMPARE(pairingFailureOf([&] { record.checkRecoveryAnswer("来福"); }), wrongAnswer);
        QVERIFY(pairingFailureOf([&] { record.checkRecoveryAnswer("来福"); }).startsWith("尝试次数过多"));
        // During the lockout the right answer is refused too, without being counted.
        QVERIFY(pairingFailureOf([&] { record.checkRecoveryAnswer("旺财"); }).startsWith("尝试次数过多"));
        QCOMPARE(LocalPIN::load().attempts.failures, 3);

        m_clock->advance(300);
        record.checkRecoveryAnswer("旺财");
        QCOMPARE(LocalPIN::load().attempts.failures, 3); // a right answer saves nothing
    }

    void remoteResetInstallsTheParentsPIN()
    {
        const QUuid command = uuid("0B5C1F0E-8C1A-4E51-9E55-6B2F3C4D5E6F");
        const QString notReady = "设备 PIN 尚未准备好。";
        LocalPIN never;
        // A device that never had a PIN cannot take a remote reset.
        QCOMPARE(pairingFailureOf([&] { never.applyRemoteReset(PINVerifier::make("4321"), command); }), notReady);

        LocalPIN record = sampleRecord();
        record.biometricState = QByteArray("touch");
        // The lockout is still running, yet the reset goes through and clears it.
        record.attempts = PINAttempts{5, Date::now().addingSeconds(60)};
        record.save();
        // A malformed verifier is refused without using up the command, as the same id is accepted
        // just below.
        QCOMPARE(pairingFailureOf([&] { record.applyRemoteReset(PINVerifier{QByteArray(16, 's'), QByteArray(31, 'd')}, command); }),
                 notReady);

        record.applyRemoteReset(PINVerifier::make("4321"), command);
        LocalPIN stored = LocalPIN::load();
        QCOMPARE(stored, record);
        QCOMPARE(stored.lastResetCommand, std::optional(command));
        QCOMPARE(stored.attempts, PINAttempts());
        QVERIFY(!stored.biometricState && !stored.localRecovery);
        // The new PIN works at once although the clock has not moved past the old lockout.
        stored.check("4321");

        // Delivered again: nothing happens, not even with another verifier.
        const QByteArray before = m_keychain->load(adminPINService, account).data;
        // The command id decides, not the verifier: a known id returns without writing.
        record.applyRemoteReset(sampleVerifier('z'), command);
        QCOMPARE(m_keychain->load(adminPINService, account).data, before);
    }

    // The wallet applies a parent's reset on its database thread while a PIN check on a copy
    // loaded before it may still save a failure.
    void copyLoadedBeforeARemoteResetDoesNotUndoIt()
    {
        sampleRecord().save();
        LocalPIN screenCopy = LocalPIN::load();
        const QUuid command = uuid("0B5C1F0E-8C1A-4E51-9E55-6B2F3C4D5E6F");
        LocalPIN::applyRemoteResetToStored(sampleVerifier('r'), command);
        // The copy still checks against its old verifier, so the try is reported as wrong. Saving
        // that failure must not write the old PIN back over the reset.
        QCOMPARE(pairingFailureOf([&] { screenCopy.check("0000"); }), wrongAdminPIN);
        const LocalPIN stored = LocalPIN::load();
        QCOMPARE(stored.verifier, std::optional(sampleVerifier('r')));
        QCOMPARE(stored.lastResetCommand, std::optional(command));
        // The outdated copy takes over the stored record, so later calls work with the new PIN.
        QCOMPARE(screenCopy, stored);
    }

    // A parent's own change on a copy loaded before the family's reset is refused out loud
    // (so nothing is journaled as done), and the reset stays as it was saved.
    void parentsChangeAfterARemoteResetFailsAndKeepsTheReset_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("PIN reset on this computer") << 0;
        QTest::newRow("recovery question") << 1;
    }

    void parentsChangeAfterARemoteResetFailsAndKeepsTheReset()
    {
        QFETCH(int, change);
        sampleRecord().save();
        LocalPIN screenCopy = LocalPIN::load();
        const QUuid command = uuid("0B5C1F0E-8C1A-4E51-9E55-6B2F3C4D5E6F");
        LocalPIN::applyRemoteResetToStored(sampleVerifier('r'), command);
        // Taken after the reset, to prove that the refused change below writes nothing.
        const QByteArray reset = m_keychain->load(adminPINService, account).data;
        const QString failure = pairingFailureOf([&] {
            if (change == 0)
                screenCopy.applyLocalReset(sampleVerifier('l'));
            else
                screenCopy.setRecovery("宠物的名字？", "旺财");
        });
        QCOMPARE(failure, LocalPIN::changedMeanwhileText);
        // The first comparison ties the error to the constant, this one fixes its wording.
        QCOMPARE(failure, QStringLiteral("家庭 PIN 已更新，请使用最新 PIN 重试。"));
        QCOMPARE(m_keychain->load(adminPINService, account).data, reset);
        QCOMPARE(LocalPIN::load().verifier, std::optional(sampleVerifier('r')));
    }

    void remoteResetOfAFamilyPINGoesToTheLocalPIN()
    {
        LocalPIN record = sampleRecord();
        record.familyScope = QStringLiteral("admin-family");
        record.save();
        record.applyRemoteReset(sampleVerifier('r'), uuid("11111111-2222-3333-4444-555555555555"));
        const LocalPIN stored = LocalPIN::load();
        // With a family scope the verifier stays as it is and the reset lands in localRecovery,
        // just as applyLocalReset() does it.
        QCOMPARE(stored.verifier, std::optional(sampleVerifier('a')));
        QCOMPARE(stored.localRecovery, std::optional(sampleVerifier('r')));
    }

    // The command id is recorded only with the PIN, so a failed write can be retried.
    void remoteResetThatCannotBeSavedIsNotRecorded()
    {
        const QUuid command = uuid("0B5C1F0E-8C1A-4E51-9E55-6B2F3C4D5E6F");
        LocalPIN record = sampleRecord();
        record.save();
        m_keychain->failNext(Operation::update, keychainLocked);
        QCOMPARE(pairingFailureOf([&] { record.applyRemoteReset(sampleVerifier('r'), command); }), accessFailure(keychainLocked));
        // The record in memory is rolled back too. If it had kept the command id, the retry below
        // would be taken for a repeated delivery and skipped.
        QCOMPARE(record, sampleRecord());
        QCOMPARE(LocalPIN::load(), sampleRecord());
        record.applyRemoteReset(sampleVerifier('r'), command);
        QCOMPARE(LocalPIN::load().verifier, std::optional(sampleVerifier('r')));
    }

    void clearAttemptsRespectsTheLockout()
    {
        LocalPIN record = sampleRecord();
        record.attempts = PINAttempts{3, Date::now().addingSeconds(300)};
        record.save();
        // Clearing the count is no way round a running lockout; it works only once the 300 s have
        // passed.
        QVERIFY(pairingFailureOf([&] { record.clearAttempts(); }).startsWith("尝试次数过多"));
        QCOMPARE(LocalPIN::load().attempts.failures, 3);
        m_clock->advance(300);
        record.clearAttempts();
        QCOMPARE(LocalPIN::load().attempts, PINAttempts());
    }

    void storeMigrated()
    {
        const QString invalid = "迁移的家长 PIN 无效。";
        LocalPIN withoutPIN = fullRecord();
        withoutPIN.verifier.reset();
        QCOMPARE(pairingFailureOf([&] { LocalPIN::storeMigrated(withoutPIN); }), invalid);
        LocalPIN malformed = fullRecord();
        // One byte short in the first part, so the verifier is refused like a missing one, and
        // neither attempt leaves an item behind.
        malformed.verifier = PINVerifier{QByteArray(15, 's'), QByteArray(32, 'd')};
        QCOMPARE(pairingFailureOf([&] { LocalPIN::storeMigrated(malformed); }), invalid);
        QCOMPARE(m_keychain->load(adminPINService, account).status, KeychainStatus::itemNotFound);

        LocalPIN::storeMigrated(fullRecord());
        QCOMPARE(storedJson(), fullRecord().toJson().toObject()); // attempts, scope and binding as they came
        LocalPIN::storeMigrated(std::nullopt);
        QCOMPARE(m_keychain->load(adminPINService, account).status, KeychainStatus::itemNotFound);
        LocalPIN::storeMigrated(std::nullopt); // nothing to delete is no error
    }

    void asyncCheckRunsOffTheGUIThread()
    {
        LocalPIN record;
        record.applyLocalReset(PINVerifier::make("1357"));
        // Forgets any write made by the reset above, so that only the asynchronous check can set
        // it again.
        m_keychain->lastWriteThread = nullptr;

        QCoro::Task<Awaited<LocalPIN>> task = awaitFuture(record.checkAsync("2468"));
        // Still pending, so the caller was not held up while the PIN was checked.
        QVERIFY(!task.isReady());
        // Runs an event loop until the coroutine ends; a blocking wait would keep it from resuming
        // on this thread.
        Awaited<LocalPIN> report = QCoro::waitFor(task);
        QCOMPARE(report.failure, wrongAdminPIN);
        // The failed try was saved from another thread, while the coroutine continued on the GUI
        // thread.
        QVERIFY(m_keychain->lastWriteThread != nullptr && m_keychain->lastWriteThread != QCoreApplication::instance()->thread());
        QCOMPARE(report.resumeThread, QCoreApplication::instance()->thread());
        QCOMPARE(LocalPIN::load().attempts.failures, 1);

        report = QCoro::waitFor(awaitFuture(LocalPIN::load().checkAsync("1357")));
        QVERIFY(report.failure.isEmpty());
        // The future delivers the record as it is after the check, with the count already cleared
        // and equal to the stored one.
        QCOMPARE(report.value, std::optional(LocalPIN::load()));
        QCOMPARE(report.value->attempts, PINAttempts());
    }

private:
    // A well-formed PIN (not derived) and nothing else.
    static LocalPIN sampleRecord()
    {
        LocalPIN record;
        record.verifier = sampleVerifier('a');
        return record;
    }

    // Fills every field with a value of its own, so a field lost or swapped in storage shows up.
    // The half second in the lockout date must survive the JSON as well.
    static LocalPIN fullRecord()
    {
        LocalPIN record;
        record.verifier = sampleVerifier('a');
        record.familyScope = QStringLiteral("admin-6F9619FF-8B86-D011-B42D-00C04FC964FF");
        record.biometricState = QByteArray("domain-state");
        record.recoveryQuestion = QStringLiteral("第一只宠物的名字？");
        record.recoveryAnswer = sampleVerifier('c');
        record.localRecovery = sampleVerifier('e');
        record.lastResetCommand = uuid("5e0c8b7a-1d2f-4a3b-9c8d-7e6f5a4b3c2d");
        record.attempts = PINAttempts{2, Date(731000000.5)};
        return record;
    }

    // Reads the item without LocalPIN::load(), to show the JSON as it was written.
    QJsonObject storedJson() const { return Json::parse(m_keychain->load(adminPINService, account).data).toObject(); }

    // Kept under its own type so that tests can make operations fail and read the recorded thread.
    std::shared_ptr<RecordingKeychain> m_keychain;
    std::unique_ptr<ManualClock> m_clock;
};

} // namespace

KIVORA_REGISTER_TEST(LocalPINTest)
#include "LocalPINTest.moc"
