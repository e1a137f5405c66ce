/*
 * Exercises an AppDelegate's quit guard, window handling, push routing and the links it makes
 * between services. Tests build a Shell, which owns the services and counts exits instead of
 * ending the process, then act on the delegate or a service and read the effects on the others.
 * PIN records live in a memory keychain that is replaced around each test, while the journal and
 * the login item are files that outlast a test. Checks on those files therefore count from a
 * baseline or remove the entry first. Verifications finish through the event loop, so their
 * results are awaited with the QTRY macros.
 */
#include "Kivora/App/AppDelegate.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "Kivora/Chat/MacChat.h"
#include "Kivora/Migration/MacMigration.h"
#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentAccess/LearningLock.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/AdminAlerts.h"
#include "Kivora/ParentAccess/PINChallengeHost.h"
#include "Kivora/ParentAccess/UnavailableBiometrics.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "Kivora/AppShell/AppUpdates.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Session/FamilyLink.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "KivoraPlatform/SystemInfo/SystemInfo.h"
#include "tests/Kivora/ParentAccess/ParentAccessFakes.h"
#include "tests/Kivora/ParentAccess/ParentAccessFixture.h"
#include "tests/support/AppendOnlyFlags.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace kivora;

namespace {

// What store() leaves in the keychain before a test acts: nothing, a verifier for rightPIN, or
// bytes that do not parse as a record.
enum class PINRecord { none, withPIN, unreadable };
using Reply = AppDelegate::TerminateReply;
using PushRoute = AppDelegate::PushRoute;

// The stored verifier is made from this text, so the wrong tries in the tests (1357, 0000, 1111)
// must stay different from it.
const QString rightPIN = QStringLiteral("2468");

/// The delegate over services of its own, with a counted exit and training-window opener.
struct Shell {
    // Members are built in the order they are declared, not in the order of this list. The
    // delegate is declared after the services, so the pointers it receives lead to finished
    // objects. The maintenance argument overrides the migration's default of false.
    explicit Shell(bool maintenance = false)
        : migration(maintenance)
        , delegate({&session, &migration, &pairing, &chat, &junqi, &player, &lock, &admin, &host,
                    &AppUpdates::shared(), &DeviceHealth::shared(), &familyLink})
    {
        // Counting in place of exiting lets a test go on after a quit and inspect the state it
        // left.
        delegate.setExit([this] { ++exits; });
        // An unreadable record sends the quit to the administrator's right. Refusing by default
        // means such a quit goes through only in a test that grants it explicitly.
        administrator.answer = AdministratorRight::Answer::refused;
    }

    ~Shell()
    {
        // A verification still open ends before the services go.
        challenge.finish(false);
        // The destructor body runs before any member is destroyed, so the event loop can still
        // deliver the ending to a living delegate, host and challenge.
        QTRY_VERIFY(!delegate.confirmingQuit());
    }

    // Call this before the request under test, since earlier requests are not counted. The opener
    // creates no window, which keeps the delegate waiting until the test attaches one.
    void countOpens()
    {
        delegate.setOpenTrainingWindow([this] { ++opens; });
    }

    /// A shown window that carries the PIN card, attached as the training window.
    void attach(QWindow &window)
    {
        // The host learns of the window before the delegate does, because attaching can raise the
        // card of a waiting quit at once, and that card needs its window.
        host.addHost(&window);
        window.show();
        delegate.attachTrainingWindow(&window);
    }

    // The order of these members is their lifetime order. The host refers to the challenge, the
    // admin to the challenge, biometrics, administrator, pairing and alerts, the lock to the
    // admin, and the delegate to most of them. A new member belongs below whatever it points to.
    // Destruction runs backwards, so the delegate goes before its services. The session starts
    // with a test child selected, which the sign-out checks depend on.
    ChildSession session{true};
    MacMigration migration{false};
    MacPairing pairing;
    MacChat chat;
    JunqiHosts junqi;
    RewardPlayer player;
    PINChallenge challenge;
    PINChallengeHost host{challenge};
    UnavailableBiometrics biometrics;
    test::FakeAdministratorRight administrator;
    AdminAlerts alerts{nullptr};
    MacAdmin admin{{&challenge, &MacActivityLog::shared(), &biometrics, &administrator, &pairing, &alerts}};
    LearningLock lock{admin};
    FamilyLink familyLink;
    AppDelegate delegate;
    int exits = 0;
    int opens = 0;
};

// An unopenable file gives an empty array, so a count taken before the first entry is simply 0.
// The content gathers over the tests, so a check for a new line needs a count from before the
// action.
QByteArray journal()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The journal lines that say the login item was registered.
QList<QJsonObject> loginItemLines()
{
    QList<QJsonObject> lines;
    // The piece after the last newline is empty. It parses to a null document and an empty object,
    // whose missing action matches nothing, so it needs no special case.
    for (const QByteArray &line : journal().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("action")) == QStringLiteral("注册登录时自动启动"))
            lines.append(object);
    }
    return lines;
}

