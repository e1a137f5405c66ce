// The logic page alone in a window of its own process, read through the accessibility bus
// the way a screen reader does and clicked with real mouse events at the places it gives:
// every cell, seat and slot carries its Chinese name.
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora::test;

namespace {

// Must equal the application name and window title set by the helper program, because the reader
// looks its controls up under this name.
const QString logicWindow = QStringLiteral("logic-page-window");

/// The helper window of one puzzle in `desktop`, ended with the test.
class LogicWindowProcess {
public:
    LogicWindowProcess(const DesktopSession &desktop, int kind)
    {
        QProcessEnvironment environment = desktop.environment();
        environment.insert(ScreenReader::programVariable, QStringLiteral("1"));
        // The window is killed, so its store's temporary folder goes with this one.
        environment.insert(QStringLiteral("TMPDIR"), m_temporary.path());
        m_process.setProcessEnvironment(environment);
        // The helper's output goes straight to the test's own, so QML warnings show up in the test
        // log.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        // The puzzle kind is the only argument; the helper reads it back as a number.
        m_process.start(QStringLiteral(KIVORA_LOGIC_PAGE_WINDOW), {QString::number(kind)});
    }
    ~LogicWindowProcess()
    {
        // A killed process cannot clean up after itself. Waiting up to five seconds lets it end
        // before the next window starts and before its temporary folder is removed.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    // Declared before the process, so it is destroyed after it.
    QTemporaryDir m_temporary;
    QProcess m_process;
};

/// The first visible control named `name`, waited for.
std::optional<ScreenReader::Control> control(ScreenReader &reader, const QString &name)
{
    // Stays empty, so it is the result once the deadline passes. Callers check it with QVERIFY
    // before using the control.
    std::optional<ScreenReader::Control> found;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        for (const ScreenReader::Control &control : reader.controls(logicWindow)) {
            if (control.name == name)
                return control;
        }
        // Each round reads the whole control list again. This covers both the slow start of the
        // window and the moment after a click, when a control takes its new name.
        QTest::qWait(100);
    }
    return found;
}

} // namespace

class LogicPageScreenReaderTest : public QObject {
    Q_OBJECT

private slots:
    // When this fails, Qt Test runs none of the test functions, so each of them can rely on a
    // working input connection.
    void initTestCase() { QVERIFY2(m_input.isConnected(), "no X display: run this test under xvfb-run"); }

    void seatsAreNamedAndTakeClicks()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        LogicWindowProcess window(desktop, 0);
        // A seat's name contains its occupant, so a changed seat is found by waiting for a new
        // name.
        const std::optional<ScreenReader::Control> seat = control(reader, QStringLiteral("第 3 座，空位"));
        QVERIFY(seat);
        QVERIFY(ScreenReader::isButton(seat->role));
        QVERIFY(control(reader, QStringLiteral("兔子")));
        QVERIFY(control(reader, QStringLiteral("检查座位")));
        // No animal is picked first, yet the click seats the rabbit: the page opens with it
        // selected. Button 1 is the left mouse button.
        m_input.click(seat->place.center(), 1);
        QVERIFY(control(reader, QStringLiteral("第 3 座，兔子")));
    }

    void mirrorsAreNamedByTheirSlant()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        LogicWindowProcess window(desktop, 1);
        // Row 2, column 1 on a grid four cells wide is cell 4, the mirror below the lamp.
        const std::optional<ScreenReader::Control> mirror = control(reader, QStringLiteral("第 2 行，第 1 列，斜杠镜"));
        QVERIFY(mirror);
        QCOMPARE(mirror->description, QStringLiteral("旋转镜子"));
        QVERIFY(control(reader, QStringLiteral("第 1 行，第 1 列，向下照的灯")));
        QVERIFY(control(reader, QStringLiteral("第 2 行，第 3 列，未点亮的星星")));
        // Turning swaps the slant, so the same place must now be read as a backslash mirror.
        m_input.click(mirror->place.center(), 1);
        QVERIFY(control(reader, QStringLiteral("第 2 行，第 1 列，反斜杠镜")));
    }

    void codeSlotsAndNonogramCellsAreNamed()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        {
            // The inner block ends this window before the next one starts. Both use the same name,
            // so two at once could not be told apart.
            LogicWindowProcess window(desktop, 2);
            QVERIFY(control(reader, QStringLiteral("密码第 1 位，待填")));
            const std::optional<ScreenReader::Control> pear = control(reader, QStringLiteral("梨"));
            QVERIFY(pear);
            // No slot is chosen first; the fruit goes into the first slot.
            m_input.click(pear->place.center(), 1);
            QVERIFY(control(reader, QStringLiteral("密码第 1 位，梨")));
        }
        LogicWindowProcess window(desktop, 3);
        const std::optional<ScreenReader::Control> cell = control(reader, QStringLiteral("第 1 行第 1 列"));
        QVERIFY(cell);
        // The row above has two runs of one cell, the column one run of two, so the clues read 1、1
        // and 2.
        QCOMPARE(cell->description, QStringLiteral("空白，行提示 1、1，列提示 2"));
        QVERIFY(control(reader, QStringLiteral("画笔")));
    }

private:
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(LogicPageScreenReaderTest)

#include "LogicPageScreenReaderTest.moc"
