/*
 * Exercises PIN login, PIN change and parental PIN reset on ChildProfiles, with time driven by a
 * manual clock. A test starts from two stored profiles, number 1 protected by a PIN and number 2
 * open, and may write its own list over them before opening the folder again. Asynchronous calls
 * go through failureOf, which gives the refusal text, or an empty string on success. Results are
 * read from the open list, and where persistence matters also from a second opening of the same
 * folder.
 */
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/TestRegistry.h"

#include <algorithm>
#include <vector>

using namespace kivora;
using namespace kivora::testing;
using kivora::test::pairingFailureOf;

namespace {

const QString wrongPIN = QStringLiteral("孩子 PIN 不正确。");
const QString startDate = QStringLiteral("2024-03-10T08:00:00Z");

bool isLockoutText(const QString &text)
{
    return text.startsWith(QStringLiteral("尝试次数过多，请在 ")) && text.endsWith(QStringLiteral(" 后重试。"));
}

} // namespace

class ChildPINTest : public QObject {
    Q_OBJECT

private slots:
    // One verifier serves the whole run, so comparing a stored profile with m_verifier tells
    // whether its PIN was replaced. The PIN behind it is 2468.
    void initTestCase() { m_verifier = PINVerifier::make(QStringLiteral("2468")); }

    void init()
    {
        // The clock goes back to the same instant before each test, so time advanced by one test
        // cannot expire a lock-out in the next.
        m_clock.setWallTime(QDateTime::fromString(startDate, Qt::ISODate).toSecsSinceEpoch());
        m_folder = std::make_unique<ProfileFolder>();
        m_folder->writeProfiles({protectedProfile(1), ChildProfile::make(profileID(2), QStringLiteral("小红"))});
        m_profiles = m_folder->open();
    }

    void cleanup()
    {
        // The profiles go first because they were opened from the folder that is released next.
        m_profiles.reset();
        m_folder.reset();
    }

    // Two wrong PINs leave the end of the lock-out at distantPast, the third sets it 300 seconds
    // ahead and the fourth 600.
    void wrongPINsLockOutAndDoubling()
    {
        QCOMPARE(failureOf(m_profiles->login(profileID(1), "1111")), wrongPIN);
        QCOMPARE(failureOf(m_profiles->login(profileID(1), "1111")), wrongPIN);
        QCOMPARE(attempts(), (PINAttempts{2, PINAttempts::distantPast}));
        QCOMPARE(failureOf(m_profiles->login(profileID(1), "1111")), wrongPIN);
        QCOMPARE(attempts(), (PINAttempts{3, now().addingSeconds(300)}));

        // The lock-out is in the file: it holds after a restart, even for the right PIN.
        m_profiles = m_folder->open();
        m_clock.advance(299);
        // At 299 of 300 seconds the right PIN is still refused. The refusal adds no failure, so
        // the count stays at 3 and trying during a lock-out does not prolong it.
        QVERIFY(isLockoutText(failureOf(m_profiles->login(profileID(1), "2468"))));
        QCOMPARE(attempts().failures, qint64(3));

        // The 300th second is the first one outside the lock-out: the PIN is checked again, and
        // being wrong it becomes failure 4.
        m_clock.advance(1);
        QCOMPARE(failureOf(m_profiles->login(profileID(1), "1111")), wrongPIN);
        QCOMPARE(attempts(), (PINAttempts{4, now().addingSeconds(600)}));
        m_clock.advance(600);
        QCOMPARE(failureOf(m_profiles->login(profileID(1), "2468")), QString());
        // A successful login clears both the count and the end time, in the open list and in the
        // file.
        QCOMPARE(attempts(), PINAttempts());
        QCOMPARE(m_folder->open()->profiles().first().attempts, PINAttempts());
    }

    void lockoutLength_data()
    {
        QTest::addColumn<qint64>("earlierFailures");
        QTest::addColumn<double>("lockout");
        // The length is 300 seconds doubled for each failure after the third: the 5th gives 300 *
        // 2^2 = 1200. The 23rd gives 300 * 2^20 = 314572800, and the 31st shows that the doubling
        // has stopped there.
        QTest::newRow("5th failure") << qint64(4) << 1200.0;
        QTest::newRow("23rd failure") << qint64(22) << 314572800.0;
        QTest::newRow("31st failure") << qint64(30) << 314572800.0;
    }