// Replaces the whole entry, making its folder first because opening a file does not create one.
// The bytes are flushed when the file object goes out of scope, before the caller reads them back.
void writeLoginItem(const QByteArray &entry)
{
    QFile file(SystemInfo::loginItemPath());
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(entry), entry.size());
}

/// The entry's bytes and modification time, which any rewrite changes.
QPair<QByteArray, QDateTime> loginItemState()
{
    // A missing entry yields empty bytes and an invalid time, which differs from the state of an
    // entry that exists.
    QFile file(SystemInfo::loginItemPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return {file.readAll(), file.fileTime(QFileDevice::FileModificationTime)};
}

} // namespace

// QFETCH and addColumn carry values through QVariant, which needs these types declared. The macro
// specialises a Qt template, so it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PINRecord)
Q_DECLARE_METATYPE(AppDelegate::TerminateReply)
Q_DECLARE_METATYPE(AppDelegate::PushRoute)

class AppDelegateTest : public QObject {
    Q_OBJECT

private slots:
    // The verifier is kept in the fixture rather than in the keychain, so it survives the change
    // of backend before each test.
    void initTestCase()
    {
        m_verifier = PINVerifier::make(rightPIN);
    }

    // The journal of these runs may carry the append-only attribute (as root); without it
    // the test's folders can be removed again.
    void cleanupTestCase() { test::clearAppendOnlyFlags(AppPaths::dataRoot()); }

    // Qt Test calls this before each data row too, so a PIN or a failure count saved by one row
    // cannot reach the next.
    void init()
    {
        Keychain::setSharedBackendForTesting(std::make_shared<MemoryKeychainBackend>());
    }

    // Runs after a failed test as well, so the memory backend is not left installed.
    void cleanup()
    {
        Keychain::setSharedBackendForTesting(nullptr);
    }

    void quitGuardDecides_data()
    {
        // The first five columns set the scene and the last three are the expected outcome. A row
        // such as "PIN set" reads: with a window and a PIN the quit is cancelled, the library tabs
        // stay open and the card appears. Rows that end under a migration expect the tabs
        // untouched even though the reply is terminateNow.
        QTest::addColumn<PINRecord>("record");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<bool>("restarting");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("window");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("tabsClosed");
        QTest::addColumn<bool>("cardShown");

        QTest::newRow("no record") << PINRecord::none << false << false << false << true << Reply::terminateNow
                                   << true << false;
        QTest::newRow("PIN set") << PINRecord::withPIN << false << false << false << true << Reply::terminateCancel
                                 << false << true;
        // The parent check cannot read the record either: it refuses without a card.
        QTest::newRow("unreadable record counts as a PIN")
            << PINRecord::unreadable << false << false << false << true << Reply::terminateCancel << false << false;
        QTest::newRow("PIN set, no window") << PINRecord::withPIN << false << false << false << false
                                            << Reply::terminateCancel << false << false;
        QTest::newRow("migration restarting") << PINRecord::withPIN << false << true << false << true
                                              << Reply::terminateNow << false << false;
        QTest::newRow("maintenance, unlocked") << PINRecord::withPIN << true << false << true << true
                                               << Reply::terminateNow << false << false;
        QTest::newRow("maintenance, locked") << PINRecord::withPIN << true << false << false << true
                                             << Reply::terminateCancel << false << true;
        // Maintenance alone does not hold a quit back: still locked, but without a PIN, it ends at
        // once. The row above differs from this one only in the record.
        QTest::newRow("maintenance, no PIN") << PINRecord::none << true << false << false << true
                                             << Reply::terminateNow << false << false;
    }

