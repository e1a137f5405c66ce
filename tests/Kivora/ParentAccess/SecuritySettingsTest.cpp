/*
 * Runs MacGeneralState against a keychain in memory and checks what the page shows, what ends up
 * stored and which lines reach the security journal. init() builds the pairing, the ParentAccess,
 * the admin and the learning lock in that order, because later objects hold pointers to earlier
 * ones, and cleanup() frees them in reverse. services() hands the same objects to the state under
 * test, so a change made through the admin or the pairing can be observed on the page. Switching
 * to phone approval is asynchronous: tests close the pairing's gate, start the switch, alter
 * something while it waits, then open the gate and see whether the switch still takes effect.
 */
#include "Kivora/ParentAccess/LearningLock.h"
#include "Kivora/ParentAccess/MacGeneralState.h"
#include "Kivora/ParentAccess/PINCommitter.h"
#include "KivoraCore/FamilyCloud/ParentEntryMethod.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/SystemInfo/SystemInfo.h"
#include "tests/Kivora/ParentAccess/ParentAccessFixture.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace kivora;
using namespace kivora::test;

namespace kivora::test {

// pairedEndpoint() reports this family, so a completed switch must store
// ParentEntryMethod::phone() with exactly this id.
inline const QUuid securityTestFamily = QUuid::fromString(QStringLiteral("6B1F39E4-1D3C-4C2B-9E55-3E8C1A2B4D02"));
// The journal action for a switch in either direction; the second part of the line is the title of
// the method now in force.
inline const QString securityEntryAction = QStringLiteral("修改管理中心验证方式");

/// A pairing whose family check answers what the test says, after `hold` opens.
class SecurityTestPairing final : public MacPairing {
public:
    // Empty stands for a computer that is not paired: the check then throws PairingFailure with
    // notPairedText.
    std::optional<PairedMacEndpoint> endpoint;
    // Tests that never close the gate expect the check to run through; closing it before
    // startEntryChange() keeps the switch pending until open().
    Gate hold;
    int checks = 0;

    QCoro::Task<PairedMacEndpoint> pairedEndpoint() override
    {
        // Counted before the gate, so a check that is still waiting already shows up in the count.
        ++checks;
        QCoro::Task<> waiting = hold.pass();
        co_await waiting;
        // The endpoint is read only after the gate opens, so the answer reflects its value at that
        // moment, not at the start of the check.
        if (!endpoint)
            throw PairingFailure(notPairedText);
        co_return *endpoint;
    }
};

/// The parent as the learning lock asks: the answer to each verification.
struct SecurityTestParent {
    bool answer = true;
    int asked = 0;
};

// The parent comes in as a pointer parameter, which is copied into the coroutine's own frame. The
// answer is read from the shared struct on each call, so a test can change it between two
// verifications.
inline QCoro::Task<bool> answerAsSecurityTestParent(SecurityTestParent *parent)
{
    ++parent->asked;
    co_return parent->answer;
}

// A real window for the learning lock to work on. Its content doesn't matter, so it paints
// nothing.
class SecurityTestWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent *) override {}
};

// Returns the raw bytes rather than a decoded method, because the page shows the PIN both for a
// missing item and for a stored {"pin":{}}. Only the bytes tell these two apart.
inline std::optional<QByteArray> storedEntryItem()
{
    return DeviceSecret::load(QString::fromLatin1(DeviceSecret::Account::parentCenterEntryMethod));
}

// Writes the bytes unchecked, so that a test can store items ParentEntryMethod would not produce,
// such as text that isn't JSON.
inline void storeEntryItem(const QByteArray &bytes)
{
    DeviceSecret::store(bytes, QString::fromLatin1(DeviceSecret::Account::parentCenterEntryMethod));
}

// Has to return void, since a failing QVERIFY leaves the function with a plain return. The file is
// closed when it goes out of scope, so the entry is complete on disk once the helper returns.
inline void writeLoginItem(const QByteArray &entry)
{
    const QString path = SystemInfo::loginItemPath();
    // Opening a QFile for writing doesn't create missing folders, so the folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(entry);
}

} // namespace kivora::test

