#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/HouseholdComputer.h"
#include "tests/e2e/KeyboardWalk.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"

#include "KivoraPlatform/Cloud/CloudFolder.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;

namespace {

const QString familyChild = QStringLiteral("小明");
const QString familyParentPIN = QStringLiteral("1357");
const QString motherPhone = QStringLiteral("妈妈");
const QString familyRow = QStringLiteral("连接家人");
/// The program's pause between two refresh passes, set short for the test.
constexpr qint64 familyRefreshPeriod = 3000;
constexpr int familyFollowMs = 60000;

} // namespace

/// A family's day by keyboard alone while a parent writes: the child walks the side column
/// with the arrows and opens its pages with Return while the mother's message arrives. The
/// unread badge on 连接家人 changes and the side column keeps its rows, so the keyboard stays
/// on the child's row and the next row is one Down away. Every step's keys are counted.
/// The parents' phone is household_peer, a process of its own on the same cloud folder.
class KeyboardFamilyDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run"); }

    void aMessageArrivingLeavesTheKeyboardOnTheRow()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        QTemporaryDir homes;
        HouseholdPeerProcess parents(CloudFolder::defaultPath(), newCloudAccount(), QStringLiteral("parents"),
                                     homes.filePath(QStringLiteral("parents")));
        parents.require({QStringLiteral("create-household")});
        const QString thisComputer = joinHouseholdBeforeStart(desktop, parents, newCloudAccount());
        parents.require({QStringLiteral("add-child"), familyChild});
        parents.require({QStringLiteral("assign"), familyChild, thisComputer});
        parents.require({QStringLiteral("reconcile")});
        parents.require({QStringLiteral("chat-phone"), motherPhone});

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_REFRESH_PERIOD_MS"), QString::number(familyRefreshPeriod));
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);
        const auto clickButton = [&](const QString &name) { return [&, name] { m_driver.clickButton(reader, name); }; };
        // The first start: the parent sets the PIN; the family's child arrives and signs in.
        if (!Driver::runSteps(reader, {
                 clickButton(QStringLiteral("前往家长设置")),
                 [&] { m_driver.typeInto(reader, QStringLiteral("新 PIN（4–6 位数字）"), familyParentPIN); },
                 [&] { m_driver.typeInto(reader, QStringLiteral("再次输入新 PIN"), familyParentPIN); },
                 clickButton(QStringLiteral("设置 PIN")),
                 [&] { m_driver.waitFor(reader, QStringLiteral("孩子昵称")); },
                 clickButton(QStringLiteral("返回学习")),
                 [&] { m_driver.signInFamilyChild(reader, familyChild, familyFollowMs); },
             }))
            return;
        QTest::qWait(1000);
        KeyboardWalk keys(reader, m_driver.input(), Driver::application);
        walkWhileTheMotherWrites(reader, keys, parents);
        if (!QTest::currentTestFailed())
            m_driver.quitWithParentPIN(reader, kivora, *window, familyParentPIN);
    }

private:
    /// F6 (one key) to the hall's row, Down and Return (two) open 键盘指法; the mother writes;
    /// once the badge says so the keyboard is still on the row, and Down and Return (two) open
    /// 打字练习; Ctrl+1 (one) opens the hall with the keyboard on its row. No Tab round the window.
    void walkWhileTheMotherWrites(ScreenReader &reader, KeyboardWalk &keys, const HouseholdPeerProcess &parents)
    {
        // F6 moves to the side column's row of the page shown, wherever the keyboard is.
        QVERIFY2(keys.press(XKeyInjector::F6,
                            [&] {
                                const std::optional<ScreenReader::Control> now = keys.focused();
                                return now && now->name == QStringLiteral("学习大厅") && now->has(ScreenReader::Selectable);
                            }),
                 "F6 does not reach the hall's row");
        QCOMPARE(rowStep(reader, keys, QStringLiteral("键盘指法")), 2);
        parents.require({QStringLiteral("chat-send"), familyChild, QStringLiteral("记得喝水哦")});
        QTRY_COMPARE_WITH_TIMEOUT(reader.description(Driver::application, ScreenReader::button, familyRow),
                                  std::optional<QString>(QStringLiteral("1")), familyFollowMs);
        // The badge changed its row in place: the keyboard is where the child left it.
        const std::optional<ScreenReader::Control> after = keys.focused();
        QVERIFY2(after && after->name == QStringLiteral("键盘指法") && after->has(ScreenReader::Selectable),
                 qPrintable(after ? after->role + u' ' + after->name : QStringLiteral("nothing focused")));
        QCOMPARE(rowStep(reader, keys, QStringLiteral("打字练习")), 2);
        // And back to the hall's row with Ctrl+1: the keyboard follows the page shown.
        QVERIFY(keys.press(XKeyInjector::One, [&] { return rowIsSelected(reader, QStringLiteral("学习大厅")); }, true));
        QTRY_COMPARE_WITH_TIMEOUT(keys.focused() ? keys.focused()->name : QString(), QStringLiteral("学习大厅"), 8000);
    }

    /// Down to the next row, which must be `row`, and Return on it: its page shows and the
    /// keyboard stays on the row. The keys it took.
    int rowStep(ScreenReader &reader, KeyboardWalk &keys, const QString &row)
    {
        const std::optional<ScreenReader::Control> before = keys.focused();
        m_driver.input().tap(XKeyInjector::Down);
        const QString reached = keys.focusAfter(before ? before->name : QString());
        if (reached != row) {
            qWarning().noquote() << "Down reached" << reached << "instead of" << row;
            return -1;
        }
        if (!keys.press(XKeyInjector::Return, [&] { return rowIsSelected(reader, row); })) {
            qWarning().noquote() << "Return did not open" << row;
            return -1;
        }
        const std::optional<ScreenReader::Control> now = keys.focused();
        return now && now->name == row ? 2 : -1;
    }

    static bool rowIsSelected(ScreenReader &reader, const QString &page)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
            return control.name == page && ScreenReader::isButton(control.role) && control.has(ScreenReader::Selected);
        });
    }

    Driver m_driver;
};

KIVORA_REGISTER_TEST(KeyboardFamilyDesktopTest)
#include "KeyboardFamilyDesktopTest.moc"
