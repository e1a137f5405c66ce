#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"

#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QTest>

#include <functional>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString protectedChildName = QStringLiteral("小明");
const QString setUpParentPIN = QStringLiteral("2468");
const QString newChildPIN = QStringLiteral("1357");

} // namespace

/// A parent gives the child a sign-in PIN on the parent centre's profile page, through the
/// real window with real clicks and keys; at the next start the child is asked for it, and
/// three wrong PINs lock the sign-in out.
class ChildPINDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run"); }

    void childPINSetInTheCentreIsAskedAtTheNextSignIn()
    {
        DesktopSession desktop;
        QVERIFY(FamilyDesktopDriver::enter(desktop));
        FamilyDesktopDriver::setUpComputer(setUpParentPIN, protectedChildName, std::nullopt);
        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));

        setThePINInTheCentre(desktop, reader);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(FamilyDesktopDriver::journalCount(FamilyDesktopDriver::journal(), QStringLiteral("保存孩子 PIN"),
                                                   protectedChildName),
                 1);
        ChildProfiles stored(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
        QVERIFY(stored.profiles().constFirst().isProtected());

        signInWithWrongPINsUntilLockedOut(desktop, reader);
    }

private:
    /// The PIN-less single child is signed in by itself; the parent opens the centre from the
    /// learning window and sets the child's PIN on the profile page.
    void setThePINInTheCentre(const DesktopSession &desktop, ScreenReader &reader)
    {
        KivoraProcess kivora(QStringList{});
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);
        for (const auto &step : std::initializer_list<std::function<void()>>{
                 [&] { m_driver.waitFor(reader, QStringLiteral("键盘指法")); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("家长管理")); },
                 [&] { m_driver.waitFor(reader, QStringLiteral("请输入管理员 PIN")); },
                 [&] {
                     m_driver.input().typeDigits(setUpParentPIN);
                     m_driver.input().tap(XKeyInjector::Return);
                 },
                 // The centre opens on the profile page of the signed-in child.
                 [&] { m_driver.clickButton(reader, QStringLiteral("设置孩子 PIN")); },
                 [&] { typeBeside(reader, QStringLiteral("新 PIN（4–6 位数字）数字键盘"), newChildPIN); },
                 [&] { typeBeside(reader, QStringLiteral("再次输入新 PIN数字键盘"), newChildPIN); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("保存 PIN")); },
                 [&] {
                     QTRY_VERIFY_WITH_TIMEOUT(FamilyDesktopDriver::journal().contains("保存孩子 PIN"), 15000);
                 },
                 [&] { m_driver.waitFor(reader, QStringLiteral("管理孩子 PIN")); },
                 [&] { m_driver.quitWithParentPIN(reader, kivora, *window, setUpParentPIN); },
             }) {
            step();
            if (QTest::currentTestFailed())
                return;
        }
    }

    /// The protected child is not signed in by itself; three wrong PINs lock it out, and
    /// then the right one is refused too.
    void signInWithWrongPINsUntilLockedOut(const DesktopSession &desktop, ScreenReader &reader)
    {
        KivoraProcess kivora(QStringList{});
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);
        m_driver.lockOutChildPIN(reader, protectedChildName, newChildPIN);
        if (QTest::currentTestFailed())
            return;
        m_driver.clickButton(reader, QStringLiteral("取消"));
        m_driver.quitWithParentPIN(reader, kivora, *window, setUpParentPIN);
    }

    /// Clicks the masked PIN field beside the pad button named `padButton` and types `digits`:
    /// a screen reader gives password fields no name.
    void typeBeside(ScreenReader &reader, const QString &padButton, const QString &digits)
    {
        std::optional<QRect> place;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (place = reader.find(FamilyDesktopDriver::application, ScreenReader::button, padButton)).has_value(),
            qPrintable(padButton), 30000);
        m_driver.input().click(QPoint(place->left() - 60, place->center().y()), 1);
        QTest::qWait(200);
        QVERIFY(m_driver.input().typeText(digits));
    }

    FamilyDesktopDriver m_driver;
};

KIVORA_REGISTER_TEST(ChildPINDesktopTest)
#include "ChildPINDesktopTest.moc"