/// The security settings page's state over the real parent PIN record (a keychain in
/// memory), the real journal and login item, a pairing of the test and a learning lock
/// whose parent answers as the test says.
class SecuritySettingsTest : public QObject {
    Q_OBJECT

    const ParentSecrets &secrets = ParentSecrets::shared();

private slots:
    // Qt Test runs this once after the last test, whereas cleanup() runs after each test function
    // and each data row.
    void cleanupTestCase() { test::clearAppendOnlyFlags(AppPaths::dataRoot()); }

    void init()
    {
        // A new, empty backend comes first, so that everything built below starts without a PIN
        // record or entry method from an earlier test.
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
        // The login item is a file on disk that outlives the fixture objects, and some tests write
        // one.
        QFile::remove(SystemInfo::loginItemPath());
        // Each test function gets its own preferences file. The data rows of one function share a
        // name, because currentTestFunction() leaves out the row.
        m_defaults = std::make_unique<UserDefaults>(
            m_folder.filePath(QStringLiteral("preferences-%1.json").arg(QTest::currentTestFunction())));
        // Assigned in place rather than reallocated: the lock's callback keeps a pointer to this
        // member.
        m_parent = SecurityTestParent{};
        m_pairing = std::make_unique<SecurityTestPairing>();
        m_access = std::make_unique<ParentAccess>();
        MacAdmin::Services services = m_access->services();
        // The admin gets the same pairing as the page, so a PIN change made through the admin also
        // reaches the pairing whose check the page is waiting for.
        services.pairing = m_pairing.get();
        m_admin = std::make_unique<MacAdmin>(services);
        SecurityTestParent *parent = &m_parent;
        MacAdmin *admin = m_admin.get();
        // The lock's callbacks hold raw pointers to the admin and to m_parent, and it is built on
        // m_defaults, so all three must outlive it.
        m_lock = std::make_unique<LearningLock>(
            LearningLock::ParentCheck{[admin] { return admin->configured(); },
                                      [parent](QString, QWindow *) { return answerAsSecurityTestParent(parent); }},
            *m_defaults, LearningLock::SwitchGuard{&DeviceSecret::parentSwitchKey, {}});
        m_opened = 0;
    }

    // Frees the objects in the reverse of the order init() built them in, and withdraws the
    // keychain only once nothing that might use it is left.
    void cleanup()
    {
        m_lock.reset();
        m_admin.reset();
        m_access.reset();
        m_pairing.reset();
        m_defaults.reset();
        Keychain::setSharedBackendForTesting(nullptr);
    }

    // MARK: Entry method

    void theStoredEntryMethodIsLoaded_data()
    {
        // In every row "problem" is the opposite of "loaded": an item that can't be read is
        // reported, not quietly taken for the PIN. Only a missing item counts as the PIN.
        QTest::addColumn<std::optional<QByteArray>>("item");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("problem");
        QTest::newRow("no item: the PIN") << std::optional<QByteArray>() << true << false << false;
        QTest::newRow("the PIN") << std::optional<QByteArray>(QByteArrayLiteral("{\"pin\":{}}")) << true << false << false;
        QTest::newRow("phone approval")
            << std::optional<QByteArray>(QByteArrayLiteral("{\"phone\":{\"family\":\"6B1F39E4-1D3C-4C2B-9E55-3E8C1A2B4D02\"}}"))
            << true << true << false;
        QTest::newRow("not JSON") << std::optional<QByteArray>(QByteArrayLiteral("pin")) << false << false << true;
        QTest::newRow("unknown method")
            << std::optional<QByteArray>(QByteArrayLiteral("{\"fingerprint\":{}}")) << false << false << true;
    }

