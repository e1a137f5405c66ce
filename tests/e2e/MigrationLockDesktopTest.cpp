#include "tests/e2e/MigrationDesktop.h"
#include "KivoraCore/Migration/PropertyList.h"
#include "tests/support/PropertyListNul.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace kivora::test;

namespace {

const QString lockingParentPIN = QStringLiteral("1357");

/// Whether a control of `role` named `name` shows in `controls`.
bool listsControl(const QList<ScreenReader::Control> &controls, const QString &role, const QString &name)
{
    return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
        return control.role == role && control.name == name;
    });
}

} // namespace

/// The old computer's migration window as a screen reader finds it, and how it locks on a
/// real X display: when the program leaves the front, and when nobody touched keyboard or
/// mouse for more than five minutes (the X server's screen-saver idle time).
class MigrationLockDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    // A session file whose text holds U+0000: the program starts in maintenance and its
    // window reports the unreadable job instead of the program ending at start.
    void aSessionFileWithANulCharacterIsReported()
    {
        DesktopSession desktop(DesktopSession::Bus::own);
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        MigrationDesktop computer(desktop, QPoint(0, 0), m_display, m_input);
        QVERIFY(computer.reader().isConnected());
        const QByteArray damaged = withLastCharacterNul(
            kivora::PropertyList::encodeBinary({{"phase", "receiving"}, {"host", QStringLiteral("旧电脑")}}),
            QStringLiteral("旧电脑"));
        QVERIFY(!damaged.isEmpty());
        QVERIFY(QDir().mkpath(computer.workFolder()));
        QFile session(computer.workFolder() + QStringLiteral("/session.plist"));
        QVERIFY(session.open(QIODevice::WriteOnly));
        QCOMPARE(session.write(damaged), damaged.size());
        session.close();

        computer.start();
        computer.waitFor(MigrationDesktop::lockedTitle);
        QTRY_VERIFY2_WITH_TIMEOUT(computer.controlStartingWith(QStringLiteral("无法读取迁移任务，业务数据保持暂停。")).has_value(),
                                  computer.screenText().constData(), MigrationDesktop::waitMs);
        QCOMPARE(computer.programs().size(), 1);
    }

    void theWindowIsReadAndLocksItself()
    {
        DesktopSession desktop(DesktopSession::Bus::own);
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        QByteArray errors;
        const QStringList prepare{QStringLiteral("prepare"), lockingParentPIN, QStringLiteral("小禾"), QStringLiteral("1")};
        QVERIFY2(MigrationDesktop::runHelper(desktop, prepare, errors), errors.constData());

        MigrationDesktop computer(desktop, QPoint(0, 0), m_display, m_input);
        QVERIFY(computer.reader().isConnected());
        computer.beginMove(true, lockingParentPIN);
        if (QTest::currentTestFailed())
            return;

        // Locked: the title, the neutral headline and the PIN form, each by its name.
        QList<ScreenReader::Control> controls = computer.reader().controls(MigrationDesktop::application);
        QVERIFY(listsControl(controls, QStringLiteral("heading"), QStringLiteral("迁移到新电脑")));
        QVERIFY(listsControl(controls, QStringLiteral("heading"), MigrationDesktop::lockedTitle));
        QVERIFY(listsControl(controls, QStringLiteral("label"), QStringLiteral("解锁后可查看本次迁移")));
        // A hidden field is read as "password text", or as plain "text" by Qt 6.4's bridge.
        QVERIFY2(listsControl(controls, QStringLiteral("password text"), MigrationDesktop::pinField)
                     || listsControl(controls, QStringLiteral("text"), MigrationDesktop::pinField),
                 computer.screenText().constData());
        QVERIFY(listsControl(controls, ScreenReader::button, QStringLiteral("进入数据迁移")));
        QVERIFY2(!listsControl(controls, ScreenReader::button, QStringLiteral("开启迁移服务")),
                 "the locked window offers the service");

        // Unlocked: the old computer's service, then its address, code and link.
        computer.unlock(lockingParentPIN);
        computer.waitFor(QStringLiteral("开启迁移服务"));
        controls = computer.reader().controls(MigrationDesktop::application);
        QVERIFY(listsControl(controls, QStringLiteral("heading"), QStringLiteral("旧电脑服务")));
        QVERIFY(listsControl(controls, ScreenReader::button, QStringLiteral("开启迁移服务")));
        QVERIFY(listsControl(controls, ScreenReader::button, QStringLiteral("取消迁移…")));
        computer.click(QStringLiteral("开启迁移服务"), ScreenReader::button);
        computer.waitFor(QStringLiteral("暂停服务"));
        controls = computer.reader().controls(MigrationDesktop::application);
        QVERIFY(listsControl(controls, ScreenReader::button, QStringLiteral("复制迁移链接")));
        QVERIFY(computer.controlStartingWith(QStringLiteral("地址 ")).has_value());
        QVERIFY(computer.controlStartingWith(QStringLiteral("迁移码 ")).has_value());
        QVERIFY(computer.shows(QStringLiteral("服务已开启，等待新电脑连接。")));
        // The cancel dialog's buttons; keeping the job closes it.
        computer.click(QStringLiteral("取消迁移…"), ScreenReader::button);
        computer.waitFor(QStringLiteral("取消这次迁移？"));
        QVERIFY(computer.shows(QStringLiteral("取消迁移")));
        computer.click(QStringLiteral("继续保留任务"), ScreenReader::button);
        computer.waitUntilGone(QStringLiteral("取消这次迁移？"));
        QVERIFY(computer.shows(QStringLiteral("暂停服务")));

        // Another window takes the focus: the window locks, the service keeps listening.
        m_display.takeFocus();
        computer.waitFor(MigrationDesktop::lockedTitle);
        QVERIFY(!computer.shows(QStringLiteral("暂停服务")));

        // Untouched: still open at five minutes less a margin, locked soon after five
        // minutes (the window looks every 15 seconds).
        computer.unlock(lockingParentPIN);
        QElapsedTimer idle;
        idle.start();
        computer.waitFor(QStringLiteral("暂停服务"));
        qint64 lastSeenOpen = 0;
        waitForIdleLock(computer, idle, lastSeenOpen);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(lastSeenOpen >= 290'000,
                 qPrintable(QStringLiteral("locked after %1 ms without input").arg(lastSeenOpen)));
        QVERIFY2(idle.elapsed() <= 300'000 + 15'000 + 30'000,
                 qPrintable(QStringLiteral("still open after %1 ms without input").arg(idle.elapsed())));
        QVERIFY(!computer.shows(QStringLiteral("暂停服务")));
    }

private:
    /// Reads the window (which makes no input) until it shows its locked face; the idle
    /// time at which it was last seen open in `lastSeenOpen`.
    void waitForIdleLock(MigrationDesktop &computer, const QElapsedTimer &idle, qint64 &lastSeenOpen)
    {
        const auto locked = [&] {
            const qint64 before = idle.elapsed();
            if (computer.shows(MigrationDesktop::lockedTitle))
                return true;
            lastSeenOpen = before;
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(locked(), "the window did not lock when idle", 420'000);
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(MigrationLockDesktopTest)
#include "MigrationLockDesktopTest.moc"
