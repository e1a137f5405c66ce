/*
 * Checks the learning lock against a real X display with at least two screens. Each test stores a
 * signed switch, builds a lock whose parent answers from m_parent, hands it a shown window and
 * then looks at the result twice: through Qt's view of the window and, where it matters, through
 * an X probe that sees what other programs see. m_parent and m_defaults are shared by the helpers
 * and set up again before every test run, while the lock and its windows are locals of the test.
 * The window manager and the X server work asynchronously, so many checks are retried until they
 * hold.
 */
#include "Kivora/ParentAccess/LearningLock.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraPlatform/Defaults/ParentSwitch.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XWindowProbe.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace kivora;
using kivora::test::XWindowProbe;

namespace {

/// The parent as the lock sees them: whether a way to verify exists, and the answer to
/// each verification, with what was asked.
struct LockTestParent {
    bool configured = true;
    bool answer = true;
    QStringList titles;
    QList<QWindow *> windows;
};

// The title is taken by value, so it lives in the coroutine's frame. The parent is only a pointer
// and has to outlive the task; the tests pass the address of m_parent, which does.
QCoro::Task<bool> answerAsLockTestParent(LockTestParent *parent, QString title, QWindow *window)
{
    parent->titles << title;
    parent->windows << window;
    co_return parent->answer;
}

/// A real top-level window of the test, with a title of its own for the X probe.
class LockTestWindow : public QRasterWindow {
public:
    explicit LockTestWindow(const QString &title)
    {
        // xWindow() finds the X window by this title, so the tests give each window its own.
        setTitle(title);
        setGeometry(100, 80, 640, 480);
        // A minimum of its own lets the tests see that unlocking gives back 320 by 240 and not
        // just Qt's default.
        setMinimumSize(QSize(320, 240));
    }

protected:
    void paintEvent(QPaintEvent *) override {}
};

/// The test's keyring: one fixed key that signed the switch long ago.
std::optional<ParentSwitch::SigningKey> lockTestKeys()
{
    // setSwitch() signs with this key and makeLock() hands the same one to the lock, so the lock
    // can check what the test wrote.
    return ParentSwitch::SigningKey{QByteArray(32, 's'), false};
}

/// The learning lock on a real X display with two screens.
class LearningLockTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void locksOnlyWithSwitchWindowAndParentSetUp_data();
    void locksOnlyWithSwitchWindowAndParentSetUp();
    void lockedWindowFillsItsScreenFramelessAboveOthers();
    void everyOtherScreenIsCoveredInBlack();
    void lockedWindowCannotBeClosedOrResized();
    void keyboardAndPointerAreHeldWhileLocked();
    void unlockGivesBackFrameFlagsAndPlace();
    void windowLockedAsItFirstShowsComesBackCentred();
    void windowIsBroughtBackWhenAnotherProgramIsActivated();
    void pauseNeedsTheParent_data();
    void pauseNeedsTheParent();
    void switchNeedsTheParent_data();
    void switchNeedsTheParent();
    void anotherWindowGetsTheLockAndTheOldOneItsState();
    void restartForgetsThePause();
    void switchEditedInTheSettingsFileStaysOn_data();
    void switchEditedInTheSettingsFileStaysOn();

private:
    // Builds a lock on the current m_defaults and m_parent. The tests keep it in a local, so it is
    // gone before cleanup() resets m_defaults.
    std::unique_ptr<LearningLock> makeLock();
    /// Sets the switch as the lock stores it, signed with the test's keyring key.
    void setSwitch(bool on);
    /// A shown window handed to `lock`.
    void showAndHand(LockTestWindow &window, LearningLock &lock);
    // The X id of the window with this title, or 0 if none turns up within five seconds; callers
    // check for 0 before they probe.
    uint32_t xWindow(const QString &title);

    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    LockTestParent m_parent;
    // Raised by the callback given to the lock's SwitchGuard.
    int m_tamperingReports = 0;
};