    void theStoredEntryMethodIsLoaded()
    {
        QFETCH(std::optional<QByteArray>, item);
        QFETCH(bool, loaded);
        QFETCH(bool, phone);
        QFETCH(bool, problem);
        if (item)
            storeEntryItem(*item);
        MacGeneralState state(services());
        // appear() is what reads the stored method, so the item has to be in the keychain by now.
        state.appear();
        QCOMPARE(state.entryMethodLoaded(), loaded);
        QCOMPARE(state.phoneApproval(), phone);
        QCOMPARE(state.entryProblem().has_value(), problem);
        if (problem)
            QVERIFY(!state.entryProblemText().isEmpty());
        // Loading must not write: a missing item stays missing and a damaged one keeps its bytes.
        QCOMPARE(storedEntryItem(), item);
    }

    void phoneApprovalIsRefusedOnAComputerThatIsNotPaired()
    {
        // The program's own pairing, on a computer no family has paired.
        MacPairing unpaired;
        MacGeneralState::Services standardPairing = services();
        standardPairing.pairing = &unpaired;
        MacGeneralState state(standardPairing);
        state.appear();
        state.startEntryChange(true);
        // The refusal comes out of a coroutine, so the test lets the event loop run until the
        // change has ended before it looks at the result.
        QTRY_VERIFY(!state.entryChanging());
        QCOMPARE(state.entryProblemText(), MacPairing::notPairedText);
        QVERIFY(!state.phoneApproval());
        QCOMPARE(storedEntryItem(), std::optional<QByteArray>());
        QVERIFY(!m_admin->usesPhoneApproval());
        QVERIFY(m_access->securityLines().isEmpty());
    }

    void phoneApprovalIsStoredWithThePairedFamily()
    {
        m_pairing->endpoint = pairedEndpoint();
        // With the gate closed the switch stays pending, which is what makes the checks before
        // open() meaningful.
        m_pairing->hold.close();
        MacGeneralState state(services());
        state.appear();
        state.startEntryChange(true);
        QVERIFY(state.entryChanging());
        state.startEntryChange(true); // one change at a time
        QCOMPARE(m_pairing->checks, 1);

        m_pairing->hold.open();
        QTRY_VERIFY(!state.entryChanging());
        QCOMPARE(state.entryProblemText(), QString());
        QVERIFY(state.phoneApproval());
        QCOMPARE(ParentEntryMethod::loadStored(), ParentEntryMethod::phone(securityTestFamily));
        QVERIFY(m_admin->usesPhoneApproval());
        // Exactly one line is expected, so the second request, made during the first, must leave
        // no trace here either.
        QCOMPARE(m_access->securityLines(),
                 (QList<QPair<QString, QString>>{{securityEntryAction, MacGeneralState::phoneApprovalTitle}}));
    }

    void aPINChangeDuringThePairingCheckFailsTheSwitch()
    {
        m_pairing->endpoint = pairedEndpoint();
        m_pairing->hold.close();
        MacGeneralState state(services());
        state.appear();
        state.startEntryChange(true);
        // The first parent PIN is set meanwhile; it advances the pairing's PIN epoch.
        QCOMPARE(failureOf(m_admin->changePIN(QString(), secrets.pin, false)), QString());
        m_pairing->hold.open();
        QTRY_VERIFY(!state.entryChanging());
        // The pairing answered with a good endpoint, and still the switch is given up, because the
        // PIN changed between the start of the check and its answer.
        QCOMPARE(state.entryProblemText(), MacGeneralState::pairingChangedText);
        QVERIFY(!state.phoneApproval());
        QCOMPARE(storedEntryItem(), std::optional<QByteArray>());
        // Only the PIN change is recorded; the abandoned switch adds no line of its own.
        QCOMPARE(m_access->securityLines(), (QList<QPair<QString, QString>>{{"设置家长 PIN", ""}}));
    }

