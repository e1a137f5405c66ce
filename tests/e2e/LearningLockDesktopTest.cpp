#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/TestComputer.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QFile>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString lockedApplication = QStringLiteral("kivora");
// The size of the test display's screen (tests/support/run-under-xvfb.sh).
const QSize lockTestScreen(1920, 1200);

QByteArray lockTestJournal()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

/// The learning lock of the real program on a desktop with a keyring: switched on by a
/// parent before, it holds the window from the start and lets go only for the parent PIN.
class LearningLockDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void lockedAtStartAndLiftedOnlyByTheParentPIN()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        storeParentPIN(QStringLiteral("2468"));
        UserDefaults(desktop.variables().value(QStringLiteral("XDG_CONFIG_HOME"))
                     + QStringLiteral("/Kivora/preferences.json"))
            .set(QStringLiteral("learningLock.enabled"), true);

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        KivoraProcess kivora(QStringList{});
        // Nothing here needs the system bus; the machine's own is never used by tests.
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        QVERIFY(kivora.startOnDesktop(desktop));
        std::optional<uint32_t> window;
        QByteArray errors;
        // QTRY counts its polls, not the time they took: a loaded start (the first tests of a
        // run, the compile check beside them) once used up 20 s of polls before the window came.
        QTRY_VERIFY2_WITH_TIMEOUT((window = m_display.findWindow(QStringLiteral("Kivora"))).has_value(),
                                  (errors += kivora.errorOutput()).constData(), 60000);

        // Locked from the start: the whole screen, no frame, above the others, and the
        // window manager cannot take the keyboard for its shortcuts.
        // Found anew at each poll: the lock maps its window again while it takes the screen.
        QTRY_COMPARE_WITH_TIMEOUT((window = m_display.findWindow(QStringLiteral("Kivora")))
                                      ? m_display.size(*window) : QSize(),
                                  lockTestScreen, 10000);
        QVERIFY(!m_display.wantsDecorations(*window));
        QTRY_VERIFY_WITH_TIMEOUT(m_display.netWmStates(*window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_display.canGrabKeyboard(), 10000);
        m_display.requestClose(*window);
        QTest::qWait(500);
        QVERIFY(m_display.findWindow(QStringLiteral("Kivora")).has_value());

        clickParentUnlock(reader);
        m_input.typeDigits(QStringLiteral("1357"));
        m_input.tap(XKeyInjector::Return);
        QTRY_VERIFY_WITH_TIMEOUT(lockTestJournal().contains("本次解除学习锁定 · 管理员 PIN 不正确。"), 15000);
        QTest::qWait(500);
        QVERIFY2(!m_display.canGrabKeyboard(), "a wrong PIN lifted the learning lock");
        QCOMPARE(m_display.size(*window), lockTestScreen);

        m_input.typeDigits(QStringLiteral("2468"));
        m_input.tap(XKeyInjector::Return);
        QTRY_VERIFY_WITH_TIMEOUT(lockTestJournal().contains("本次解除学习锁定 · PIN"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_display.canGrabKeyboard(), 10000);
        std::optional<uint32_t> unlocked;
        QTRY_VERIFY_WITH_TIMEOUT((unlocked = m_display.findWindow(QStringLiteral("Kivora"))).has_value(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_display.size(*unlocked) != lockTestScreen, 10000);
        QVERIFY(m_display.wantsDecorations(*unlocked));
        QVERIFY(kivora.isRunning());

        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

private:
    void clickParentUnlock(ScreenReader &reader)
    {
        std::optional<QRect> place;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (place = reader.find(lockedApplication, ScreenReader::button, QStringLiteral("家长解锁"))).has_value(),
            "no button 家长解锁", 30000);
        m_input.click(place->center(), 1);
        // The PIN pad takes the digits once it is up.
        QTRY_VERIFY2_WITH_TIMEOUT(reader.find(lockedApplication, ScreenReader::button, QStringLiteral("确认")).has_value(),
                                  "no PIN pad", 30000);
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(LearningLockDesktopTest)
#include "LearningLockDesktopTest.moc"