    void quitGuardDecides()
    {
        QFETCH(PINRecord, record);
        QFETCH(bool, maintenance);
        QFETCH(bool, restarting);
        QFETCH(bool, unlocked);
        QFETCH(bool, window);
        QFETCH(Reply, reply);
        QFETCH(bool, tabsClosed);
        QFETCH(bool, cardShown);

        // The record goes in before the services are built, as it would lie there at a program
        // start.
        store(record);
        Shell shell(maintenance);
        shell.migration.setRestarting(restarting);
        shell.migration.setUnlocked(unlocked);
        QWindow trainingWindow;
        // Without a window the guard has nowhere to show the card, so that row expects a cancel
        // and nothing pending.
        if (window)
            shell.attach(trainingWindow);
        // The spy starts after the setup, so it holds just the signals that the question itself
        // causes.
        QSignalSpy closedTabs(&shell.player, &RewardPlayer::libraryTabsClosed);

        QCOMPARE(shell.delegate.applicationShouldTerminate(), reply);
        QCOMPARE(!closedTabs.isEmpty(), tabsClosed);
        QCOMPARE(shell.host.pending(), cardShown);
        if (cardShown) {
            QCOMPARE(shell.host.window(), &trainingWindow);
            QCOMPARE(shell.host.title(), AppDelegate::quitTitle);
            // The title is the same in both modes but the prompt is not: "maintenance, locked"
            // shows the maintenance text, "PIN set" the ordinary PIN text.
            QCOMPARE(shell.host.prompt(), maintenance ? AppDelegate::maintenanceQuitPrompt : MacAdmin::pinPrompt);
        }
        // applicationShouldTerminate only answers. Even a terminateNow reply leaves the count at
        // 0, because acting on the reply is the caller's part.
        QCOMPARE(shell.exits, 0);
        // An unreadable record is refused without a card, and its administrator request may still
        // be running here. This waits for that to end. A card that is still open passes at once
        // and is closed by the shell's destructor.
        QTRY_VERIFY(!shell.delegate.confirmingQuit() || shell.host.pending());
    }

    void aDamagedRecordQuitsOnlyForTheAdministrator_data()
    {
        QTest::addColumn<AdministratorRight::Answer>("answer");
        QTest::addColumn<int>("exits");
        QTest::newRow("granted") << AdministratorRight::Answer::granted << 1;
        QTest::newRow("refused") << AdministratorRight::Answer::refused << 0;
        QTest::newRow("no authority") << AdministratorRight::Answer::unavailable << 0;
    }

    // The reply is terminateCancel in all three rows, even when the right is granted: the answer
    // comes later, and the exit then goes through the exit function.
    void aDamagedRecordQuitsOnlyForTheAdministrator()
    {
        QFETCH(AdministratorRight::Answer, answer);
        QFETCH(int, exits);
        store(PINRecord::unreadable);
        Shell shell;
        // Must be set before the quit is asked, as it replaces the refusal the shell starts with.
        shell.administrator.answer = answer;
        QWindow trainingWindow;
        shell.attach(trainingWindow);
        QCOMPARE(shell.delegate.applicationShouldTerminate(), Reply::terminateCancel);
        // The exit count means something only once the confirmation is over. Read earlier, a 0
        // could just be an answer still on its way.
        QTRY_VERIFY(!shell.delegate.confirmingQuit());
        QCOMPARE(shell.administrator.requests, 1);
        QCOMPARE(shell.exits, exits);
        QVERIFY(!shell.host.pending());
        // The damage is reported whatever the administrator answered, so a granted quit leaves
        // this text as well.
        QCOMPARE(shell.admin.problemText(), LocalPIN::damagedText);
    }

    // One card serves both tries: a wrong PIN leaves it open and is counted in the stored record,
    // and the right one closes it, exits and sets the count back.
    void onlyTheRightPINQuits()
    {
        store(PINRecord::withPIN);
        Shell shell;
        QWindow window;
        shell.attach(window);
        QSignalSpy closedTabs(&shell.player, &RewardPlayer::libraryTabsClosed);

        shell.delegate.terminate();
        QVERIFY(shell.host.pending());
        QVERIFY(shell.delegate.confirmingQuit());

        // The PIN is checked asynchronously, so the message is awaited first. Once it shows, the
        // failure is already saved and can be read directly.
        shell.host.submit(QStringLiteral("1357"));
        QTRY_COMPARE(shell.host.messageText(), QStringLiteral("管理员 PIN 不正确。"));
        QVERIFY(shell.host.pending());
        QCOMPARE(shell.exits, 0);
        QCOMPARE(LocalPIN::load().attempts.failures, 1);

        shell.host.submit(rightPIN);
        QTRY_COMPARE(shell.exits, 1);
        QVERIFY(!shell.host.pending());
        QVERIFY(!shell.delegate.confirmingQuit());
        // The approval does not outlast the exit it was given for. This can be seen here because
        // the counted exit leaves the delegate alive.
        QVERIFY(!shell.delegate.quitApproved());
        QCOMPARE(LocalPIN::load().attempts.failures, 0);
        QVERIFY(!closedTabs.isEmpty());
        // The exit steps ran: the test child is no longer selected.
        QVERIFY(!shell.session.selected());

        const QByteArray lines = journal();
        QVERIFY(lines.contains(QStringLiteral("退出 Kivora · 管理员 PIN 不正确。").toUtf8()));
        QVERIFY(lines.contains(QStringLiteral("退出 Kivora · PIN").toUtf8()));
    }