    void aPageWithoutAPairingRefusesThePhoneUntilOneIsHandedIn()
    {
        MacGeneralState::Services unpaired = services();
        // No pairing at all must give the same refusal as a pairing without a family.
        unpaired.pairing = nullptr;
        MacGeneralState state(unpaired);
        state.appear();
        state.startEntryChange(true);
        QTRY_VERIFY(!state.entryChanging());
        QCOMPARE(state.entryProblemText(), MacPairing::notPairedText);
        QCOMPARE(storedEntryItem(), std::optional<QByteArray>());

        m_pairing->endpoint = pairedEndpoint();
        state.setPairing(m_pairing.get());
        // A refused attempt doesn't block the next one, and success clears the earlier problem
        // text.
        state.startEntryChange(true);
        QTRY_VERIFY(!state.entryChanging());
        QCOMPARE(state.entryProblemText(), QString());
        QCOMPARE(ParentEntryMethod::loadStored(), ParentEntryMethod::phone(securityTestFamily));
    }

    void theSyncProblemIsTheHandedInPairingsOwn()
    {
        MacGeneralState::Services unpaired = services();
        unpaired.pairing = nullptr;
        MacGeneralState state(unpaired);
        QSignalSpy changes(&state, &MacGeneralState::pinSyncProblemChanged);
        const QString problem = QStringLiteral("家庭 PIN 无法应用。");
        // The problem is set before the page knows this pairing, so the page must show nothing
        // yet.
        m_pairing->setPINProblem(problem);
        QCOMPARE(state.pinSyncProblem(), QString());

        state.setPairing(m_pairing.get());
        QCOMPARE(state.pinSyncProblem(), problem);
        // Handing in a pairing that already has a problem counts as one change, and clearing that
        // problem as the second.
        QCOMPARE(changes.size(), 1);
        m_pairing->setPINProblem(std::nullopt);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(state.pinSyncProblem(), QString());

        // A pairing handed in later replaces the first one: the first is no longer heard.
        MacPairing later;
        state.setPairing(&later);
        // Drops whatever setPairing() itself signalled, so that any signal seen below could only
        // come from the replaced pairing.
        changes.clear();
        m_pairing->setPINProblem(problem);
        QVERIFY(changes.isEmpty());
        QCOMPARE(state.pinSyncProblem(), QString());
    }

    void aPairingReplacedDuringTheCheckFailsTheSwitch()
    {
        m_pairing->endpoint = pairedEndpoint();
        m_pairing->hold.close();
        MacGeneralState state(services());
        state.appear();
        state.startEntryChange(true);
        SecurityTestPairing replacement;
        // The replacement reports the same family and device, so the switch can only fail because
        // the pairing object was exchanged, not because the answers differ.
        replacement.endpoint = pairedEndpoint();
        state.setPairing(&replacement);
        m_pairing->hold.open();
        QTRY_VERIFY(!state.entryChanging());
        QCOMPARE(state.entryProblemText(), MacGeneralState::pairingChangedText);
        QVERIFY(!state.phoneApproval());
        QCOMPARE(storedEntryItem(), std::optional<QByteArray>());
        QVERIFY(m_access->securityLines().isEmpty());
    }

    void leavingThePageDuringTheCheckDropsTheSwitchSilently_data()
    {
        // Leaving the page is tried both with disappear() and by destroying the state while its
        // check is suspended. The unpaired row makes the check end in an exception after the page
        // was left, and that must not turn into a problem text.
        QTest::addColumn<bool>("paired");
        QTest::addColumn<bool>("pageDestroyed");
        QTest::newRow("paired, page left") << true << false;
        QTest::newRow("paired, page gone") << true << true;
        QTest::newRow("not paired, page left") << false << false;
    }

    void leavingThePageDuringTheCheckDropsTheSwitchSilently()
    {
        QFETCH(bool, paired);
        QFETCH(bool, pageDestroyed);
        if (paired)
            m_pairing->endpoint = pairedEndpoint();
        m_pairing->hold.close();
        auto state = std::make_unique<MacGeneralState>(services());
        state->appear();
        state->startEntryChange(true);
        QVERIFY(state->entryChanging());
        if (pageDestroyed)
            state.reset();
        else
            state->disappear();
        // disappear() ends the change at once, while the gate is still closed.
        if (state)
            QVERIFY(!state->entryChanging());

        m_pairing->hold.open();
        // That nothing happens can't be polled for, so the released check gets a fixed time in
        // which a late write would show.
        QTest::qWait(50);
        if (state) {
            QCOMPARE(state->entryProblemText(), QString());
            QVERIFY(!state->phoneApproval());
        }
        // These checks don't need the state, so they also cover the row in which it was destroyed.
        QCOMPARE(storedEntryItem(), std::optional<QByteArray>());
        QVERIFY(!m_admin->usesPhoneApproval());
        QVERIFY(m_access->securityLines().isEmpty());
    }

