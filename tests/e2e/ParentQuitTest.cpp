/*
 * Drives the real program through injected keys and clicks, and reads back what it shows through
 * the screen reader, the X window list, its exit code and the activity journal. The single test
 * runs as one sequence: the desktop and the stored PIN come before the program starts, and the
 * wrong PIN comes before the right one, which ends the process. The helpers poll because the
 * program draws its controls in its own time.
 */
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/TestComputer.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraPlatform/Paths/AppPaths.h"

#include <QFile>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

/// A parent quits the program on a real desktop: the quit shows the PIN pad over the
/// window, a wrong PIN typed on the keyboard is refused with its sentence on the card, and
/// the right PIN clicked on the pad's keys quits.
class ParentQuitTest : public QObject {
    Q_OBJECT

    static inline const QString application = QStringLiteral("kivora");

private slots:
    // Qt Test runs this before the test functions and skips them when it fails, so a missing
    // display is reported once.
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void quittingShowsThePINPadAndOnlyTheRightPINQuits()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        storeParentPIN(QStringLiteral("2468"));

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        // The braces matter: with `QStringList()` this line would declare a function. Being
        // declared after `desktop`, the process object is destroyed before it.
        KivoraProcess kivora(QStringList{});
        QVERIFY(kivora.startOnDesktop(desktop));
        std::optional<uint32_t> window;
        QByteArray errors;
        // The assignment sits inside the polled condition, so `window` keeps the id from the
        // successful try.
        QTRY_VERIFY2_WITH_TIMEOUT((window = m_display.findWindow(QStringLiteral("Kivora"))).has_value(),
                                  (errors += kivora.errorOutput()).constData(), 20000);

        m_input.focus(*window);
        QTest::qWait(300);
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::Q);
        waitFor(reader, QStringLiteral("请输入管理员 PIN"));
        // Checked only once the pad's prompt is up; straight after the chord, a running process
        // would prove nothing.
        QVERIFY2(kivora.isRunning(), "the program quit without the parent PIN");
        QVERIFY(reader.find(application, ScreenReader::button, QStringLiteral("确认")).has_value());

        m_input.typeDigits(QStringLiteral("1357"));
        m_input.tap(XKeyInjector::Return);
        waitFor(reader, QStringLiteral("管理员 PIN 不正确。"));
        QVERIFY2(kivora.isRunning(), "a wrong PIN let the program quit");
        QVERIFY2(!journal().contains("1357"), "the PIN reached the journal");

        // Nothing here clears the refused 1357, so these clicks count as 2468 only if the pad
        // dropped it.
        for (const QString &key : {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("8"),
                                  QStringLiteral("确认")})
            clickButton(reader, key);
        QVERIFY2(kivora.waitForExit(20000), "the right PIN did not quit the program");
        QCOMPARE(kivora.process().exitCode(), 0);
        const QByteArray lines = journal();
        QVERIFY(lines.contains("退出 Kivora · 管理员 PIN 不正确。"));
        // The refusal line cannot satisfy this check, because there 管理员 stands between "· " and
        // "PIN".
        QVERIFY(lines.contains("退出 Kivora · PIN"));
        QVERIFY2(!kivora.errorOutput().contains("2468"), "the PIN reached the program's log");
    }

private:
    // A journal that cannot be opened reads as empty.
    static QByteArray journal()
    {
        QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void waitFor(ScreenReader &reader, const QString &name)
    {
        // Fetches the controls anew on each try and matches the whole name, whatever the role.
        const auto shows = [&] {
            const QList<ScreenReader::Control> controls = reader.controls(application);
            return std::any_of(controls.cbegin(), controls.cend(),
                               [&](const ScreenReader::Control &control) { return control.name == name; });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(shows(), qPrintable(name), 20000);
    }

    void clickButton(ScreenReader &reader, const QString &name)
    {
        std::optional<QRect> place;
        QTRY_VERIFY2_WITH_TIMEOUT((place = reader.find(application, ScreenReader::button, name)).has_value(),
                                  qPrintable(QStringLiteral("no button %1").arg(name)), 20000);
        m_input.click(place->center(), 1);
        QTest::qWait(150);
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(ParentQuitTest)
#include "ParentQuitTest.moc"