    void theSystemsEndNeedsNoPIN_data()
    {
        QTest::addColumn<bool>("systemEnd");
        QTest::addColumn<bool>("normalExit");
        QTest::newRow("the session's or the computer's end") << true << true;
        // Before the launch finished no system events are watched: nothing explains it.
        QTest::newRow("a SIGTERM nothing explains") << false << false;
    }
    // The system's end and a SIGTERM end the program at once over a stored PIN: the viewing
    // is settled (the library tabs close) and the child signed out; only the system's end is
    // a normal exit.
    void theSystemsEndNeedsNoPIN()
    {
        QFETCH(bool, systemEnd);
        QFETCH(bool, normalExit);
        // With a PIN stored, an ordinary quit would show the card. That makes the missing card
        // below a real exemption and not just an unprotected program.
        store(PINRecord::withPIN);
        Shell shell;
        QWindow window;
        shell.attach(window);
        QSignalSpy closedTabs(&shell.player, &RewardPlayer::libraryTabsClosed);
        // Earlier tests and rows may have written the same line, so the check compares with this
        // count: n becomes n + 1 for the system's end and stays n for the SIGTERM row.
        const qsizetype normalExits = journal().count("应用正常退出");

        if (systemEnd)
            shell.delegate.endWithTheSystem();
        else
            shell.delegate.terminationRequested();
        QCOMPARE(shell.exits, 1);
        QVERIFY(!shell.host.pending());
        QVERIFY(!closedTabs.isEmpty());
        QVERIFY(!shell.session.selected());
        QCOMPARE(journal().count("应用正常退出"), normalExits + (normalExit ? 1 : 0));
        // A second request ends nothing twice (both answer at once here).
        shell.delegate.terminationRequested();
        shell.delegate.endWithTheSystem();
        QCOMPARE(shell.exits, 1);
    }

    void cancellingKeepsRunningAndAQuitMayBeAskedAgain()
    {
        store(PINRecord::withPIN);
        Shell shell;
        QWindow window;
        shell.attach(window);

        shell.delegate.terminate();
        // The id tells one verification from another: the same id later means the open card was
        // kept, a different one that a new verification began.
        const QUuid first = shell.challenge.request()->id;
        // A second request while the card is open starts no second verification.
        QCOMPARE(shell.delegate.applicationShouldTerminate(), Reply::terminateCancel);
        QCOMPARE(shell.challenge.request()->id, first);

        shell.host.cancel();
        // The cancellation has to be finished before the next terminate(). While the first quit is
        // still being confirmed, another request only joins it and the id would not change.
        QTRY_VERIFY(!shell.delegate.confirmingQuit());
        QCOMPARE(shell.exits, 0);
        QVERIFY(journal().contains(QStringLiteral("家长验证取消").toUtf8()));

        shell.delegate.terminate();
        QVERIFY(shell.host.pending());
        QVERIFY(shell.challenge.request()->id != first);
    }

    // The migration window, the only one a start during a move shows, has the program's icon.
    void aStartDuringAMoveCarriesTheProgramsIcon()
    {
        // The icon belongs to the whole application, so clearing it first proves that the launch
        // below set it.
        QGuiApplication::setWindowIcon(QIcon());
        Shell shell(true);
        shell.delegate.applicationDidFinishLaunching();
        QVERIFY(!QGuiApplication::windowIcon().isNull());
        // An icon drawn from a scalable source may list no sizes, so a pixmap rendered at 32
        // pixels is accepted as well.
        QVERIFY(!QGuiApplication::windowIcon().availableSizes().isEmpty()
                || !QGuiApplication::windowIcon().pixmap(32).isNull());
        // Lets the migration come to rest before the shell and its services are destroyed.
        QTRY_VERIFY(!shell.migration.busy());
    }