    void switchingBackToThePINNeedsNoCheck()
    {
        ParentEntryMethod::phone(securityTestFamily).store();
        // The method was stored without the admin's knowledge, so the admin has to read it again.
        m_admin->refresh();
        QVERIFY(m_admin->usesPhoneApproval());
        MacGeneralState state(services());
        state.appear();
        QVERIFY(state.phoneApproval());

        state.startEntryChange(false);
        QTRY_VERIFY(!state.entryChanging());
        // Going back to the PIN never consults the pairing, so it also works when the phone can't
        // be reached.
        QCOMPARE(m_pairing->checks, 0);
        QVERIFY(!state.phoneApproval());
        QCOMPARE(ParentEntryMethod::loadStored(), ParentEntryMethod::pin());
        QVERIFY(!m_admin->usesPhoneApproval());
        QCOMPARE(m_access->securityLines(),
                 (QList<QPair<QString, QString>>{{securityEntryAction, MacGeneralState::pinOnlyTitle}}));
    }

    // MARK: Parent PIN

    void aSavedPINTellsOnlyTheFirstRunPage_data()
    {
        // An empty "failure" means the PIN is saved, and "initialized" is how often didInitialize
        // must fire. Only a successful save on the first-run page gives 1; the same save on the
        // settings page gives 0.
        QTest::addColumn<bool>("setup");
        QTest::addColumn<bool>("pinBefore");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("initialized");
        QTest::newRow("first PIN, first-run page") << true << false << QString() << false << QString() << 1;
        QTest::newRow("first PIN, settings page") << false << false << QString() << false << QString() << 0;
        QTest::newRow("wrong current PIN") << true << true << QStringLiteral("1111") << false
                                           << QStringLiteral("管理员 PIN 不正确。") << 0;
        QTest::newRow("reset refused by the administrator") << false << true << QString() << true
                                                            << QStringLiteral("需要系统管理员验证。") << 0;
    }

    void aSavedPINTellsOnlyTheFirstRunPage()
    {
        QFETCH(bool, setup);
        QFETCH(bool, pinBefore);
        QFETCH(QString, current);
        QFETCH(bool, reset);
        QFETCH(QString, failure);
        QFETCH(int, initialized);
        if (pinBefore) {
            secrets.storeRecord();
            m_admin->refresh();
        }
        // The administrator refuses in every row. The first-PIN rows succeed all the same, which
        // shows that only a reset depends on this answer.
        m_access->administrator.answer = AdministratorRight::Answer::refused;
        MacGeneralState state(services());
        state.setSetup(setup);
        QSignalSpy told(&state, &MacGeneralState::didInitialize);
        QCOMPARE(failureOf(state.pinCommitter()->commitPIN(current, secrets.newPIN, reset)), failure);
        QCOMPARE(told.count(), initialized);
        // After success the record holds the new PIN. After a failure it is unchanged: in "wrong
        // current PIN" a record existed, so the verifier must still match secrets.pin, and without
        // an earlier record there would be none.
        QCOMPARE(LocalPIN::load().verifier,
                 failure.isEmpty() ? std::optional<PINVerifier>(secrets.newPIN)
                                   : pinBefore ? std::optional<PINVerifier>(secrets.pin) : std::nullopt);
    }

    // MARK: Recovery question

