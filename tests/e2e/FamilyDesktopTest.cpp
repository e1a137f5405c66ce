#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QCoroTask>
#include <QFile>
#include <QTest>

#include <functional>
#include <memory>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;

namespace {

const QString childName = QStringLiteral("小明");
const QString parentPIN = QStringLiteral("2468");
const QString childPIN = QStringLiteral("1357");

} // namespace

/// A family's first day on a real desktop: the program starts on a fresh data folder with
/// the warm-up, the child tries the F/J trial, the parent sets the parent PIN on the centre's
/// first-run page and creates the child's profile in the sections that follow, the child
/// picks it in the chooser, learns the finger positions, warms up and types a whole timed
/// round, whose result page shows the grade and the new balance in the side column; and a
/// child PIN set later is asked at the next sign-in and locks out after three wrong tries.
/// All with real mouse clicks and key presses on the program as it normally runs.
class FamilyDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run");
    }

    void firstStartLeadsFromTheWarmUpToARoundThatIsStoredOnce()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        // The round's clock is moved on while the child types (see typeTheFirstRound).
        const QString clockOffset = kivora.temporaryFolder() + QStringLiteral("/clock-offset");
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_CLOCK_OFFSET_FILE"), clockOffset);
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);

        for (const auto &step : std::initializer_list<std::function<void()>>{
                 [&] { m_driver.waitFor(reader, QStringLiteral("第一次练打字")); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("开始试练")); },
                 [&] { m_driver.waitFor(reader, QStringLiteral("用左手食指按 F")); },
                 [&] { typeKeys({QStringLiteral("f"), QStringLiteral("j"), QStringLiteral("f"), QStringLiteral("j")}); },
                 [&] { m_driver.waitFor(reader, QStringLiteral("四下都按对了！")); },
                 // Nothing is set up: the parents are asked, and the set-up needs no PIN yet.
                 [&] { m_driver.clickButton(reader, QStringLiteral("请家长开启正式练习")); },
                 // The PIN fields, found by the names a screen reader reads out.
                 [&] { m_driver.typeInto(reader, QStringLiteral("新 PIN（4–6 位数字）"), parentPIN); },
                 [&] { m_driver.typeInto(reader, QStringLiteral("再次输入新 PIN"), parentPIN); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("设置 PIN")); },
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(Driver::journal().contains("设置家长 PIN"), 15000); },
                 // The sections follow the first PIN at once: the child's profile page.
                 [&] { m_driver.typeInto(reader, QStringLiteral("孩子昵称"), childName); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("创建本机档案")); },
                 [&] { m_driver.choose(reader, QStringLiteral("年级"), QStringLiteral("3 年级")); },
                 [&] { QTRY_COMPARE_WITH_TIMEOUT(Driver::journalCount(Driver::journal(), QStringLiteral("修改学习年级"),
                                                                      childName + QStringLiteral(" · 3 年级")), 1, 15000); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("返回学习")); },
                 [&] { m_driver.waitFor(reader, QStringLiteral("今天谁来学习？")); },
                 [&] { m_driver.clickButton(reader, childName); },
                 [&] { QTRY_VERIFY_WITH_TIMEOUT(Driver::journal().contains("点选免 PIN 档案"), 15000); },
                 [&] { m_driver.typeTheFirstRound(reader, clockOffset); },
                 [&] { readTheSideColumn(reader); },
                 [&] { m_driver.quitWithParentPIN(reader, kivora, *window, parentPIN); },
             }) {
            step();
            if (QTest::currentTestFailed())
                return;
        }

        const ChildProfile child = storedProfile();
        QCOMPARE(child.name, childName);
        QCOMPARE(child.grade(), 3);
        QVERIFY(LocalPIN::load().verifier);
        Database database(AppPaths::dataRoot() + u'/' + child.databaseFileName());
        QCOMPARE(database.fetchScalar<qint64>(QStringLiteral("SELECT count(*) FROM rounds")), 1);
        QCOMPARE(database.fetchScalar<qint64>(QStringLiteral("SELECT count(*) FROM rewardEvent")), 1);
        const qint64 tickets = database.fetchScalar<qint64>(QStringLiteral(
            "SELECT json_extract(CAST(data AS TEXT),'$.stars') FROM rewardEvent WHERE id LIKE 'typing_round:%'"));
        QVERIFY2(tickets > 0, qPrintable(QString::number(tickets)));
        // The side column showed the round's tickets on the result page already.
        QCOMPARE(m_rewardsBadge, QString::number(tickets) + QStringLiteral(" 张"));
        QVERIFY(database.fetchScalar<bool>(QStringLiteral(
            "SELECT upper(substr(e.id, 14)) = upper(r.id) FROM rewardEvent e, rounds r")));
    }

    void theSinglePINLessChildSignsInByItself()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        Driver::setUpComputer(parentPIN, childName, std::nullopt);

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);

        m_driver.waitFor(reader, QStringLiteral("键盘指法"));
        QCOMPARE(Driver::journalCount(Driver::journal(), QStringLiteral("孩子登录"), QStringLiteral("单档案自动登录")), 1);
        QVERIFY(!Driver::shows(reader.controls(Driver::application), QStringLiteral("今天谁来学习？")));
        m_driver.quitWithParentPIN(reader, kivora, *window, parentPIN);
    }

    void theChildPINIsAskedAndThreeWrongOnesLockOut()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        Driver::setUpComputer(parentPIN, childName, childPIN);

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);

        m_driver.lockOutChildPIN(reader, childName, childPIN);
        if (QTest::currentTestFailed())
            return;
        m_driver.clickButton(reader, QStringLiteral("取消"));
        QTRY_COMPARE_WITH_TIMEOUT(Driver::journalCount(Driver::journal(), QStringLiteral("孩子登录取消")), 1, 15000);
        m_driver.quitWithParentPIN(reader, kivora, *window, parentPIN);
    }

private:
    /// The child's profile as "profiles.json" holds it.
    static ChildProfile storedProfile()
    {
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
        return profiles.profiles().isEmpty() ? ChildProfile() : profiles.profiles().constFirst();
    }

    void typeKeys(const QStringList &keys) { m_driver.typeKeys(keys); }

    /// On the result page: the header shows the profile's grade, and the "我的奖励" row's
    /// badge (kept in `m_rewardsBadge`) the balance with the round's tickets.
    void readTheSideColumn(ScreenReader &reader)
    {
        m_driver.waitFor(reader, QStringLiteral("3 年级"));
        QVERIFY(!Driver::shows(reader.controls(Driver::application), QStringLiteral("1 年级")));
        QTRY_VERIFY_WITH_TIMEOUT(
            (m_rewardsBadge = reader.description(Driver::application, ScreenReader::button, QStringLiteral("我的奖励"))
                                  .value_or(QString()))
                != QStringLiteral("0 张"),
            10000);
    }

    Driver m_driver;
    QString m_rewardsBadge;
};

KIVORA_REGISTER_TEST(FamilyDesktopTest)
#include "FamilyDesktopTest.moc"