    // The failure count in the keychain must move with each try even during a migration: 1, then
    // 2, then 0 after the right PIN.
    void maintenanceQuitSavesEveryFailedTry()
    {
        store(PINRecord::withPIN);
        Shell shell(true);
        QWindow window;
        shell.attach(window);

        shell.delegate.terminate();
        QCOMPARE(shell.host.prompt(), AppDelegate::maintenanceQuitPrompt);
        shell.host.submit(QStringLiteral("0000"));
        QTRY_COMPARE(shell.host.messageText(), QStringLiteral("管理员 PIN 不正确。"));
        QCOMPARE(LocalPIN::load().attempts.failures, 1);
        shell.host.submit(QStringLiteral("1111"));
        // The second wrong PIN gives the same message as the first, so waiting for the text would
        // succeed too early. The host's busy state shows when this check is over.
        QTRY_VERIFY(!shell.host.busy());
        QCOMPARE(LocalPIN::load().attempts.failures, 2);
        QCOMPARE(shell.exits, 0);

        shell.host.submit(rightPIN);
        QTRY_COMPARE(shell.exits, 1);
        QCOMPARE(LocalPIN::load().attempts.failures, 0);
        // No exit step touches the data during a migration: the child stays selected.
        QVERIFY(shell.session.selected());
    }

    // The quit is remembered, not dropped: the first request opens a window, the second finds one
    // on its way, and attaching it raises the card there without another request.
    void quitWithoutWindowOpensItAndAsksThere()
    {
        store(PINRecord::withPIN);
        Shell shell;
        shell.countOpens();

        QCOMPARE(shell.delegate.applicationShouldTerminate(), Reply::terminateCancel);
        QVERIFY(shell.delegate.quitAwaitingWindow());
        QCOMPARE(shell.opens, 1);
        QVERIFY(!shell.host.pending());
        // Asking again while the window is on its way opens nothing more.
        shell.delegate.applicationShouldTerminate();
        QCOMPARE(shell.opens, 1);

        QWindow window;
        shell.attach(window);
        // Attaching alone turns the waiting quit into an open card, so both states are checked
        // with no event loop in between.
        QVERIFY(!shell.delegate.quitAwaitingWindow());
        QVERIFY(shell.host.pending());
        QCOMPARE(shell.host.window(), &window);
    }

    void showingWaitsForTheWindowAndPresentsIt()
    {
        Shell shell;
        shell.countOpens();

        shell.delegate.showTrainingWindow();
        QVERIFY(shell.delegate.waitingForTrainingWindow());
        QCOMPARE(shell.opens, 1);

        QWindow window;
        // Starting minimised and hidden shows that the delegate both restores and shows the
        // window.
        window.setWindowStates(Qt::WindowMinimized);
        // attach() is avoided because it shows the window itself, which would hide whether the
        // delegate did.
        shell.host.addHost(&window);
        shell.delegate.attachTrainingWindow(&window);
        QVERIFY(!shell.delegate.waitingForTrainingWindow());
        QCOMPARE(shell.delegate.trainingWindow(), &window);
        QCOMPARE(shell.player.hostWindow(), &window);
        QTRY_VERIFY(window.isVisible());
        QVERIFY(!window.windowStates().testFlag(Qt::WindowMinimized));

        // With the window there, showing presents it at once.
        shell.delegate.showTrainingWindow();
        QVERIFY(!shell.delegate.waitingForTrainingWindow());
        // Still 1 from the first request: the opener is used only while no window is attached.
        QCOMPARE(shell.opens, 1);
    }

    void closingTheWindowSignsTheChildOut()
    {
        Shell shell;
        QVERIFY(shell.session.selected());
        QWindow window;
        shell.attach(window);

        // Hiding (a click on the status item) is not closing.
        window.hide();
        // Nothing should happen here, so there is no condition to wait for. The short pause gives
        // a wrong, delayed reaction to the hiding the time to appear.
        QTest::qWait(20);
        QCOMPARE(shell.delegate.trainingWindow(), &window);
        QVERIFY(shell.session.selected());

        window.show();
        window.close();
        // The delegate lets go of the window through the event loop. The sign-out is read after
        // that, and the exit count shows that closing the window is not a quit.
        QTRY_VERIFY(!shell.delegate.trainingWindow());
        QVERIFY(!shell.session.selected());
        QCOMPARE(shell.exits, 0);
    }

    // The shell is built while the keychain is empty. The record is then written past the parent
    // access, so the session's signal is what has to make it look again.
    void householdPINResetReloadsTheParentAccess()
    {
        Shell shell;
        QVERIFY(!shell.admin.configured());
        store(PINRecord::withPIN);
        emit shell.session.parentPINReset();
        QVERIFY(shell.admin.configured());
    }

