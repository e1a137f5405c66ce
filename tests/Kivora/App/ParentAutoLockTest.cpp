/*
 * Checks when the parent centre locks itself: after a stretch without input, and when the program
 * loses the foreground. Locks are counted with a spy on the lock signal, using idle times short
 * enough for a test. The last test plays application state changes by hand and shares the
 * process-wide SystemDialogState with the rest of the program.
 */
#include "Kivora/App/ParentAutoLock.h"
#include "Kivora/DesignSystem/SystemDialogState.h"
#include "tests/support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace std::chrono_literals;

class ParentAutoLockTest : public QObject {
    Q_OBJECT

private slots:
    void locksAfterIdlingOnlyWhileEnabled()
    {
        ParentAutoLock autoLock(150ms, 20ms);
        QSignalSpy locks(&autoLock, &ParentAutoLock::lock);
        // Twice the idle time, so a lock made while disabled would have shown up by now.
        QTest::qWait(300);
        QCOMPARE(locks.count(), 0);

        autoLock.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(locks.count() > 0, 2000);
        autoLock.setEnabled(false);
        locks.clear();
        QTest::qWait(300);
        QCOMPARE(locks.count(), 0);
    }

    void inputKeepsTheCentreOpen()
    {
        ParentAutoLock autoLock(250ms, 20ms);
        QSignalSpy locks(&autoLock, &ParentAutoLock::lock);
        autoLock.setEnabled(true);
        QObject receiver;
        QDeadlineTimer typing(700);
        // Typing lasts 700 ms against an idle time of 250 ms, with a key about every 50 ms. If
        // input did not restart the idle time, a lock would come in this loop.
        while (!typing.hasExpired()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
            QCoreApplication::sendEvent(&receiver, &press);
            QTest::qWait(50);
        }
        QCOMPARE(locks.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(locks.count() > 0, 2000);
    }

    void leavingTheProgramLocksUnlessTheDesktopsDialogTookTheFocus()
    {
        ParentAutoLock autoLock;
        QSignalSpy locks(&autoLock, &ParentAutoLock::lock);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(locks.count(), 0);

        autoLock.setEnabled(true);
        SystemDialogState::shared().setOpen(true);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(locks.count(), 0);
        // The dialog state is shared, so it must be closed again before the second departure,
        // which has to lock.
        SystemDialogState::shared().setOpen(false);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(locks.count(), 0);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(locks.count(), 1);
    }
};

KIVORA_REGISTER_TEST(ParentAutoLockTest)
#include "ParentAutoLockTest.moc"