    void theRecoveryQuestionIsSaved_data()
    {
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        // One text covers all three refusals: an answer that is too short, an answer of spaces,
        // and a missing parent PIN.
        const QString refusal = QStringLiteral("请填写安全问题和至少两个字的答案。");
        QTest::newRow("saved") << true << QStringLiteral("第一只玩具叫什么？") << QStringLiteral("小熊")
                               << MacGeneralState::recoverySavedText;
        QTest::newRow("one-character answer") << true << QStringLiteral("第一只玩具叫什么？") << QStringLiteral("熊")
                                              << refusal;
        QTest::newRow("answer of spaces") << true << QStringLiteral("第一只玩具叫什么？") << QStringLiteral("   ")
                                          << refusal;
        QTest::newRow("no parent PIN yet") << false << QStringLiteral("第一只玩具叫什么？") << QStringLiteral("小熊")
                                           << refusal;
    }

    void theRecoveryQuestionIsSaved()
    {
        QFETCH(bool, pinSet);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        if (pinSet)
            secrets.storeRecord();
        const std::optional<LocalPIN> before = pinSet ? std::optional<LocalPIN>(LocalPIN::load()) : std::nullopt;
        MacGeneralState state(services());
        // appear() replaces the question field with the stored question, so it has to come before
        // the setters.
        state.appear();
        state.setQuestion(question);
        state.setAnswer(answer);
        // True in every row, even for an answer of spaces or without a PIN: this only requires
        // both fields to be filled. The stricter rules apply inside saveRecovery().
        QVERIFY(state.canSaveRecovery());

        QCoro::waitFor(state.saveRecovery());
        QCOMPARE(m_admin->loginMessageText(), message);
        QCOMPARE(state.question(), question);
        const bool saved = message == MacGeneralState::recoverySavedText;
        // A saved answer is wiped from the field, which in turn switches saving off. After a
        // refusal both fields keep their text so that it can be corrected.
        QCOMPARE(state.answer(), saved ? QString() : answer);
        QVERIFY(state.canSaveRecovery() == !saved);
        if (saved) {
            LocalPIN record = LocalPIN::load();
            QCOMPARE(record.recoveryQuestion, std::optional<QString>(question));
            // The literal is the answer of the only row that saves.
            record.checkRecoveryAnswer(QStringLiteral("小熊"));
            QCOMPARE(m_access->securityLines(), (QList<QPair<QString, QString>>{{"保存安全问题", ""}}));
        } else {
            // A refusal must leave the whole record as it was, not just the question. Without a
            // PIN there is no record to load, so both sides are empty.
            QCOMPARE(pinSet ? std::optional<LocalPIN>(LocalPIN::load()) : std::nullopt, before);
            QVERIFY(m_access->securityLines().isEmpty());
        }
    }