    // The pairing is made before the parent access it tells: the delegate connects them.
    void theFamilysAdminPINReachesTheParentAccess_data()
    {
        QTest::addColumn<PINRecord>("record");
        QTest::addColumn<bool>("firstPIN");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("loginItem");

        // The login item needs both a first PIN and a record that can be loaded. A changed PIN
        // configures the access but registers nothing, and a first PIN with nothing stored does
        // neither.
        QTest::newRow("first PIN") << PINRecord::withPIN << true << true << true;
        QTest::newRow("changed PIN") << PINRecord::withPIN << false << true << false;
        QTest::newRow("first, nothing stored") << PINRecord::none << true << false << false;
    }

    void theFamilysAdminPINReachesTheParentAccess()
    {
        QFETCH(PINRecord, record);
        QFETCH(bool, firstPIN);
        QFETCH(bool, configured);
        QFETCH(bool, loginItem);
        // The entry is a file that outlasts a row. Left from "first PIN", it would make "changed
        // PIN" see an enabled login item it never registered.
        QFile::remove(SystemInfo::loginItemPath());
        Shell shell;
        QVERIFY(!shell.admin.configured());
        store(record);

        emit shell.pairing.adminPINChanged(firstPIN);
        QCOMPARE(shell.admin.configured(), configured);
        QCOMPARE(SystemInfo::isLoginItemEnabled(), loginItem);
    }

    // The delegate hands its migration to the learning lock, which leaves the training
    // window alone while the migration holds the program.
    void theLearningLockLeavesTheWindowAloneDuringTheMaintenance_data()
    {
        QTest::addColumn<bool>("maintenance");
        QTest::newRow("maintenance") << true;
        QTest::newRow("normal start") << false;
    }

    void theLearningLockLeavesTheWindowAloneDuringTheMaintenance()
    {
        QFETCH(bool, maintenance);
        Shell shell(maintenance);
        QWindow window;
        shell.attach(window);
        // In maintenance the lock never receives the window, although the delegate itself has been
        // given it. In a normal start it holds the same window.
        QCOMPARE(shell.lock.window(), maintenance ? nullptr : &window);
        QVERIFY(!shell.lock.active());
    }

    // The delegate hands the pairing to the migration: its receipt is the family connection
    // a migration from this computer hints at.
    void thePairingsReceiptReachesTheMigration()
    {
        Shell shell;
        QVERIFY(!shell.migration.showsFamilyConnection());
        FamilyStatus state;
        // The presence of a receipt is what counts here, so the current time serves as well as
        // another.
        state.receipt = Date::now();
        shell.pairing.setState(state);
        QVERIFY(shell.migration.showsFamilyConnection());
    }

    // The child's pages reach the pairing only through the family link the delegate feeds:
    // a pass of the pairing runs and ends on the link, and the child's ask for the pairing
    // shows the pairing's sheet.
    void theDelegateFeedsTheFamilyLinkFromThePairing()
    {
        Shell shell;
        QSignalSpy syncs(&shell.familyLink, &FamilyLink::syncStateChanged);
        QSignalSpy passes(&shell.familyLink, &FamilyLink::passFinished);
        QCoro::waitFor(shell.pairing.refresh());
        QCOMPARE(passes.count(), 1);
        // At least two changes are expected, one as the pass starts and one as it ends. More are
        // allowed, since other parts of the state may change in between.
        QVERIFY(syncs.count() >= 2);
        // The link is compared with the pairing instead of with fixed values, so the test holds
        // whether the pass succeeds or finds itself offline.
        QCOMPARE(shell.familyLink.refreshing(), shell.pairing.refreshing());
        QCOMPARE(shell.familyLink.offline(), shell.pairing.offline());
        QCOMPARE(shell.familyLink.hasLastSync(), shell.pairing.hasLastSync());

        QVERIFY(!shell.pairing.showing());
        shell.familyLink.requestPairing();
        QVERIFY(shell.pairing.showing());
    }

