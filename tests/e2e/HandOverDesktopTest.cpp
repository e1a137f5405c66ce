#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/HouseholdComputer.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"

#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>
#include <optional>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;
using Answer = HouseholdPeerProcess::Answer;

namespace {

const QString handedChildName = QStringLiteral("小明");
const QString handOverParentPIN = QStringLiteral("3579");
const QString refusedBackupLine = QStringLiteral("小明：训练备份与云端记录不符，已拒绝恢复。");
/// The program's pause between two refresh passes, set short for the test.
constexpr qint64 handOverRefreshPeriod = 3000;

} // namespace

/// A child handed over from another computer of the household to this one, on a real
/// desktop, with the backup forged on its way: the old computer (household_peer, a process
/// with its own home and keys) holds 小明, who earned tickets there; the parents (another
/// household_peer) hand 小明 to this computer; after the old computer released 小明, the
/// child adds a +9,999 ticket row to the released backup through the cloud folder, as the
/// old computer's account can, and writes the file's new digest. The program on this
/// computer, joined to the household before it starts, refuses the backup: the parents'
/// pairing panel says why, 小明 never shows in the chooser, no profile of it is stored, and
/// the old computer keeps its copy whole.
class HandOverDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run");
    }

    void forgedBackupIsRefusedOnTheNewComputer()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        const QString cloud = CloudFolder::defaultPath();
        QTemporaryDir homes;
        const QString parentsAccount = newCloudAccount();
        const QString oldAccount = newCloudAccount();
        const HouseholdPeerProcess parents(cloud, parentsAccount, QStringLiteral("parents"), homes.filePath("parents"));
        const HouseholdPeerProcess old(cloud, oldAccount, QStringLiteral("computer"), homes.filePath("old"));

        parents.require({QStringLiteral("create-household")});
        const QString oldComputer = pair(parents, old);
        const QString thisComputer = joinHouseholdBeforeStart(desktop, parents, newCloudAccount());
        if (QTest::currentTestFailed())
            return;
        const QString child = parents.require({QStringLiteral("add-child"), handedChildName}).value(QStringLiteral("child"));
        parents.require({QStringLiteral("assign"), handedChildName, oldComputer});
        parents.require({QStringLiteral("reconcile")});
        old.require({QStringLiteral("sync")});
        old.require({QStringLiteral("earn"), handedChildName});
        old.require({QStringLiteral("sync")});
        parents.require({QStringLiteral("reconcile")});
        const Answer earned = old.require({QStringLiteral("show"), handedChildName});

        // The hand-over: the old computer releases 小明; the child forges the backup.
        parents.require({QStringLiteral("assign"), handedChildName, thisComputer});
        parents.require({QStringLiteral("reconcile")});
        old.require({QStringLiteral("sync")});
        QCOMPARE(old.require({QStringLiteral("show"), handedChildName}).value(QStringLiteral("available")), QStringLiteral("false"));
        old.require({QStringLiteral("forge"), parentsAccount, oldComputer, child, QStringLiteral("added-row")});
        // Moved, the old computer withdrawn, the backup offered to this computer.
        for (int pass = 0; pass < 3; ++pass)
            parents.require({QStringLiteral("reconcile")});
        QCOMPARE(parents.require({QStringLiteral("show"), handedChildName}).value(QStringLiteral("device")), thisComputer);

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_REFRESH_PERIOD_MS"), QString::number(handOverRefreshPeriod));
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);
        const auto clickButton = [&](const QString &name) { return [&, name] { m_driver.clickButton(reader, name); }; };
        if (!Driver::runSteps(reader, {
                 // The first start: the parent sets the PIN and opens "连接家人".
                 clickButton(QStringLiteral("前往家长设置")),
                 [&] { m_driver.typeInto(reader, QStringLiteral("新 PIN（4–6 位数字）"), handOverParentPIN); },
                 [&] { m_driver.typeInto(reader, QStringLiteral("再次输入新 PIN"), handOverParentPIN); },
                 clickButton(QStringLiteral("设置 PIN")),
                 [&] { m_driver.waitFor(reader, QStringLiteral("孩子昵称")); },
                 [&] { m_driver.clickNamed(reader, QStringLiteral("连接家人")); },
                 // The pairing panel names the refused backup.
                 [&] { refusalShows(reader); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("返回试练")); },
                 [&] { m_driver.waitFor(reader, QStringLiteral("第一次练打字")); },
                 [&] { QVERIFY(!reader.findButton(Driver::application, handedChildName).has_value()); },
                 [&] { m_driver.quitWithParentPIN(reader, kivora, *window, handOverParentPIN); },
             }))
            return;
        // Nothing of the forged backup was stored here; the old computer keeps its copy.
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
        for (const ChildProfile &profile : profiles.profiles())
            QVERIFY2(profile.name != handedChildName, qPrintable(profile.name));
        const Answer kept = old.require({QStringLiteral("show"), handedChildName});
        QCOMPARE(kept.value(QStringLiteral("balance")), earned.value(QStringLiteral("balance")));
        QCOMPARE(kept.value(QStringLiteral("eventIDs")), earned.value(QStringLiteral("eventIDs")));
    }

private:
    /// The household computer `computer` joins the household; its installation id.
    static QString pair(const HouseholdPeerProcess &parents, const HouseholdPeerProcess &computer)
    {
        const Answer code = computer.require({QStringLiteral("device-code")});
        parents.require({QStringLiteral("add-mac"), code.value(QStringLiteral("code")), QStringLiteral("书房电脑")});
        const Answer links = parents.require({QStringLiteral("share-device"), code.value(QStringLiteral("installation"))});
        computer.require({QStringLiteral("accept"), links.value(QStringLiteral("control"))});
        computer.require({QStringLiteral("accept"), links.value(QStringLiteral("activity"))});
        return code.value(QStringLiteral("installation"));
    }

    /// The pairing panel's line on the children's profiles names the refused backup.
    void refusalShows(ScreenReader &reader)
    {
        std::optional<QString> line;
        QTRY_VERIFY_WITH_TIMEOUT((line = Driver::nameStartingWith(reader.controls(Driver::application),
                                                                  QStringLiteral("孩子档案同步：")))
                                     && line->contains(refusedBackupLine),
                                 Driver::readerLimitMs);
    }

    Driver m_driver;
};

KIVORA_REGISTER_TEST(HandOverDesktopTest)
#include "HandOverDesktopTest.moc"
