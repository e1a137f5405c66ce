#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/ReaderControls.h"
#include "tests/e2e/TestComputer.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString settingsApplication = QStringLiteral("kivora");
const QString lockedTitle = QStringLiteral("家长管理设置（已锁定）");
// The parent centre's sidebar.
const QString centreTitle = QStringLiteral("家长管理菜单");

QByteArray settingsTestJournal()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

/// A parent's settings window on a real desktop with a keyring: it opens locked, a wrong
/// PIN leaves it locked, the right one opens the parent centre, two idle minutes (the
/// program's clock moved ahead by the test) lock it again, the centre's menu shows its last
/// row at the window's opening size; and closing the child's window
/// asks for the parent PIN before it closes.
class ParentSettingsDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void theSettingsOpenLockedAndLockAgainAfterIdling()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        storeParentPIN(QStringLiteral("2468"));

        QTemporaryDir clockFolder;
        QVERIFY(clockFolder.isValid());
        const QString clockOffset = clockFolder.filePath(QStringLiteral("clock-offset"));
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_CLOCK_OFFSET_FILE"), clockOffset);
        QVERIFY(kivora.startOnDesktop(desktop));
        std::optional<uint32_t> training;
        QByteArray errors;
        QTRY_VERIFY2_WITH_TIMEOUT((training = m_display.findWindow(QStringLiteral("Kivora"))).has_value(),
                                  (errors += kivora.errorOutput()).constData(), 20000);

        // The settings, from the program's menu: locked.
        clickNamed(reader, QStringLiteral("Kivora"), QStringLiteral("menu bar"));
        clickNamed(reader, QStringLiteral("设置…"));
        std::optional<uint32_t> settings;
        QTRY_VERIFY_WITH_TIMEOUT((settings = m_display.findWindow(QStringLiteral("设置"))).has_value(), 20000);
        waitFor(reader, lockedTitle);
        QVERIFY(!shows(reader, centreTitle));

        // A wrong PIN: still locked.
        clickNamed(reader, QStringLiteral("解锁家长设置"));
        waitForPad(reader);
        m_input.typeDigits(QStringLiteral("1357"));
        m_input.tap(XKeyInjector::Return);
        waitFor(reader, QStringLiteral("管理员 PIN 不正确。"));
        QVERIFY(settingsTestJournal().contains("进入家长管理中心 · 管理员 PIN 不正确。"));
        QVERIFY2(!shows(reader, centreTitle), "a wrong PIN opened the parent centre");

        // The right PIN: the centre, with its way back to the lock.
        m_input.typeDigits(QStringLiteral("2468"));
        m_input.tap(XKeyInjector::Return);
        waitFor(reader, centreTitle);
        QVERIFY(reader.find(settingsApplication, ScreenReader::button, QStringLiteral("锁定家长设置")).has_value());
        QVERIFY(!shows(reader, lockedTitle));
        lastSectionOpensAtTheOpeningSize(reader, *settings);

        // A short pause keeps it open; two idle minutes on the program's clock lock it.
        QTest::qWait(2500);
        QVERIFY(shows(reader, centreTitle));
        writeClockOffset(clockOffset, 121);
        waitFor(reader, lockedTitle);
        QTRY_VERIFY_WITH_TIMEOUT(!shows(reader, centreTitle), 10000);

        // Closing the child's window asks the parent first and closes only after the PIN.
        m_display.requestClose(*training);
        waitForPad(reader);
        QVERIFY(m_display.findWindow(QStringLiteral("Kivora")).has_value());
        m_input.typeDigits(QStringLiteral("0000"));
        m_input.tap(XKeyInjector::Return);
        QTRY_VERIFY_WITH_TIMEOUT(settingsTestJournal().contains("关闭 Kivora 主窗口 · 管理员 PIN 不正确。"), 15000);
        QVERIFY2(m_display.findWindow(QStringLiteral("Kivora")).has_value(), "a wrong PIN closed the window");
        m_input.typeDigits(QStringLiteral("2468"));
        m_input.tap(XKeyInjector::Return);
        QTRY_VERIFY_WITH_TIMEOUT(!m_display.findWindow(QStringLiteral("Kivora")).has_value(), 15000);
        QVERIFY(settingsTestJournal().contains("关闭 Kivora 主窗口 · PIN"));
        QVERIFY(kivora.isRunning());
        QVERIFY2(!kivora.errorOutput().contains("2468"), "the PIN reached the program's log");

        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

    /// The settings by keyboard alone: F10 opens the Kivora menu, Down reaches 设置… and Return
    /// opens the window, which Escape closes; Alt+K and the same keys open it again, and Ctrl+W
    /// closes it. Each opening takes one key for the menu, the Downs to 设置… and Return.
    void theMenuAndTheSettingsWindowOpenAndCloseByKeyboard()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        enterDesktop(desktop);
        storeParentPIN(QStringLiteral("2468"));
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        QVERIFY(kivora.startOnDesktop(desktop));
        std::optional<uint32_t> training;
        QTRY_VERIFY_WITH_TIMEOUT((training = m_display.findWindow(QStringLiteral("Kivora"))).has_value(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(shows(reader, QStringLiteral("Kivora")), 20000);

        const auto openSettings = [&](const std::function<void()> &openMenu) {
            m_input.focus(*training);
            QTest::qWait(300);
            openMenu();
            QTRY_VERIFY_WITH_TIMEOUT(shows(reader, QStringLiteral("设置…")), 10000);
            int downs = 0;
            while (!menuItemFocused(reader, QStringLiteral("设置…")) && downs < 4) {
                m_input.tap(XKeyInjector::Down);
                ++downs;
                QTest::qWait(400);
            }
            QVERIFY2(menuItemFocused(reader, QStringLiteral("设置…")), "Down does not reach 设置…");
            // 检查更新… comes first; 设置… is the second entry.
            QVERIFY2(downs <= 2, qPrintable(QString::number(downs)));
            m_input.tap(XKeyInjector::Return);
            QTRY_VERIFY_WITH_TIMEOUT(m_display.findWindow(QStringLiteral("设置")).has_value(), 20000);
            waitFor(reader, lockedTitle);
        };
        const auto closedBy = [&](const std::function<void()> &keys) {
            const std::optional<uint32_t> settings = m_display.findWindow(QStringLiteral("设置"));
            QVERIFY(settings);
            m_input.focus(*settings);
            QTest::qWait(300);
            keys();
            QTRY_VERIFY_WITH_TIMEOUT(!m_display.findWindow(QStringLiteral("设置")).has_value(), 10000);
            QVERIFY(m_display.findWindow(QStringLiteral("Kivora")).has_value());
        };
        openSettings([&] { m_input.tap(XKeyInjector::F10); });
        closedBy([&] { m_input.tap(XKeyInjector::Escape); });
        openSettings([&] { m_input.chord(XKeyInjector::AltL, XKeyInjector::K); });
        closedBy([&] { m_input.chord(XKeyInjector::ControlL, XKeyInjector::W); });

        kivora.process().kill();
        kivora.process().waitForFinished(5000);
    }

private:
    /// Whether the menu entry `name` has the keyboard.
    static bool menuItemFocused(ScreenReader &reader, const QString &name)
    {
        const QList<ScreenReader::Control> controls = reader.controls(settingsApplication);
        return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
            return control.name == name && control.role.contains(QStringLiteral("menu item"))
                && (control.has(ScreenReader::Focused) || control.has(ScreenReader::Selected));
        });
    }

    /// At the window's opening size the centre's menu shows its last row whole inside the
    /// window, and a click on it opens it. The window is photographed.
    void lastSectionOpensAtTheOpeningSize(ScreenReader &reader, uint32_t settings)
    {
        const std::optional<QRect> window = reader.find(settingsApplication, QStringLiteral("frame"), QStringLiteral("设置"));
        QVERIFY(window);
        const std::optional<ScreenReader::Control> last = lastMenuRow(reader);
        QVERIFY(last);
        QDir().mkpath(QStringLiteral(KIVORA_SCREENSHOT_DIR));
        m_display.grab(settings).save(QStringLiteral(KIVORA_SCREENSHOT_DIR "/settings-centre-menu.png"));
        QVERIFY2(window->contains(last->place),
                 qPrintable(QStringLiteral("the last row '%1' at %2,%3 %4×%5 is cut by the window's edge at %6")
                                .arg(last->name)
                                .arg(last->place.x())
                                .arg(last->place.y())
                                .arg(last->place.width())
                                .arg(last->place.height())
                                .arg(window->bottom())));
        m_input.click(last->place.center(), 1);
        QTRY_VERIFY2_WITH_TIMEOUT(lastMenuRow(reader)->has(ScreenReader::Selected), qPrintable(last->name), 10000);
    }

    /// The lowest row (a list item) inside the centre's menu.
    static std::optional<ScreenReader::Control> lastMenuRow(ScreenReader &reader)
    {
        const QList<ScreenReader::Control> controls = reader.controls(settingsApplication);
        const auto menu = std::find_if(controls.cbegin(), controls.cend(),
                                       [](const ScreenReader::Control &control) { return control.name == centreTitle; });
        std::optional<ScreenReader::Control> last;
        for (const ScreenReader::Control &control : controls) {
            int holder = control.container;
            while (holder > menu - controls.cbegin())
                holder = controls.at(holder).container;
            const bool inMenu = menu != controls.cend() && holder == menu - controls.cbegin();
            const bool row = control.role == QStringLiteral("list item");
            if (inMenu && row && (!last || control.place.top() > last->place.top()))
                last = control;
        }
        return last;
    }

    static void writeClockOffset(const QString &path, int seconds)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::number(seconds));
    }

    static bool shows(ScreenReader &reader, const QString &name)
    {
        return readerShows(reader, settingsApplication, name);
    }

    void waitFor(ScreenReader &reader, const QString &name)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(shows(reader, name), qPrintable(name), 20000);
    }

    /// The PIN pad takes the digits once it is up.
    void waitForPad(ScreenReader &reader)
    {
        waitFor(reader, QStringLiteral("请输入管理员 PIN"));
        QTRY_VERIFY2_WITH_TIMEOUT(reader.find(settingsApplication, ScreenReader::button, QStringLiteral("确认")).has_value(),
                                  "no PIN pad", 20000);
        QTest::qWait(300);
    }

    /// Clicks the visible control named `name` (with the role `role`, when one is given).
    void clickNamed(ScreenReader &reader, const QString &name, const QString &role = QString())
    {
        const std::optional<QRect> place = readerPlace(reader, settingsApplication, name, role);
        QVERIFY2(place, qPrintable(QStringLiteral("nothing named %1").arg(name)));
        m_input.click(place->center(), 1);
        QTest::qWait(300);
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(ParentSettingsDesktopTest)
#include "ParentSettingsDesktopTest.moc"
