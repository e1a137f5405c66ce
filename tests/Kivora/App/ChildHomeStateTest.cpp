/*
 * Drives the state behind the child home through its screens and checks who is signed in, what is
 * asked and what the journal says. A test puts a parent record into the in-memory keychain and
 * profiles into the data folder, mostly before it builds the fixture whose session and parent
 * access start from them. Picks and requests go from the home to the PIN host; the test answers
 * there with a PIN or a cancel, and a checked PIN's outcome arrives while the event loop turns.
 * Journal counts cover just the lines written since the test began.
 */
#include "Kivora/App/ChildHomeState.h"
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

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>

using namespace kivora;

namespace {

using HomeScreen = ChildHomeState::Screen;
using Access = ChildHomeState::ParentCenterAccess;

// The two PINs differ, so a request checked against the wrong person's PIN would be refused and
// fail its test.
const QString homeParentPIN = QStringLiteral("2468");
const QString homeChildPIN = QStringLiteral("1357");

// What the keychain holds for the parent: nothing, a valid verifier, or an item that is there but
// cannot be read as a record.
enum class ParentRecord { none, withPIN, unreadable };

/// How many journal lines hold every one of `parts`.
qsizetype homeJournalCount(const QStringList &parts)
{
    qsizetype count = 0;
    for (const QByteArray &line : test::FreshProfilesFolder::journal().split('\n')) {
        const QString text = QString::fromUtf8(line);
        // Adds 1 for a line that holds all the parts and 0 otherwise. The match is on the raw JSON
        // text, so a part may end with the closing quote to pin down a whole value: 孩子登录" does not
        // match 孩子登录取消" or 孩子登录失败". An empty `parts` would match each piece, even the empty one
        // after the last line break.
        count += std::all_of(parts.cbegin(), parts.cend(), [&](const QString &part) { return text.contains(part); });
    }
    return count;
}

// Writes to the shared keychain that `init()` has just replaced. Called before the fixture is
// built, the record is there from the start; called later, it needs `admin.refresh()` to be
// noticed. For `none` nothing is written.
void storeParentRecord(ParentRecord record)
{
    if (record == ParentRecord::withPIN) {
        LocalPIN pin;
        pin.setVerifier(PINVerifier::make(homeParentPIN), std::nullopt);
        pin.save();
    } else if (record == ParentRecord::unreadable) {
        // Stored under the service and account that `LocalPIN` uses, so that reading the parent
        // PIN finds these bytes and fails on their content, not on a missing item.
        Keychain::shared().store(QString::fromLatin1(LocalPIN::keychainService),
                                 QString::fromLatin1(LocalPIN::keychainAccount), "not a record");
    }
}

/// Profiles made in the data folder before the session starts, as a parent made them.
void makeHomeProfiles(const QStringList &names, const QStringList &protectedNames = {})
{
    ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
    for (const QString &name : names) {
        const ChildProfile profile = profiles.create(name);
        // Blocks until the coroutine has finished, so the PIN is set before a session reads the
        // profile.
        if (protectedNames.contains(name))
            QCoro::waitFor(profiles.resetChildPIN(profile, homeChildPIN));
    }
}

/// The child home over a session of the test's data folder, a visible window for the
/// verification card, and parent access read from the keychain.
struct HomeFixture {
    HomeFixture()
    {
        host.addHost(&window);
        window.show();
    }

    // The body runs before the members are destroyed, so a request still open at the end of a
    // test, or after a failed check, is ended while the home, the host and the window still exist.
    ~HomeFixture() { challenge.finish(false); }

    // The order of these members matters. The host and the parent access take the challenge, and
    // the home takes the session, the admin and the host, so each is declared after what it refers
    // to and destroyed before it.
    ChildSession session{false};
    PINChallenge challenge;
    PINChallengeHost host{challenge};
    test::TestParentAccess access{challenge};
    MacAdmin &admin = access.admin;
    QWindow window;
    ChildHomeState home{session, admin, host, MacActivityLog::shared()};