    // The parent access is made without the pairing, which the delegate hands in: a PIN
    // change then holds off while the pairing says another one runs, and advances its epoch.
    void theDelegateHandsThePairingToTheParentAccess()
    {
        Shell shell;
        // The shell's own admin was given the pairing at construction, so it could not show the
        // hand-over. This one gets nullptr in that place, and the delegate below is the only thing
        // that can supply it.
        MacAdmin admin{{&shell.challenge, &MacActivityLog::shared(), &shell.biometrics, &shell.administrator, nullptr,
                        &shell.alerts}};
        LearningLock lock{admin};
        AppDelegate delegate({&shell.session, &shell.migration, &shell.pairing, &shell.chat, &shell.junqi,
                              &shell.player, &lock, &admin, &shell.host, &AppUpdates::shared(),
                              &DeviceHealth::shared(), &shell.familyLink});

        shell.pairing.setChangingPIN(true);
        // failureOf gives the error's text, or an empty string on success. The refusal must come
        // before anything is written, so the keychain is checked for a verifier right after.
        QCOMPARE(test::failureOf(admin.changePIN(QString(), m_verifier, false)), QStringLiteral("另一项 PIN 修改正在进行。"));
        QVERIFY(!LocalPIN::load().verifier);

        shell.pairing.setChangingPIN(false);
        const qint64 epoch = shell.pairing.pinEpoch();
        QCOMPARE(test::failureOf(admin.changePIN(QString(), m_verifier, false)), QString());
        // One successful change moves the epoch by exactly one, say from 0 to 1. The refused try
        // came before the baseline was read and is not part of this check.
        QCOMPARE(shell.pairing.pinEpoch(), epoch + 1);
        QVERIFY(!shell.pairing.changingPIN());
        QVERIFY(admin.configured());
    }

    // A chat of its own runs no pass; the delegate's chat runs one on the pairing's
    // installation (this session links no child, so the pass ends at once).
    void theDelegateHandsThePairingToTheChat()
    {
        Shell shell;
        // Serves as the control: without a delegate the same refresh() emits nothing, so the
        // signals seen further down come from the pairing that was handed over.
        MacChat alone;
        QSignalSpy alonePasses(&alone, &MacChat::refreshingChanged);
        QCoro::waitFor(alone.refresh());
        QVERIFY(alonePasses.isEmpty());

        QSignalSpy passes(&shell.chat, &MacChat::refreshingChanged);
        QCoro::waitFor(shell.chat.refresh());
        // One signal as refreshing turns on and one as it turns off, so an even count goes with
        // the false state checked next.
        QCOMPARE(passes.size(), 2);
        QVERIFY(!shell.chat.refreshing());
        QVERIFY(!shell.chat.error());
    }

    void aNewFamilyBindingEndsThePhoneApproval()
    {
        Shell shell;
        QWindow window;
        shell.attach(window);
        // Shared between the test and the proof coroutine. It is left unanswered until the end, so
        // only the new binding can end the request.
        auto answer = std::make_shared<QPromise<void>>();
        answer->start();
        QList<bool> outcomes;
        const PINChallenge::Proof waitForPhone = [answer]() -> QCoro::Task<> {
            // A lambda's captures live in the closure, not in the coroutine's frame. Copying the
            // future into a local puts what is awaited into the frame, where it lasts through the
            // suspension.
            QFuture<void> answered = answer->future();
            co_await answered;
        };
        shell.challenge.requestPhoneApproval(waitForPhone, [&outcomes](bool verified) { outcomes.append(verified); });
        QVERIFY(shell.challenge.request() && shell.challenge.request()->isPhone());

        shell.pairing.rebindProfiles();
        QVERIFY(!shell.challenge.hasRequest());
        // Exactly one outcome and a negative one: the request is ended as not verified, and its
        // callback runs once.
        QCOMPARE(outcomes, QList<bool>{false});
        // Releases the coroutine still suspended on the future, after the outcome has been
        // checked, so the late answer cannot have influenced it.
        answer->finish();
    }

    void pushesGoToTheirOwner_data()
    {
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<std::optional<QString>>("subscription");
        QTest::addColumn<PushRoute>("route");

        // The optional is spelled out because the streamed type must equal the column's type. A
        // bare QString would not match.
        QTest::newRow("chat") << false << std::optional<QString>(AppDelegate::chatSubscriptionID) << PushRoute::chat;
        QTest::newRow("board inputs") << false << std::optional<QString>(AppDelegate::boardInputsSubscriptionID)
                                      << PushRoute::boardInputs;
        QTest::newRow("other id") << false << std::optional<QString>(QStringLiteral("kivora-household"))
                                  << PushRoute::pairing;
        QTest::newRow("no id") << false << std::optional<QString>() << PushRoute::pairing;
        // Uses the chat's id, which has a route of its own in a normal start, so being ignored can
        // only come from the maintenance.
        QTest::newRow("maintenance") << true << std::optional<QString>(AppDelegate::chatSubscriptionID)
                                     << PushRoute::ignored;
    }

