/*
 * Checks the first set-up of a Mac by a parent: choosing the parent PIN and adding a child. Each
 * test builds a SetupFixture on a freshly prepared profiles folder, calls ParentSetup, and then
 * looks past its return value at the message, the signals, the stored PIN or profiles and the
 * journal. Refusals must leave nothing behind, so those tests read the store as well as the
 * message.
 */
#include "Kivora/App/ParentSetup.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/PINChallengeHost.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/App/TestParentAccess.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/Kivora/App/FreshProfilesFolder.h"
#include "tests/support/TestRegistry.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;

namespace {

// Builds what ParentSetup depends on, in declaration order. The order matters: host and access
// take a reference to challenge, admin refers into access, and setup takes session and admin.
// Moving a member above one it uses would bind it to an object not yet constructed.
struct SetupFixture {
    ChildSession session{false};
    PINChallenge challenge;
    PINChallengeHost host{challenge};
    test::TestParentAccess access{challenge};
    MacAdmin &admin = access.admin;
    ParentSetup setup{session, admin, MacActivityLog::shared()};
};

} // namespace

class ParentSetupTest : public QObject {
    Q_OBJECT

private slots:
    // A file flagged append-only can be neither deleted nor truncated, so the flags are cleared
    // from the data root once the last test is done.
    void cleanupTestCase() { test::clearAppendOnlyFlags(AppPaths::dataRoot()); }

    void init()
    {
        // When this fails, Qt Test skips the test function, so no test runs on a folder that was
        // not prepared.
        QVERIFY(test::FreshProfilesFolder::prepare());
    }

    void cleanup() { test::FreshProfilesFolder::finish(); }

    // The first three rows type the same PIN twice, so their refusal comes from the form alone:
    // 123 has three digits, 12ab has the right length but letters, and full-width digits are
    // digits to Unicode yet not accepted. The last row has two well-formed PINs, 2468 and 2469,
    // and so reaches the comparison.
    void firstParentPINIsRefusedUnlessWellFormedAndTypedTwice_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");

        QTest::newRow("too short") << QStringLiteral("123") << QStringLiteral("123")
                                   << QStringLiteral("请输入 4–6 位数字 PIN。");
        QTest::newRow("letters") << QStringLiteral("12ab") << QStringLiteral("12ab")
                                 << QStringLiteral("请输入 4–6 位数字 PIN。");
        QTest::newRow("full-width digits") << QStringLiteral("１２３４") << QStringLiteral("１２３４")
                                           << QStringLiteral("请输入 4–6 位数字 PIN。");
        QTest::newRow("typed differently") << QStringLiteral("2468") << QStringLiteral("2469")
                                           << QStringLiteral("两次输入的 PIN 不一致。");
    }

    void firstParentPINIsRefusedUnlessWellFormedAndTypedTwice()
    {
        QFETCH(QString, pin);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);

        SetupFixture fixture;
        // The task is a coroutine. waitFor runs an event loop until it ends and hands back its
        // result, here false for a refusal.
        QVERIFY(!QCoro::waitFor(fixture.setup.setParentPINTask(pin, confirmation)));
        QCOMPARE(fixture.setup.message(), message);
        // Reads the stored PIN directly, so a PIN saved in spite of the refusal would be noticed
        // even if admin did not know of it.
        QVERIFY(!LocalPIN::load().verifier);
        QVERIFY(!fixture.admin.configured());
    }

    void firstParentPINIsStoredJournaledAndNeverReplaced()
    {
        SetupFixture fixture;
        QSignalSpy saved(&fixture.setup, &ParentSetup::parentPINSaved);
        // Six digits is the longest PIN the set-up's message allows.
        QVERIFY(QCoro::waitFor(fixture.setup.setParentPINTask(QStringLiteral("246810"), QStringLiteral("246810"))));
        QCOMPARE(saved.count(), 1);
        QVERIFY(fixture.admin.configured());
        QVERIFY(fixture.setup.message().isEmpty());
        LocalPIN stored = LocalPIN::load();
        // The store holds a verifier and not the digits, so the test asks it whether the PIN
        // matches. The first operand guards the dereference in the second.
        QVERIFY(stored.verifier && stored.verifier->matches(QStringLiteral("246810")));
        QVERIFY(!stored.familyScope);
        QVERIFY(test::FreshProfilesFolder::journal().contains("设置家长 PIN"));

        // The set-up never changes a PIN that exists.
        QVERIFY(!QCoro::waitFor(fixture.setup.setParentPINTask(QStringLiteral("1111"), QStringLiteral("1111"))));
        // 1111 is well formed and confirmed, so this refusal can come only from the PIN that
        // already exists. The next check shows that the old verifier still matches.
        QCOMPARE(fixture.setup.message(), QStringLiteral("家长 PIN 已设置。"));
        QVERIFY(LocalPIN::load().verifier->matches(QStringLiteral("246810")));
    }

    void childProfileIsCreatedWithItsGrade()
    {
        SetupFixture fixture;
        QSignalSpy added(&fixture.setup, &ParentSetup::childAdded);
        // The nickname has blanks around it and a line break at its end. The profile must hold the
        // trimmed name.
        QVERIFY(fixture.setup.addChild(QStringLiteral("  小明 \n"), 3));
        QCOMPARE(added.count(), 1);
        QCOMPARE(fixture.session.profiles().size(), 1);
        const ChildProfile child = fixture.session.profiles().constFirst();
        QCOMPARE(child.name, QStringLiteral("小明"));
        QCOMPARE(child.grade(), 3);
        QVERIFY(!child.isProtected());
        // The signal carries the id as text in upper case without braces, while QUuid::toString
        // writes lower case. A listener that compares ids as text needs the same form.
        QCOMPARE(added.constFirst().constFirst().toString(), child.id.toString(QUuid::WithoutBraces).toUpper());
        QVERIFY(test::FreshProfilesFolder::journal().contains("创建孩子档案"));

        // What the store keeps is what a new session reads.
        ChildProfiles reread(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
        QCOMPARE(reread.profiles().constFirst().grade(), 3);
    }

    // The blank nickname comes with a valid grade, and the bad grades with a valid nickname, so
    // one rule is tested at a time. Grades 0 and 7 lie just outside the accepted 1 to 6.
    void badChildProfilesAreRefusedAndNothingIsStored_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("message");

        QTest::newRow("blank nickname") << QStringLiteral(" \n ") << 2 << QStringLiteral("请填写孩子昵称。");
        QTest::newRow("grade 0") << QStringLiteral("小明") << 0 << QStringLiteral("请选择小学一年级至六年级。");
        QTest::newRow("grade 7") << QStringLiteral("小明") << 7 << QStringLiteral("请选择小学一年级至六年级。");
    }

    void badChildProfilesAreRefusedAndNothingIsStored()
    {
        QFETCH(QString, nickname);
        QFETCH(int, grade);
        QFETCH(QString, message);

        SetupFixture fixture;
        QVERIFY(!fixture.setup.addChild(nickname, grade));
        QCOMPARE(fixture.setup.message(), message);
        QVERIFY(fixture.session.profiles().isEmpty());
    }
};

KIVORA_REGISTER_TEST(ParentSetupTest)
#include "ParentSetupTest.moc"