void LearningLockTest::initTestCase()
{
    // XWindowProbe looks at X windows, so another Qt platform would leave it nothing to find.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // With a single screen there would be no other screen to cover, and the tests that expect
    // covers while locked would fail.
    QVERIFY2(QGuiApplication::screens().size() >= 2, "the test display needs two screens");
}

void LearningLockTest::init()
{
    // The settings file is named after the test function, so tests do not share one. The rows of a
    // data-driven test do share it, which is why the switch is written on again before each row.
    m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("preferences-%1.json")
                                                                      .arg(QTest::currentTestFunction())));
    setSwitch(true);
    // Clears the recorded questions too, so a test that expects one title counts only its own.
    m_parent = LockTestParent{};
    m_tamperingReports = 0;
}

void LearningLockTest::cleanup()
{
    m_defaults.reset();
}

std::unique_ptr<LearningLock> LearningLockTest::makeLock()
{
    LockTestParent *parent = &m_parent;
    // Both callables read m_parent when they are called, not when the lock is built. A test can
    // therefore change configured or answer after makeLock() and the lock sees the new value.
    LearningLock::ParentCheck check{
        [parent] { return parent->configured; },
        [parent](QString title, QWindow *window) { return answerAsLockTestParent(parent, std::move(title), window); }};
    return std::make_unique<LearningLock>(std::move(check), *m_defaults,
                                          LearningLock::SwitchGuard{lockTestKeys, [this] { ++m_tamperingReports; }});
}

void LearningLockTest::setSwitch(bool on)
{
    // A failed check returns only from this helper: the test is marked as failed but goes on in
    // the caller.
    QVERIFY(ParentSwitch(*m_defaults, LearningLock::learningLockEnabledKey, false, true, lockTestKeys).write(on));
}

void LearningLockTest::showAndHand(LockTestWindow &window, LearningLock &lock)
{
    window.show();
    // Once exposed, the window has a real place on the screen before the lock takes it over.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    lock.refresh(&window);
}

uint32_t LearningLockTest::xWindow(const QString &title)
{
    XWindowProbe probe;
    std::optional<uint32_t> found;
    // The condition stores what it found, so the last poll leaves the id in found.
    if (!QTest::qWaitFor([&] { return (found = probe.findWindow(title)).has_value(); }, 5000))
        return 0;
    return *found;
}

void LearningLockTest::locksOnlyWithSwitchWindowAndParentSetUp_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("parentSetUp");
    QTest::addColumn<bool>("locked");
    QTest::newRow("switch on, parent set up") << true << true << true;
    QTest::newRow("switch off") << false << true << false;
    QTest::newRow("no way to verify a parent") << true << false << false;
}

void LearningLockTest::locksOnlyWithSwitchWindowAndParentSetUp()
{
    QFETCH(bool, switchOn);
    QFETCH(bool, parentSetUp);
    QFETCH(bool, locked);
    setSwitch(switchOn);
    m_parent.configured = parentSetUp;
    auto lock = makeLock();
    QCOMPARE(lock->enabled(), switchOn);
    // Even with the switch on and a parent set up, a lock without a window stays inactive.
    lock->lock(); // no window yet
    QVERIFY(!lock->active());

    LockTestWindow window(QStringLiteral("lock conditions"));
    showAndHand(window, *lock);
    QCOMPARE(lock->active(), locked);
    QCOMPARE(lock->covers().isEmpty(), !locked);
    QCOMPARE(RewardPlayer::shared().libraryFullscreenLocked(), locked);

    // A parent PIN set up later: the lock engages when asked again.
    m_parent.configured = true;
    // In the row without a way to verify, the lock was inactive until now and engages here,
    // because the switch is on. In the row with the switch off it stays inactive.
    lock->lock();
    QCOMPARE(lock->active(), switchOn);
}

