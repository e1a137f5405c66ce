/*
 * Checks when ParentAutoLock emits its lock signal: after idling, when the program loses
 * activation, and when the screens, the machine or the session go away. A test builds its own
 * ParentAutoLock, enables it and counts the emissions with a QSignalSpy. The idle tests run on
 * short real durations and send key events to windows of their own, while the others emit the
 * application's or m_events' signals by hand, so the desktop has no part in them.
 * SystemDialogState is reached through shared(), so a test that opens it has to close it again.
 */
#include "Kivora/ParentAccess/ParentAutoLock.h"
#include "Kivora/DesignSystem/SystemDialogState.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"
#include "tests/support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace kivora;
using namespace std::chrono_literals;

class ParentAutoLockTest : public QObject {
    Q_OBJECT

    static void pressKey(QObject *receiver)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        QCoreApplication::sendEvent(receiver, &press);
    }

private slots:
    void locksAfterIdlingOnlyWhileEnabled()
    {
        ParentAutoLock autoLock(150ms, 20ms, m_events);
        QSignalSpy locks(&autoLock, &ParentAutoLock::lock);
        // Twice the 150 ms limit, so a disabled lock that still measured idling would have fired
        // by now.
        QTest::qWait(300);
        QCOMPARE(locks.count(), 0);

        autoLock.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(locks.count() > 0, 2000);
        autoLock.setEnabled(false);
        // Drops what was counted while enabled; without it the zero below could fail on locks from
        // before the switch.
        locks.clear();
        QTest::qWait(300);
        QCOMPARE(locks.count(), 0);
    }

    void inputToTheWindowKeepsTheCentreOpen()
    {
        QWindow settings;
        QWindow sheet;
        // This link makes the sheet part of the settings window; keys sent to an unrelated window
        // do not hold the lock back.
        sheet.setTransientParent(&settings);
        ParentAutoLock autoLock(250ms, 20ms, m_events);
        autoLock.setWindow(&settings);
        QSignalSpy locks(&autoLock, &ParentAutoLock::lock);
        autoLock.setEnabled(true);
        // The typing lasts nearly three times the 250 ms limit with keys about 50 ms apart, so a
        // count of zero shows that they restarted the idle time.
        QDeadlineTimer typing(700);
        for (int key = 0; !typing.hasExpired(); ++key) {
            pressKey(key % 2 == 0 ? &settings : &sheet);
            QTest::qWait(50);
        }
        QCOMPARE(locks.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(locks.count() > 0, 2000);
    }

    // Input elsewhere in the program, or before the window is known, is nobody at the centre.
    void inputElsewhereDoesNotCount_data()
    {
        QTest::addColumn<bool>("windowKnown");
        QTest::newRow("another window") << true;
        QTest::newRow("no window yet") << false;
    }

    void inputElsewhereDoesNotCount()
    {
        QFETCH(bool, windowKnown);
        QWindow settings;
        QWindow training;
        ParentAutoLock autoLock(250ms, 20ms, m_events);
        if (windowKnown)
            autoLock.setWindow(&settings);
        QSignalSpy locks(&autoLock, &ParentAutoLock::lock);
        autoLock.setEnabled(true);
        QDeadlineTimer typing(700);
        // Stops at the first lock. Keys that wrongly counted would hold it back for the whole 700
        // ms and fail the check below.
        while (!typing.hasExpired() && locks.isEmpty()) {
            pressKey(windowKnown ? &training : &settings);
            QTest::qWait(50);
        }
        QVERIFY(!locks.isEmpty());
    }

    void leavingTheProgramLocksUnlessTheDesktopsDialogTookTheFocus()
    {
        ParentAutoLock autoLock;
        QSignalSpy locks(&autoLock, &ParentAutoLock::lock);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(locks.count(), 0);

        autoLock.setEnabled(true);
        // The same signal is sent with the dialog open and later with it closed: only the second
        // is the parent leaving, so the count goes from 0 to 1.
        SystemDialogState::shared().setOpen(true);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(locks.count(), 0);
        SystemDialogState::shared().setOpen(false);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(locks.count(), 0);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(locks.count(), 1);
    }

    // The desktop may darken the screens or switch users without taking the program's
    // activation first: each of these locks at once, and only while enabled.
    void screenSleepAndUserSwitchLock_data()
    {
        QTest::addColumn<int>("happening");
        QTest::newRow("screens asleep") << 0;
        QTest::newRow("machine goes to sleep") << 1;
        QTest::newRow("user switched away") << 2;
    }

    void screenSleepAndUserSwitchLock()
    {
        QFETCH(int, happening);
        const auto happen = [&] {
            if (happening == 0)
                emit m_events.screenSleep(true);
            else if (happening == 1)
                emit m_events.willSleep();
            else
                emit m_events.sessionBecameInactive();
        };
        // Hour-long durations keep idling out of this test, so a lock can only come from the
        // signal played.
        ParentAutoLock autoLock(std::chrono::hours(1), std::chrono::hours(1), m_events);
        QSignalSpy locks(&autoLock, &ParentAutoLock::lock);
        happen();
        QCOMPARE(locks.count(), 0);
        autoLock.setEnabled(true);
        happen();
        QCOMPARE(locks.count(), 1);
        // The screens coming back is nobody leaving.
        emit m_events.screenSleep(false);
        QCOMPARE(locks.count(), 1);
    }

private:
    // Hears no bus: the tests play the system's events themselves.
    SystemEvents m_events{QDBusConnection(QStringLiteral("kivora-auto-lock-no-system-bus")),
                          QDBusConnection(QStringLiteral("kivora-auto-lock-no-session-bus"))};
};

KIVORA_REGISTER_TEST(ParentAutoLockTest)
#include "ParentAutoLockTest.moc"