    void anEmptyFieldKeepsSavingOff_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::newRow("no question") << QString() << QStringLiteral("小熊");
        QTest::newRow("no answer") << QStringLiteral("第一只玩具叫什么？") << QString();
    }

    void anEmptyFieldKeepsSavingOff()
    {
        QFETCH(QString, question);
        QFETCH(QString, answer);
        // A PIN is set, so the empty field is the only thing that can hold saving back.
        secrets.storeRecord();
        MacGeneralState state(services());
        state.setQuestion(question);
        state.setAnswer(answer);
        QVERIFY(!state.canSaveRecovery());
        // Called although saving is off: it must then do nothing and not even show the refusal
        // message.
        QCoro::waitFor(state.saveRecovery());
        QCOMPARE(m_admin->loginMessageText(), QString());
        QCOMPARE(LocalPIN::load().recoveryQuestion, std::optional<QString>());
    }

    void theQuestionFieldStartsWithTheStoredQuestion_data()
    {
        // An empty "record" marks the row that stores a proper record with a question; any other
        // value goes into the keychain as it is.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("question");
        QTest::newRow("stored question") << QByteArray() << QStringLiteral("第一只玩具叫什么？");
        QTest::newRow("damaged record") << QByteArrayLiteral("{\"broken\":") << QString();
    }

    void theQuestionFieldStartsWithTheStoredQuestion()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, question);
        if (record.isEmpty()) {
            secrets.storeRecord([](LocalPIN &stored) { stored.recoveryQuestion = QStringLiteral("第一只玩具叫什么？"); });
        } else {
            // Writes past LocalPIN, which would not produce broken JSON. The keychain reports
            // success as 0.
            QCOMPARE(Keychain::shared().store(QString::fromLatin1(LocalPIN::keychainService),
                                              QString::fromLatin1(LocalPIN::keychainAccount), record),
                     0);
        }
        MacGeneralState state(services());
        // Text left over from before must go in both rows, replaced by the stored question or,
        // when the record can't be read, by an empty field.
        state.setQuestion(QStringLiteral("旧的文字"));
        state.appear();
        QCOMPARE(state.question(), question);
        // The damaged record must also surface as the admin's problem, so that the empty field
        // isn't mistaken for "no question set".
        QCOMPARE(m_admin->problem().has_value(), !record.isEmpty());
    }

    // MARK: Learning lock and login item

    void theLearningLockSwitchWaitsForAParentPIN()
    {
        MacGeneralState state(services());
        QSignalSpy changes(&state, &MacGeneralState::learningLockChanged);
        QVERIFY(!state.learningLockSwitchable());
        // Without a parent PIN the request has no effect, and the parent isn't even asked, because
        // configured() is still false.
        QCoro::waitFor(m_lock->setEnabled(true));
        QVERIFY(!m_lock->enabled());
        QCOMPARE(m_parent.asked, 0);

        QCOMPARE(failureOf(m_admin->changePIN(QString(), secrets.pin, false)), QString());
        QVERIFY(state.learningLockSwitchable());
        // The page learns of the new PIN by signal alone; the test neither reloads it nor
        // refreshes the admin.
        QVERIFY(!changes.isEmpty());
        QCoro::waitFor(m_lock->setEnabled(true));
        QVERIFY(m_lock->enabled());
        QCOMPARE(m_parent.asked, 1);
    }

    void theLockCanBeRestoredOnlyWhileSwitchedOnAndLifted()
    {
        secrets.storeRecord();
        m_admin->refresh();
        MacGeneralState state(services());
        // Restoring is offered only when the lock is enabled and not active, so each step below
        // changes one of these two and looks again.
        QVERIFY(!state.offersLockRestore()); // switched off

        SecurityTestWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Gives the lock its window before it is enabled, since enabling it takes effect at once.
        m_lock->refresh(&window);
        QCoro::waitFor(m_lock->setEnabled(true));
        QVERIFY(m_lock->active());
        QVERIFY(!state.offersLockRestore()); // locked now

        QCoro::waitFor(m_lock->pause());
        QVERIFY(!m_lock->active());
        QVERIFY(state.offersLockRestore()); // lifted by the parent

        m_lock->lock();
        QVERIFY(m_lock->active());
        QVERIFY(!state.offersLockRestore());
        // The window is a local and goes away on return, before cleanup() frees the lock, so the
        // lock lets go of it here.
        m_lock->unlock();
    }

    void theLoginItemStatusOffersItsAction_data()
    {
        // An empty "entry" means that no file is written. In the last row the entry exists but
        // carries X-GNOME-Autostart-enabled=false, so the page offers Approve instead of Register.
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<MacGeneralState::LoginAction>("action");
        QTest::newRow("no entry") << QByteArray() << QStringLiteral("尚未启用") << MacGeneralState::LoginAction::Register;
        QTest::newRow("enabled") << QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Kivora\nExec=kivora\n")
                                 << QStringLiteral("已启用") << MacGeneralState::LoginAction::None;
        QTest::newRow("switched off by the person")
            << QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Kivora\nExec=kivora\n"
                                 "X-GNOME-Autostart-enabled=false\n")
            << QStringLiteral("已在桌面设置中停用") << MacGeneralState::LoginAction::Approve;
    }

    void theLoginItemStatusOffersItsAction()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, text);
        QFETCH(MacGeneralState::LoginAction, action);
        MacGeneralState state(services());
        state.appear();
        // init() removed the file, so each row starts from "not registered" and the later values
        // must come from reading the status again.
        QCOMPARE(state.loginAction(), MacGeneralState::LoginAction::Register);
        if (!entry.isEmpty())
            writeLoginItem(entry);
        state.readLoginStatus(); // back from the desktop's settings
        QCOMPARE(state.loginStatusText(), text);
        QCOMPARE(state.loginAction(), action);

        // Only the row without an entry offers registration. Once it is done the action must be
        // None without another readLoginStatus().
        if (action == MacGeneralState::LoginAction::Register) {
            state.registerLoginItem();
            QCOMPARE(state.loginAction(), MacGeneralState::LoginAction::None);
        }
    }

    void approvingTheLoginItemLiftsTheLearningLockFirst_data()
    {
        // "opened" is how often the callback from services() runs. With the lock active it runs
        // only after the parent has agreed.
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<int>("opened");
        QTest::newRow("not locked") << false << false << 1;
        QTest::newRow("locked, parent verified") << true << true << 1;
        QTest::newRow("locked, parent refused") << true << false << 0;
    }

    void approvingTheLoginItemLiftsTheLearningLockFirst()
    {
        QFETCH(bool, locked);
        QFETCH(bool, verified);
        QFETCH(int, opened);
        // The lock can't be enabled without a parent PIN, so the locked rows need this record.
        secrets.storeRecord();
        m_admin->refresh();
        SecurityTestWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        m_lock->refresh(&window);
        if (locked)
            QCoro::waitFor(m_lock->setEnabled(true));
        QCOMPARE(m_lock->active(), locked);

        // Set only now, because enabling the lock above needed a yes and already counted as one
        // question. From here on "asked" counts only what approveLoginItem() asks, and the lock
        // sees the new answer through its pointer to this member.
        m_parent = SecurityTestParent{verified, 0};
        MacGeneralState state(services());
        QCoro::waitFor(state.approveLoginItem());
        QCOMPARE(m_opened, opened);
        QCOMPARE(m_parent.asked, locked ? 1 : 0);
        // A refusal (locked, not verified) leaves the lock active and opens nothing; an agreement
        // lifts it and opens once.
        QCOMPARE(m_lock->active(), locked && !verified);
        m_lock->unlock();
    }