    void pushesGoToTheirOwner()
    {
        QFETCH(bool, maintenance);
        QFETCH(std::optional<QString>, subscription);
        QFETCH(PushRoute, route);

        Shell shell(maintenance);
        QCOMPARE(shell.delegate.routePush(subscription), route);
    }

    void loginItemStartsTheProgram()
    {
        Shell shell;
        QFile::remove(SystemInfo::loginItemPath());

        shell.admin.registerLoginItem();
        QVERIFY(shell.admin.loginMessageText().isEmpty());
        QVERIFY(SystemInfo::isLoginItemEnabled());
        QFile entry(SystemInfo::loginItemPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        // The whole line is compared, quotes and line end included. The quotes keep a path with
        // spaces together as one argument.
        QVERIFY(text.contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
        QVERIFY(journal().contains(QStringLiteral("注册登录时自动启动").toUtf8()));
    }

    void loginItemIsRegisteredOnceAcrossLaunches()
    {
        QFile::remove(SystemInfo::loginItemPath());
        // Counted before the first registration, since other tests may have logged the same
        // action.
        const qsizetype linesBefore = loginItemLines().size();
        {
            // The inner scope destroys the first shell completely, so the second one stands for a
            // new launch that shares nothing but the files and the keychain.
            Shell first;
            first.admin.registerLoginItem();
            QCOMPARE(first.admin.loginStatus(), SystemInfo::LoginItemStatus::enabled);
        }
        const QList<QJsonObject> lines = loginItemLines();
        QCOMPARE(lines.size(), linesBefore + 1);
        QCOMPARE(lines.last().value(QStringLiteral("actor")).toString(), QStringLiteral("系统"));
        QCOMPARE(lines.last().value(QStringLiteral("loggedModule")).toString(), QStringLiteral("management"));

        // Dated back, so that a rewrite shows even within the same second.
        QFile entry(SystemInfo::loginItemPath());
        // ReadWrite keeps the content, where WriteOnly would truncate it. The file must be open
        // for its time to be set.
        QVERIFY(entry.open(QIODevice::ReadWrite));
        QVERIFY(entry.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC), QFileDevice::FileModificationTime));
        entry.close();
        const auto before = loginItemState();

        Shell second;
        QCOMPARE(second.admin.loginStatus(), SystemInfo::LoginItemStatus::enabled);
        second.admin.registerLoginItem();
        // Equal bytes alone would also result from rewriting the same text. The time still being
        // the one from 2020 shows that nothing was written.
        QCOMPARE(loginItemState(), before);
        QCOMPARE(loginItemLines().size(), linesBefore + 1);
    }

    void loginItemSwitchedOffStaysTheUsersChoice()
    {
        // Hidden=true marks a desktop entry as switched off. Exec names a different command from
        // the one registration writes, so an overwrite would show in the bytes.
        const QByteArray switchedOff = "[Desktop Entry]\nType=Application\nExec=kivora\nHidden=true\n";
        writeLoginItem(switchedOff);
        const qsizetype linesBefore = loginItemLines().size();

        Shell shell;
        shell.admin.registerLoginItem();
        // The switched-off entry is reported as requiresApproval after the call. Registration
        // neither enables it nor logs a line nor shows a message.
        QCOMPARE(shell.admin.loginStatus(), SystemInfo::LoginItemStatus::requiresApproval);
        QCOMPARE(loginItemState().first, switchedOff);
        QCOMPARE(loginItemLines().size(), linesBefore);
        QVERIFY(shell.admin.loginMessageText().isEmpty());
    }

private:
    // Writes to whichever keychain backend is shared at the moment, so it may be called before a
    // shell exists or while one is running.
    void store(PINRecord record)
    {
        LocalPIN pin;
        switch (record) {
        case PINRecord::none:
            // Removes nothing. The keychain is empty here because init() has just installed a new
            // backend.
            return;
        case PINRecord::withPIN:
            pin.verifier = m_verifier;
            pin.save();
            return;
        case PINRecord::unreadable:
            // Goes past LocalPIN::save(), which would write a well-formed record. Using the same
            // service and account makes LocalPIN find these bytes and fail to read them.
            Keychain::shared().store(QString::fromLatin1(LocalPIN::keychainService),
                                     QString::fromLatin1(LocalPIN::keychainAccount), "not a record");
            return;
        }
    }

    // Set once in initTestCase() and only read afterwards, so the tests can share it.
    PINVerifier m_verifier;
};

// The moc include has to follow the class, because a Q_OBJECT class defined in a source file gets
// its meta-object code from there.
KIVORA_REGISTER_TEST(AppDelegateTest)
#include "AppDelegateTest.moc"