    // The id in the form the tests hand to `pick()`: upper case and without braces. It is looked
    // up in the session's own list, and a name that is not there gives an empty string.
    QString idOf(const QString &name) const
    {
        for (const ChildProfile &profile : session.profiles()) {
            if (profile.name == name)
                return profile.id.toString(QUuid::WithoutBraces).toUpper();
        }
        return {};
    }
    // An empty string stands for nobody signed in, so the tests can compare it directly with a
    // name or with QString().
    QString signedIn() const
    {
        return session.loggedInProfile() ? session.loggedInProfile()->name : QString();
    }
};

} // namespace

// Lets the enum travel through QVariant in the data tables. The macro specialises a Qt template
// and therefore stands outside the anonymous namespace.
Q_DECLARE_METATYPE(ParentRecord)

class ChildHomeStateTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once after the last test, while `cleanup()` runs after each. Until then the journal
    // keeps growing, and tests tell their own lines apart by the offset taken in `prepare()`.
    void cleanupTestCase() { test::clearAppendOnlyFlags(AppPaths::dataRoot()); }

    void init()
    {
        QVERIFY(test::FreshProfilesFolder::prepare());
    }

    void cleanup() { test::FreshProfilesFolder::finish(); }

    void screenFollowsParentAccessAndReadyProfiles_data()
    {
        QTest::addColumn<ParentRecord>("record");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("protectedNames");
        QTest::addColumn<HomeScreen>("screen");
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<bool>("mayAutoEnter");

        const QStringList one{QStringLiteral("小明")};
        const QStringList two{QStringLiteral("小明"), QStringLiteral("小红")};
        QTest::newRow("no parent PIN") << ParentRecord::none << one << QStringList() << HomeScreen::Warmup << QString()
                                       << true;
        // An unreadable record counts like a missing one here: the child is not signed in, and the
        // automatic sign-in stays available.
        QTest::newRow("unreadable parent record")
            << ParentRecord::unreadable << one << QStringList() << HomeScreen::Warmup << QString() << true;
        QTest::newRow("no profile yet") << ParentRecord::withPIN << QStringList() << QStringList() << HomeScreen::Warmup
                                        << QString() << true;
        QTest::newRow("single child without PIN signs in")
            << ParentRecord::withPIN << one << QStringList() << HomeScreen::Learning << QStringLiteral("小明") << false;
        // Reaching the chooser uses up the automatic sign-in too, so `mayAutoEnter` is false
        // although nobody was signed in.
        QTest::newRow("single child with PIN waits in the chooser")
            << ParentRecord::withPIN << one << one << HomeScreen::Chooser << QString() << false;
        QTest::newRow("two children choose")
            << ParentRecord::withPIN << two << QStringList() << HomeScreen::Chooser << QString() << false;
    }

    void screenFollowsParentAccessAndReadyProfiles()
    {
        QFETCH(ParentRecord, record);
        QFETCH(QStringList, names);
        QFETCH(QStringList, protectedNames);
        QFETCH(HomeScreen, screen);
        QFETCH(QString, signedIn);
        QFETCH(bool, mayAutoEnter);

        storeParentRecord(record);
        makeHomeProfiles(names, protectedNames);
        HomeFixture fixture;
        // Checks the list model's consistency whenever it changes during the test. Declared after
        // the fixture, it goes away before the model it watches.
        QAbstractItemModelTester tester(fixture.home.readyProfileList());

        // Retries while events are processed, since the screen may settle only after the
        // constructor has returned. The values below are read once it has.
        QTRY_COMPARE(fixture.home.screen(), screen);
        QCOMPARE(fixture.signedIn(), signedIn);
        QCOMPARE(fixture.home.mayAutoEnter(), mayAutoEnter);
        // Both conditions are needed: an unreadable record with one child gives false, a parent
        // PIN with one child gives true.
        QCOMPARE(fixture.home.readyToLearn(), record == ParentRecord::withPIN && !names.isEmpty());
        // One protected child is ready to learn but has nobody to switch to; two children with a
        // parent PIN give true.
        QCOMPARE(fixture.home.canSwitchChild(), fixture.home.readyToLearn() && names.size() > 1);
        // No request is raised by itself, not even for a protected single child.
        QVERIFY(!fixture.host.pending());
        // The journal line for the automatic sign-in must exist exactly in the rows that expect a
        // name.
        QCOMPARE(homeJournalCount({QStringLiteral("单档案自动登录")}) > 0, !signedIn.isEmpty());
        QCOMPARE(fixture.home.learnerID().isEmpty(), screen != HomeScreen::Learning);
    }

    void automaticSignInWaitsForTheFirstReadyProfileAndHappensOnce()
    {
        // The child is there but no parent PIN is, so the home stays in the warm-up with its
        // automatic sign-in unspent.
        makeHomeProfiles({QStringLiteral("小刚")});
        HomeFixture fixture;
        QCOMPARE(fixture.home.screen(), HomeScreen::Warmup);
        QVERIFY(fixture.home.mayAutoEnter());

        storeParentRecord(ParentRecord::withPIN);
        // The record was stored after the admin had been set up, so it has to be read again. That
        // alone moves the home on to learning; nobody picks a child.
        fixture.admin.refresh();
        QTRY_COMPARE(fixture.home.screen(), HomeScreen::Learning);
        QCOMPARE(fixture.signedIn(), QStringLiteral("小刚"));
        // Kept to compare with the key of the next sign-in. The key is empty while nobody is
        // learning.
        const QString firstKey = fixture.home.learningKey();
        QVERIFY(!firstKey.isEmpty());

        // A second child arrives; switching returns to the chooser and nobody signs in again.
        fixture.session.catalog()->create(QStringLiteral("小丽"));
        fixture.session.reloadProfiles();
        QVERIFY(fixture.home.canSwitchChild());
        fixture.home.switchChild();
        QCOMPARE(fixture.home.screen(), HomeScreen::Chooser);
        QVERIFY(fixture.home.learningKey().isEmpty());
        QCOMPARE(homeJournalCount({QStringLiteral("孩子退出"), QStringLiteral("切换孩子"), QStringLiteral("小刚")}), 1);
        fixture.session.reloadProfiles();
        // Gives a sign-in queued by the reload time to run; without the wait the next check could
        // pass too early.
        QTest::qWait(50);
        QCOMPARE(fixture.signedIn(), QString());

        // Picking the same child again is a new sign-in: a new learning window.
        fixture.home.pick(fixture.idOf(QStringLiteral("小刚")));
        QTRY_COMPARE(fixture.home.screen(), HomeScreen::Learning);
        QVERIFY(fixture.home.learningKey() != firstKey);
        QCOMPARE(homeJournalCount({QStringLiteral("点选免 PIN 档案"), QStringLiteral("小刚")}), 1);
    }

    void theTrialHidesTheChooserAndUsesUpTheAutomaticSignIn()
    {
        storeParentRecord(ParentRecord::withPIN);
        HomeFixture fixture;
        fixture.home.setPracticing(true);
        QVERIFY(fixture.home.practicing());
        QVERIFY(fixture.home.welcome()->canGoBack());
        QCOMPARE(fixture.home.welcome()->backTitle(), std::optional<QString>(QStringLiteral("首页")));

        // The first ready child arrives during the trial. Outside it, a single child without a PIN
        // would be signed in here.
        fixture.session.catalog()->create(QStringLiteral("小军"));
        fixture.session.reloadProfiles();
        QTest::qWait(50);
        QCOMPARE(fixture.home.screen(), HomeScreen::Warmup);
        QCOMPARE(fixture.signedIn(), QString());
        // The chance is gone although nobody was signed in. That is why ending the trial below
        // leads to the chooser and not straight to learning.
        QVERIFY(!fixture.home.mayAutoEnter());

        // "开始正式练习" leaves the trial; the chooser follows.
        fixture.home.setPracticing(false);
        QCOMPARE(fixture.home.screen(), HomeScreen::Chooser);
        // The trial is never kept for "forward".
        QVERIFY(!fixture.home.welcome()->canGoForward());
    }

    void childPINIsAskedAndACancelIsJournaled()
    {
        storeParentRecord(ParentRecord::withPIN);
        makeHomeProfiles({QStringLiteral("小华"), QStringLiteral("小兰")}, {QStringLiteral("小华")});
        HomeFixture fixture;
        QCOMPARE(fixture.home.screen(), HomeScreen::Chooser);

        fixture.home.pick(fixture.idOf(QStringLiteral("小华")));
        // The request is open as soon as `pick()` returns, so no wait is needed here. Checking a
        // submitted PIN takes turns of the event loop, and those results are waited for.
        QVERIFY(fixture.host.pending());
        QCOMPARE(fixture.host.title(), QStringLiteral("登录小华的档案"));
        QCOMPARE(fixture.host.prompt(), QStringLiteral("请输入孩子 PIN"));
        fixture.host.cancel();
        QCOMPARE(homeJournalCount({QStringLiteral("孩子登录取消"), QStringLiteral("小华")}), 1);
        QCOMPARE(fixture.home.screen(), HomeScreen::Chooser);

        // A wrong PIN keeps the request open; the right one signs in without a cancel line.
        fixture.home.pick(fixture.idOf(QStringLiteral("小华")));
        fixture.host.submit(QStringLiteral("0000"));
        QTRY_COMPARE(fixture.host.messageText(), QStringLiteral("孩子 PIN 不正确。"));
        QVERIFY(fixture.host.pending());
        fixture.host.submit(homeChildPIN);
        QTRY_COMPARE(fixture.home.screen(), HomeScreen::Learning);
        QVERIFY(!fixture.host.pending());
        QCOMPARE(fixture.signedIn(), QStringLiteral("小华"));
        // Still the one line from the cancel above; a request that ends in a sign-in adds none.
        QCOMPARE(homeJournalCount({QStringLiteral("孩子登录取消"), QStringLiteral("小华")}), 1);
        // The escaped quote closes the JSON value, which keeps the earlier 孩子登录取消 line out of this
        // count.
        QCOMPARE(homeJournalCount({QStringLiteral("孩子登录\""), QStringLiteral("孩子 PIN"), QStringLiteral("小华")}), 1);
    }

    // The card ends (screen sleep, user switch, leaving the program) while the PIN is
    // being checked: the late outcome signs nobody in and leaves no line but the cancel.
    void aCheckThatOutlivesItsCardSignsNobodyIn_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::newRow("right PIN") << homeChildPIN;
        QTest::newRow("wrong PIN") << QStringLiteral("0000");
    }

    void aCheckThatOutlivesItsCardSignsNobodyIn()
    {
        QFETCH(QString, pin);
        storeParentRecord(ParentRecord::withPIN);
        makeHomeProfiles({QStringLiteral("小西"), QStringLiteral("小兰")}, {QStringLiteral("小西")});
        HomeFixture fixture;
        fixture.home.pick(fixture.idOf(QStringLiteral("小西")));
        fixture.host.submit(pin);
        // Makes sure the check is still running when the card ends on the next line; otherwise the
        // test would not meet the case it is about.
        QVERIFY(fixture.challenge.checkingPIN());
        fixture.challenge.finish(false);
        // The abandoned check has to run to its end first. Looking earlier would miss a late
        // sign-in or a late journal line.
        QTRY_VERIFY(!fixture.challenge.checkingPIN());
        QCOMPARE(fixture.signedIn(), QString());
        QCOMPARE(fixture.home.screen(), HomeScreen::Chooser);
        QCOMPARE(homeJournalCount({QStringLiteral("孩子登录\""), QStringLiteral("小西")}), 0);
        // A wrong PIN normally writes this line, as the lockout test counts; here the result comes
        // after the cancel and is dropped.
        QCOMPARE(homeJournalCount({QStringLiteral("孩子登录失败"), QStringLiteral("小西")}), 0);
        QCOMPARE(homeJournalCount({QStringLiteral("孩子登录取消"), QStringLiteral("小西")}), 1);
    }

    void threeWrongChildPINsLockOut()
    {
        storeParentRecord(ParentRecord::withPIN);
        makeHomeProfiles({QStringLiteral("小东")}, {QStringLiteral("小东")});
        HomeFixture fixture;
        fixture.home.pick(fixture.idOf(QStringLiteral("小东")));
        for (int attempt = 1; attempt <= 3; ++attempt) {
            fixture.host.submit(QStringLiteral("0000"));
            QTRY_COMPARE(fixture.host.messageText(), QStringLiteral("孩子 PIN 不正确。"));
            // The same text is expected after each attempt. If it were left standing, the next
            // comparison would pass on the old message before the new check had finished.
            fixture.challenge.setMessage(std::nullopt);
        }
        // Locked out after the third: even the right PIN is refused, with the end of the wait.
        fixture.host.submit(homeChildPIN);
        QTRY_VERIFY(!fixture.host.messageText().isEmpty());
        const QString lockout = fixture.host.messageText();
        // Only the fixed text around the time is compared, as the time itself depends on when the
        // test runs.
        QVERIFY2(lockout.startsWith(QStringLiteral("尝试次数过多，请在 ")) && lockout.endsWith(QStringLiteral(" 后重试。")),
                 qPrintable(lockout));
        QVERIFY(fixture.host.pending());
        QCOMPARE(fixture.signedIn(), QString());
        // Three wrong PINs and the right one refused during the lockout make four lines.
        QCOMPARE(homeJournalCount({QStringLiteral("孩子登录失败"), QStringLiteral("小东")}), 4);
    }

    void aPickWhileAVerificationIsPendingIsCancelledAtOnce()
    {
        storeParentRecord(ParentRecord::withPIN);
        makeHomeProfiles({QStringLiteral("小北"), QStringLiteral("小南")}, {QStringLiteral("小北")});
        HomeFixture fixture;
        fixture.home.openParentCenter();
        QVERIFY(fixture.host.pending());
        fixture.home.pick(fixture.idOf(QStringLiteral("小北")));
        QCOMPARE(homeJournalCount({QStringLiteral("孩子登录取消"), QStringLiteral("小北")}), 1);
        // The parent's request keeps the card: the pick neither replaces it nor waits behind it.
        QCOMPARE(fixture.host.title(), ChildHomeState::parentCenterTitle);
    }

    void parentCentreOpensAfterVerification_data()
    {
        QTest::addColumn<ParentRecord>("record");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<Access>("access");
        QTest::addColumn<QString>("returnTitle");

        // Without a parent PIN there is nothing to check against, so the centre opens for set-up
        // and no request is raised.
        QTest::newRow("set-up without any check") << ParentRecord::none << false << Access::Setup
                                                  << QStringLiteral("返回试练");
        QTest::newRow("parent PIN asked") << ParentRecord::withPIN << true << Access::Authorized
                                          << QStringLiteral("返回学习");
    }

    void parentCentreOpensAfterVerification()
    {
        QFETCH(ParentRecord, record);
        QFETCH(bool, asked);
        QFETCH(Access, access);
        QFETCH(QString, returnTitle);

        storeParentRecord(record);
        makeHomeProfiles({QStringLiteral("小林"), QStringLiteral("小森")});
        HomeFixture fixture;
        // Started in the trial so that the test can tell a refusal, which leaves the trial
        // running, from the opening, which ends it.
        fixture.home.setPracticing(true);

        // A refused verification changes nothing.
        if (asked) {
            fixture.home.openParentCenter();
            QVERIFY(fixture.host.pending());
            QCOMPARE(fixture.host.title(), ChildHomeState::parentCenterTitle);
            fixture.host.cancel();
            // Lets the refused outcome reach the home before checking that nothing opened.
            QTest::qWait(20);
            QVERIFY(!fixture.home.parentCenterOpen());
            QVERIFY(fixture.home.practicing());
        }

        fixture.home.openParentCenter();
        QCOMPARE(fixture.host.pending(), asked);
        if (asked)
            fixture.host.submit(homeParentPIN);
        QTRY_VERIFY(fixture.home.parentCenterOpen());
        QCOMPARE(fixture.home.screen(), HomeScreen::ParentCenter);
        QCOMPARE(fixture.home.parentCenterAccess(), access);
        QCOMPARE(fixture.home.returnTitle(), returnTitle);
        QVERIFY(!fixture.home.mayAutoEnter());
        // Back on the intro, with no history entry for the trial.
        QVERIFY(!fixture.home.practicing());
        QVERIFY(!fixture.home.welcome()->canGoBack());

        fixture.home.leaveParentCenter();
        QVERIFY(!fixture.home.parentCenterOpen());
        // With a parent PIN and two children the home goes on to the chooser. In the set-up row no
        // PIN was made, so it falls back to the warm-up.
        QCOMPARE(fixture.home.screen(), asked ? HomeScreen::Chooser : HomeScreen::Warmup);
        QCOMPARE(fixture.signedIn(), QString());
    }
    // The family page's request for the pairing: taken back at once, then the sheet alone
    // opens once the parent verified; not while an invitation is being accepted, and not a
    // second time over an open sheet. Leaving (or the auto-lock) closes it.
    void pairingRequestOpensTheSheetAfterVerification()
    {
        storeParentRecord(ParentRecord::withPIN);
        makeHomeProfiles({QStringLiteral("小青"), QStringLiteral("小蓝")});
        HomeFixture fixture;
        MacPairing &pairing = fixture.access.pairing;
        // A second home over the same session, admin and host. The fixture's own home was built
        // without a pairing, so this is the one that answers the requests below.
        ChildHomeState home{fixture.session, fixture.admin, fixture.host, MacActivityLog::shared(), &pairing};

        pairing.setAccepting(true);
        pairing.setShowing(true);
        // `showing` works as a request: the home sets it back within the call, and whether the
        // sheet is open is told by `showPairing()`.
        QVERIFY(!pairing.showing());
        QVERIFY(!fixture.host.pending());
        pairing.setAccepting(false);

        // A refused verification leaves everything closed.
        pairing.setShowing(true);
        QVERIFY(!pairing.showing());
        QVERIFY(fixture.host.pending());
        fixture.host.cancel();
        QTest::qWait(20);
        QVERIFY(!home.showPairing());

        pairing.setShowing(true);
        QVERIFY(fixture.host.pending());
        fixture.host.submit(homeParentPIN);
        QTRY_VERIFY(home.showPairing());
        // The same parent PIN was asked for, but the parent centre stays closed and the chooser
        // remains the screen under the sheet.
        QVERIFY(!home.parentCenterOpen());
        QCOMPARE(home.screen(), HomeScreen::Chooser);

        // With the sheet open the request is taken back as before, yet no new verification starts.
        pairing.setShowing(true);
        QVERIFY(!pairing.showing());
        QVERIFY(!fixture.host.pending());

        home.leaveParentCenter();
        QVERIFY(!home.showPairing());
    }

    // Collaborators handed in later replace the first ones: the home hears only the pairing
    // it holds, and without a parent access no parent counts as set up.
    void handedInCollaboratorsReplaceTheFirstOnes()
    {
        storeParentRecord(ParentRecord::withPIN);
        makeHomeProfiles({QStringLiteral("小青"), QStringLiteral("小蓝")});
        HomeFixture fixture;
        MacPairing &first = fixture.access.pairing;
        ChildHomeState home{fixture.session, fixture.admin, fixture.host, MacActivityLog::shared(), &first};
        QTRY_COMPARE(home.screen(), HomeScreen::Chooser);

        MacPairing later;
        home.setPairing(&later);
        first.setShowing(true);
        // Still set, because the home no longer listens to this pairing and nobody takes the
        // request back.
        QVERIFY(first.showing());
        QVERIFY(!fixture.host.pending());
        later.setShowing(true);
        QVERIFY(!later.showing());
        QVERIFY(fixture.host.pending());
        fixture.host.cancel();
        QTRY_VERIFY(!fixture.host.pending());

        // The PIN record is still in the keychain; without an admin to read it the home falls back
        // to the warm-up.
        home.setAdmin(nullptr);
        QVERIFY(!home.parentReady());
        QCOMPARE(home.screen(), HomeScreen::Warmup);
        // Does nothing at all now: it neither asks for a PIN nor opens the centre for set-up, as
        // it would with an admin that finds no parent PIN.
        home.openParentCenter();
        QVERIFY(!fixture.host.pending());
        QVERIFY(!home.parentCenterOpen());

        home.setAdmin(&fixture.admin);
        // Handing the admin back is enough to restore the chooser at once, without a refresh.
        QCOMPARE(home.screen(), HomeScreen::Chooser);
    }
};

KIVORA_REGISTER_TEST(ChildHomeStateTest)
#include "ChildHomeStateTest.moc"