private:
    // The values are matched to the fields of Services by position, so their order matters. The
    // first callback returns an empty optional, that is, no answer; the second counts its calls in
    // m_opened and reports success.
    MacGeneralState::Services services()
    {
        int *opened = &m_opened;
        return {m_admin.get(), m_lock.get(), m_pairing.get(), &m_access->journal, [] { return std::optional<bool>(); },
                [opened] {
                    ++*opened;
                    return true;
                }};
    }

    // Returns the same values on every call, so two pairings given this endpoint can't be told
    // apart by their answer. The zone name contains the device id, so the two must be changed
    // together.
    static PairedMacEndpoint pairedEndpoint()
    {
        const QUuid device = QUuid::fromString(QStringLiteral("0C7A4F2E-8B11-4D6A-A1B2-93C4D5E6F708"));
        return {securityTestFamily, device,
                CloudZoneID{QStringLiteral("KVActivity-0C7A4F2E-8B11-4D6A-A1B2-93C4D5E6F708"), QStringLiteral("_parent")}};
    }

    // Belongs to the test object, not to the single test, so the folder stays until all tests have
    // run.
    QTemporaryDir m_folder;
    // The members from here to m_lock are declared so that destroying them in reverse matches
    // cleanup(): the lock goes first and the preferences last.
    std::unique_ptr<UserDefaults> m_defaults;
    SecurityTestParent m_parent;
    std::unique_ptr<SecurityTestPairing> m_pairing;
    std::unique_ptr<ParentAccess> m_access;
    std::unique_ptr<MacAdmin> m_admin;
    std::unique_ptr<LearningLock> m_lock;
    int m_opened = 0;
};

// The class has Q_OBJECT and is defined in a .cpp file, so the generated .moc must be included
// below it for its slots to be found and linked.
KIVORA_REGISTER_TEST(SecuritySettingsTest)
#include "SecuritySettingsTest.moc"