    void lockoutLength()
    {
        QFETCH(qint64, earlierFailures);
        QFETCH(double, lockout);
        ChildProfile profile = protectedProfile(1);
        // The earlier lock-out ended a second ago, so the try is checked instead of being refused,
        // while the earlier failures still count.
        profile.attempts = {earlierFailures, now().addingSeconds(-1)};
        m_folder->writeProfiles({profile});
        m_profiles = m_folder->open();
        QCOMPARE(failureOf(m_profiles->login(profileID(1), "1357")), wrongPIN);
        QCOMPARE(m_folder->open()->profiles().first().attempts,
                 (PINAttempts{earlierFailures + 1, now().addingSeconds(lockout)}));
    }

    void malformedPINsCountAsWrong_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::newRow("letter") << "24a8";
        QTest::newRow("three digits") << "246";
        QTest::newRow("seven digits") << "2468000";
        // These are digits in Unicode but not in ASCII. They must neither pass as 2468 nor escape
        // being counted.
        QTest::newRow("full-width digits") << "２４６８";
    }

    void malformedPINsCountAsWrong()
    {
        QFETCH(QString, pin);
        QCOMPARE(failureOf(m_profiles->login(profileID(1), pin)), wrongPIN);
        QCOMPARE(m_folder->open()->profiles().first().attempts.failures, qint64(1));
    }

    void simultaneousChecksCannotPassTheLockout()
    {
        // QCoro tasks start running when they are created, so all five logins are under way before
        // the first one is awaited.
        std::vector<QCoro::Task<>> tries;
        for (int index = 0; index < 5; ++index)
            tries.push_back(m_profiles->login(profileID(1), "1111"));
        // The derivations run off this thread: no try has finished yet.
        QVERIFY(!tries.front().isReady());
        QStringList outcomes;
        for (QCoro::Task<> &task : tries)
            outcomes.append(failureOf(std::move(task)));
        // Each result must be counted before the next try is judged: three tries use up the
        // allowance and the other two meet the lock-out. Without that, all five could be checked
        // against a count of zero.
        QCOMPARE(int(outcomes.count(wrongPIN)), 3);
        QCOMPARE(int(std::count_if(outcomes.cbegin(), outcomes.cend(), isLockoutText)), 2);
        QCOMPARE(attempts().failures, qint64(3));
    }

    void loginRefusals()
    {
        ChildProfile unavailable = unavailableProfile(3);
        // With a matching verifier in place, the refusal can come only from the profile being
        // unavailable, not from a wrong PIN.
        unavailable.verifier = m_verifier;
        ChildProfile damaged = protectedProfile(4);
        // A salt one byte short makes the verifier unusable. That is reported as damaged data, not
        // as a wrong PIN, and costs no failure.
        damaged.verifier->salt.chop(1);
        m_folder->writeProfiles({unavailable, damaged});
        m_profiles = m_folder->open();
        const QByteArray bytes = m_folder->read();
        QCOMPARE(failureOf(m_profiles->login(profileID(9), "2468")), QStringLiteral("孩子档案不存在。"));
        QCOMPARE(failureOf(m_profiles->login(profileID(3), "2468")), QStringLiteral("此档案目前未分配给本机。"));
        QCOMPARE(failureOf(m_profiles->login(profileID(4), "2468")), QStringLiteral("PIN 校验数据损坏。"));
        QCOMPARE(m_folder->read(), bytes);
    }

    void profileWithoutPIN()
    {
        // A write puts a new file in place of the old one, so an unchanged inode proves that this
        // login wrote nothing.
        const ino_t inode = m_folder->profilesInode();
        QCOMPARE(failureOf(m_profiles->login(profileID(2), "anything")), QString());
        QCOMPARE(m_folder->profilesInode(), inode);

        // Without a PIN there is nothing to compare, so the current PIN passed here is ignored.
        QCOMPARE(failureOf(m_profiles->changePIN(profileID(2), "whatever", QStringLiteral("1357"))), QString());
        QVERIFY(m_profiles->profiles()[1].isProtected());
        QCOMPARE(failureOf(m_profiles->login(profileID(2), "1357")), QString());
        QCOMPARE(failureOf(m_profiles->login(profileID(2), "2468")), wrongPIN);
    }

    void changePINRemovesOrReplaces()
    {
        ChildProfile profile = protectedProfile(1);
        // Stored failures are needed here to show that removing the PIN also clears them;
        // distantPast means no lock-out is running.
        profile.attempts = {2, PINAttempts::distantPast};
        m_folder->writeProfiles({profile});
        m_profiles = m_folder->open();

        // The current PIN is right and the new one too short, so the old verifier must survive.
        QCOMPARE(failureOf(m_profiles->changePIN(profileID(1), "2468", QStringLiteral("12"))),
                 QStringLiteral("请输入 4–6 位数字 PIN。"));
        QCOMPARE(m_profiles->profiles().first().verifier, m_verifier);
        QCOMPARE(failureOf(m_profiles->changePIN(profileID(1), "2468", std::nullopt)), QString());
        const ChildProfile changed = m_folder->open()->profiles().first();
        QVERIFY(!changed.isProtected());
        QCOMPARE(changed.attempts, PINAttempts());
    }

    void changePINWithAWrongCurrentPIN()
    {
        QCOMPARE(failureOf(m_profiles->changePIN(profileID(1), "1111", QStringLiteral("1357"))), wrongPIN);
        const ChildProfile stored = m_folder->open()->profiles().first();
        QCOMPARE(stored.verifier, m_verifier);
        // A wrong current PIN is counted in the same attempts as a wrong login, so changePIN gives
        // no extra guesses.
        QCOMPARE(stored.attempts.failures, qint64(1));
    }

    void parentResetsThePIN()
    {
        // Taken before the wrong login, this copy has no failure while the list has one. The reset
        // accepts it all the same, so a difference in attempts does not make a copy outdated.
        const ChildProfile copy = m_profiles->profiles().first();
        QCOMPARE(failureOf(m_profiles->login(profileID(1), "1111")), wrongPIN);
        QCOMPARE(failureOf(m_profiles->resetChildPIN(copy, "135790")), QString());
        const ChildProfile stored = m_folder->open()->profiles().first();
        QCOMPARE(stored.attempts, PINAttempts());
        QVERIFY(stored.verifier != m_verifier);
        QCOMPARE(failureOf(m_profiles->login(profileID(1), "135790")), QString());
    }

    void parentResetRefusals()
    {
        const ChildProfile unavailable = unavailableProfile(3);
        m_folder->writeProfiles({protectedProfile(1), linkedProfile(2), unavailable});
        m_profiles = m_folder->open();
        const QByteArray bytes = m_folder->read();
        // Copies taken before the profile was linked, or moved to another generation.
        ChildProfile beforeLink = linkedProfile(2);
        beforeLink.family.reset();
        ChildProfile otherGeneration = linkedProfile(2, 2);

        QCOMPARE(failureOf(m_profiles->resetChildPIN(beforeLink, "1357")), QStringLiteral("孩子档案已变化。"));
        QCOMPARE(failureOf(m_profiles->resetChildPIN(otherGeneration, "1357")), QStringLiteral("孩子档案已变化。"));
        // This copy equals the stored profile; being unavailable is enough for the refusal.
        QCOMPARE(failureOf(m_profiles->resetChildPIN(unavailable, "1357")), QStringLiteral("孩子档案已变化。"));
        QCOMPARE(failureOf(m_profiles->resetChildPIN(protectedProfile(1), "1234567")),
                 QStringLiteral("请输入 4–6 位数字 PIN。"));
        QCOMPARE(failureOf(m_profiles->resetChildPIN(protectedProfile(9), "1357")), QStringLiteral("孩子档案不存在。"));
        QCOMPARE(m_folder->read(), bytes);
    }

private:
    ChildProfile protectedProfile(int number) const
    {
        ChildProfile profile = ChildProfile::make(profileID(number), QStringLiteral("小明"));
        profile.verifier = m_verifier;
        return profile;
    }

    PINAttempts attempts() const { return m_profiles->profiles().first().attempts; }
    static Date now() { return Date::now(); }

    PINVerifier m_verifier;
    ManualClock m_clock;
    // Built from m_clock, so it has to be declared after it; members are destroyed in reverse
    // order, which ends the scope before the clock.
    ScopedClock m_scope{m_clock};
    std::unique_ptr<ProfileFolder> m_folder;
    std::unique_ptr<ChildProfiles> m_profiles;
};

KIVORA_REGISTER_TEST(ChildPINTest)
#include "ChildPINTest.moc"