void LearningLockTest::lockedWindowFillsItsScreenFramelessAboveOthers()
{
    auto lock = makeLock();
    LockTestWindow window(QStringLiteral("locked window"));
    showAndHand(window, *lock);
    QVERIFY(lock->active());

    const QRect screen = window.screen()->geometry();
    // The window starts as 640 by 480 at (100, 80), so matching the whole screen shows that the
    // lock resized it.
    QTRY_COMPARE(window.geometry(), screen);
    QVERIFY(window.flags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window.flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!window.flags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!window.flags().testFlag(Qt::WindowMinimizeButtonHint));

    // What a window manager reads of it.
    const uint32_t id = xWindow(window.title());
    QVERIFY(id);
    XWindowProbe probe;
    // The X side can lag behind Qt's own geometry, so the size is polled before the other
    // properties are read.
    QTRY_COMPARE(probe.size(id), screen.size());
    QVERIFY(!probe.wantsDecorations(id));
    const QStringList states = probe.netWmStates(id);
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(states.join(' ')));
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")), qPrintable(states.join(' ')));
}

void LearningLockTest::everyOtherScreenIsCoveredInBlack()
{
    auto lock = makeLock();
    // Attached before the window is handed over, because the covers appear during refresh().
    QSignalSpy coversChanged(lock.get(), &LearningLock::coversChanged);
    LockTestWindow window(QStringLiteral("covered screens"));
    showAndHand(window, *lock);
    QVERIFY(!coversChanged.isEmpty());

    const QList<QWindow *> covers = lock->covers();
    // One cover for each screen except the window's own: two screens give one cover.
    QCOMPARE(covers.size(), QGuiApplication::screens().size() - 1);
    for (QWindow *cover : covers) {
        QVERIFY(cover->screen() != window.screen());
        QVERIFY(QTest::qWaitForWindowExposed(cover));
        QCOMPARE(cover->geometry(), cover->screen()->geometry());
        QVERIFY(cover->flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(cover->flags().testFlag(Qt::WindowStaysOnTopHint));
        // What the other screen shows is black, corner to corner.
        QImage shown;
        // Grabs the whole screen again until the cover has been painted. The assignment inside the
        // condition keeps the last picture for the two checks below.
        QTRY_VERIFY((shown = cover->screen()->grabWindow(0).toImage()).pixelColor(0, 0) == Qt::black);
        const QPoint farCorner(shown.width() - 1, shown.height() - 1);
        QCOMPARE(shown.pixelColor(farCorner), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(shown.rect().center()), QColor(Qt::black));
    }
    // A set drops duplicates, so equal sizes mean that no two covers share a screen. Together with
    // the count above, every other screen has its own.
    QSet<QScreen *> coveredScreens;
    for (QWindow *cover : covers)
        coveredScreens << cover->screen();
    QCOMPARE(coveredScreens.size(), covers.size());

    lock->unlock();
    QVERIFY(lock->covers().isEmpty());
}

void LearningLockTest::lockedWindowCannotBeClosedOrResized()
{
    auto lock = makeLock();
    LockTestWindow window(QStringLiteral("unclosable window"));
    showAndHand(window, *lock);
    const uint32_t id = xWindow(window.title());
    QVERIFY(id);
    XWindowProbe probe;
    const QSize screen = window.screen()->geometry().size();
    // Minimum and maximum both equal the screen size, which leaves a window manager no room to
    // resize the window.
    QTRY_COMPARE(probe.minimumSize(id), std::optional(screen));
    QCOMPARE(probe.maximumSize(id), std::optional(screen));

    // Asks for the close from the X side, which takes effect only later; the wait gives it time to
    // do so before the window is checked. window.close() then tries Qt's own way.
    probe.requestClose(id);
    QTest::qWait(300);
    QVERIFY(window.isVisible());
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    for (QWindow *cover : lock->covers())
        QVERIFY(!cover->close());

    // Qt makes the X window anew when its flags change.
    lock->unlock();
    const uint32_t unlocked = xWindow(window.title());
    QVERIFY(unlocked);
    QCOMPARE(probe.minimumSize(unlocked), std::optional(QSize(320, 240)));
    QVERIFY(probe.maximumSize(unlocked) != std::optional(screen));
    // The same request now closes the window, so it was the lock that held it open before and not
    // a request that went nowhere.
    probe.requestClose(unlocked);
    QTRY_VERIFY(!window.isVisible());
}

void LearningLockTest::keyboardAndPointerAreHeldWhileLocked()
{
    auto lock = makeLock();
    XWindowProbe windowManager;
    // Taken before locking as a baseline: the probe can grab the keyboard, so a later refusal
    // comes from the lock. X lets only one client hold a grab at a time.
    QVERIFY(windowManager.canGrabKeyboard());
    LockTestWindow window(QStringLiteral("held input"));
    showAndHand(window, *lock);
    QTRY_VERIFY(!windowManager.canGrabKeyboard());
    QVERIFY(!windowManager.canGrabPointer());

    lock->unlock();
    QTRY_VERIFY(windowManager.canGrabKeyboard());
    QVERIFY(windowManager.canGrabPointer());
}

void LearningLockTest::unlockGivesBackFrameFlagsAndPlace()
{
    auto lock = makeLock();
    LockTestWindow window(QStringLiteral("restored window"));
    // Done by hand instead of through showAndHand(), because place, flags and maximum size have to
    // be recorded between exposure and locking.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect place = window.geometry();
    const Qt::WindowFlags flags = window.flags();
    const QSize maximum = window.maximumSize();
    lock->refresh(&window);
    QVERIFY(lock->active());
    // Waits for full screen before unlocking, so that the way back starts from a finished lock and
    // not from one still on its way.
    QTRY_COMPARE(window.visibility(), QWindow::FullScreen);

    lock->unlock();
    QVERIFY(!lock->active());
    // The reward player is shared by the whole process, so a hold left on it would reach beyond
    // this lock.
    QVERIFY(!RewardPlayer::shared().libraryFullscreenLocked());
    QCOMPARE(window.flags(), flags);
    QCOMPARE(window.minimumSize(), QSize(320, 240));
    QCOMPARE(window.maximumSize(), maximum);
    // Flags and size limits are Qt's own values and are right at once; the window state and place
    // depend on the window manager and are polled.
    QTRY_COMPARE(window.visibility(), QWindow::Windowed);
    QTRY_COMPARE(window.geometry(), place);
    QVERIFY(window.isVisible());
    XWindowProbe probe;
    const uint32_t id = xWindow(window.title());
    QVERIFY(id);
    QVERIFY(probe.wantsDecorations(id));
    QVERIFY(!probe.netWmStates(id).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

    lock->unlock(); // nothing saved any more: changes nothing
    QCOMPARE(window.geometry(), place);
}

// Locked at start, before the window manager placed it: the window's own (0,0) is no place
// to give back, so it comes back centred on its screen's free area.
void LearningLockTest::windowLockedAsItFirstShowsComesBackCentred()
{
    auto lock = makeLock();
    LockTestWindow window(QStringLiteral("window locked at start"));
    window.setPosition(0, 0);
    window.show();
    // No wait for exposure here, unlike showAndHand(): the lock has to take the window before it
    // has been placed.
    lock->refresh(&window);
    QVERIFY(lock->active());
    QTRY_COMPARE(window.visibility(), QWindow::FullScreen);

    lock->unlock();
    QTRY_COMPARE(window.visibility(), QWindow::Windowed);
    const QRect available = window.screen()->availableGeometry();
    // The horizontal and vertical distances may add up to 2 pixels, which leaves room for rounding
    // when odd sizes are halved.
    QTRY_VERIFY2((window.frameGeometry().center() - available.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("frame at %1,%2").arg(window.frameGeometry().x()).arg(window.frameGeometry().y())));
    QVERIFY(available.contains(window.frameGeometry()));
    // Only the position is replaced; the size is still the one set in the constructor.
    QCOMPARE(window.size(), QSize(640, 480));
}

void LearningLockTest::windowIsBroughtBackWhenAnotherProgramIsActivated()
{
    auto lock = makeLock();
    LockTestWindow window(QStringLiteral("brought back"));
    showAndHand(window, *lock);
    QTRY_VERIFY(window.isActive());

    // The lock may bring the window back so quickly that polling isActive() would miss the gap.
    // The spy keeps each state change, so the inactive moment can still be found afterwards.
    QSignalSpy stateChanged(qGuiApp, &QGuiApplication::applicationStateChanged);
    XWindowProbe otherProgram;
    otherProgram.takeFocus();
    auto becameInactive = [&stateChanged] {
        return std::any_of(stateChanged.cbegin(), stateChanged.cend(), [](const QVariantList &arguments) {
            return arguments.constFirst().value<Qt::ApplicationState>() == Qt::ApplicationInactive;
        });
    };
    QTRY_VERIFY(becameInactive());
    QTRY_VERIFY(window.isActive());
    QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);

    // Once unlocked, another program keeps the focus it took.
    lock->unlock();
    // The window has to be active again first, or the loss of focus checked below would prove
    // nothing.
    QTRY_VERIFY(window.isActive());
    otherProgram.takeFocus();
    QTRY_VERIFY(!window.isActive());
    // Leaves time for an unwanted return of the focus before the last check.
    QTest::qWait(300);
    QVERIFY(!window.isActive());
}

void LearningLockTest::pauseNeedsTheParent_data()
{
    QTest::addColumn<bool>("verified");
    QTest::newRow("verified") << true;
    QTest::newRow("refused or cancelled") << false;
}

void LearningLockTest::pauseNeedsTheParent()
{
    QFETCH(bool, verified);
    auto lock = makeLock();
    LockTestWindow window(QStringLiteral("paused window"));
    showAndHand(window, *lock);
    m_parent.answer = verified;

    QCoro::waitFor(lock->pause());
    // Exactly one question, asked on top of the locked window.
    QCOMPARE(m_parent.titles, QStringList{QStringLiteral("本次解除学习锁定")});
    QCOMPARE(m_parent.windows, QList<QWindow *>{&window});
    QCOMPARE(lock->active(), !verified);
    QCOMPARE(lock->paused(), verified);
    QCOMPARE(lock->covers().isEmpty(), verified);
    // A pause lifts the lock but leaves the switch on, both in the lock and in the settings.
    QCOMPARE(lock->enabled(), true);
    QCOMPARE(m_defaults->boolValue(LearningLock::learningLockEnabledKey), true);

    // Lifted for this run: the lock comes back only when a parent restores it.
    lock->refresh(&window);
    // A refresh does not undo a pause: the verified row stays unlocked and the refused row stays
    // locked. Only the explicit lock() below engages it again and clears the pause.
    QCOMPARE(lock->active(), !verified);
    lock->lock();
    QVERIFY(lock->active());
    QVERIFY(!lock->paused());

    // Not locked: nothing to lift, nothing asked.
    lock->unlock();
    // The lock is off, so pause() returns without asking and the count of titles stays at 1.
    QCoro::waitFor(lock->pause());
    QCOMPARE(m_parent.titles.size(), 1);
}

void LearningLockTest::switchNeedsTheParent_data()
{
    // The switch's value at the start; the test then asks for the opposite. From false the title
    // is the one for switching on, from true the one for switching off.
    QTest::addColumn<bool>("from");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<QString>("title");
    QTest::newRow("on, verified") << false << true << QStringLiteral("开启学习锁定");
    QTest::newRow("on, refused") << false << false << QStringLiteral("开启学习锁定");
    QTest::newRow("off, verified") << true << true << QStringLiteral("关闭学习锁定");
    QTest::newRow("off, refused") << true << false << QStringLiteral("关闭学习锁定");
}

void LearningLockTest::switchNeedsTheParent()
{
    QFETCH(bool, from);
    QFETCH(bool, verified);
    QFETCH(QString, title);
    setSwitch(from);
    auto lock = makeLock();
    LockTestWindow window(QStringLiteral("switched window"));
    showAndHand(window, *lock);
    QCOMPARE(lock->active(), from);
    m_parent.answer = verified;

    QCoro::waitFor(lock->setEnabled(!from));
    QCOMPARE(m_parent.titles, QStringList{title});
    // Unlike pause(), setEnabled() hands over no window with its question.
    QCOMPARE(m_parent.windows, QList<QWindow *>{nullptr});
    // A refusal keeps the old value: in the row "off, refused" from is true and verified false, so
    // now is true and the window stays locked.
    const bool now = verified ? !from : from;
    QCOMPARE(lock->enabled(), now);
    QCOMPARE(lock->active(), now);
    QCOMPARE(m_defaults->boolValue(LearningLock::learningLockEnabledKey), now);
    // A second UserDefaults on the same path reads the value from the file, so the change has been
    // saved and is not just held in memory.
    QCOMPARE(UserDefaults(m_defaults->filePath()).boolValue(LearningLock::learningLockEnabledKey), now);

    // The value it already has, or no way to verify a parent: nothing is asked.
    QCoro::waitFor(lock->setEnabled(now));
    m_parent.configured = false;
    QCoro::waitFor(lock->setEnabled(!now));
    QCOMPARE(m_parent.titles.size(), 1);
    QCOMPARE(lock->enabled(), now);
}

void LearningLockTest::anotherWindowGetsTheLockAndTheOldOneItsState()
{
    auto lock = makeLock();
    LockTestWindow first(QStringLiteral("first window"));
    const Qt::WindowFlags firstFlags = first.flags();
    showAndHand(first, *lock);
    QVERIFY(lock->active());
    QSignalSpy windowChanged(lock.get(), &LearningLock::windowChanged);
    // Handing over the same window again is no change, so the signal stays silent.
    lock->refresh(&first);
    QCOMPARE(windowChanged.size(), 0);

    LockTestWindow second(QStringLiteral("second window"));
    // Handing over a second window moves the lock in one step: the first gets its flags and
    // windowed state back without an unlock() in between.
    showAndHand(second, *lock);
    QCOMPARE(windowChanged.size(), 1);
    QCOMPARE(lock->window(), &second);
    QVERIFY(lock->active());
    QVERIFY(second.flags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(first.flags(), firstFlags);
    QTRY_COMPARE(first.visibility(), QWindow::Windowed);
    // A locked window refuses to close, so this succeeds only because the first one has been let
    // go.
    QVERIFY(first.close());
}

void LearningLockTest::restartForgetsThePause()
{
    // Declared outside the inner block, so the same window is there for both locks.
    LockTestWindow window(QStringLiteral("restarted window"));
    {
        // The end of the block destroys this lock together with its pause, as the end of the
        // program would. Both locks are built on the same m_defaults, so a pause kept in the
        // settings would show up in the second one.
        auto lock = makeLock();
        showAndHand(window, *lock);
        QCoro::waitFor(lock->pause());
        QVERIFY(lock->paused());
    }
    // Hidden, so that showAndHand() shows it anew as at a fresh start.
    window.hide();
    auto restarted = makeLock();
    QVERIFY(!restarted->paused());
    showAndHand(window, *restarted);
    QVERIFY(restarted->active());
}

void LearningLockTest::switchEditedInTheSettingsFileStaysOn_data()
{
    QTest::addColumn<QVariant>("edited");
    QTest::newRow("turned off") << QVariant(false);
    QTest::newRow("removed") << QVariant();
}

void LearningLockTest::switchEditedInTheSettingsFileStaysOn()
{
    QFETCH(QVariant, edited);
    {
        // Another program's edit of the file the parent switched on: the signature stays.
        UserDefaults editor(m_defaults->filePath());
        // Written directly and not through ParentSwitch, so the value changes without a new
        // signature.
        editor.set(LearningLock::learningLockEnabledKey, edited);
    }
    // The earlier object was created before the edit. A new one, made after the editor is gone,
    // starts from the edited file.
    m_defaults = std::make_unique<UserDefaults>(m_defaults->filePath());
    auto lock = makeLock();
    QVERIFY(lock->enabled());
    // The lock reports the mismatch exactly once and still counts as enabled, for a value turned
    // off as well as for one removed.
    QCOMPARE(m_tamperingReports, 1);
    LockTestWindow window(QStringLiteral("edited switch"));
    showAndHand(window, *lock);
    QVERIFY(lock->active());
}

} // namespace

KIVORA_REGISTER_TEST(LearningLockTest)
#include "LearningLockTest.moc"
