#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/PairedFamily.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <functional>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;

namespace {

const QString phoneChild = QStringLiteral("小禾");
const QString phoneParentPIN = QStringLiteral("3579");
const QString approvalDetail = QStringLiteral("进入家长管理中心 · 手机同意");

} // namespace

/// Entering the parent centre by a parent's approval on the phone, in the real program on a
/// desktop with a session bus and a keyring. The computer was paired with the family before
/// (the parents' household and the computer's two shared zones, made by the family's own
/// operations in processes of their own); the parent switches the centre's entry to phone
/// approval on the security page. Then "家长管理" shows the waiting card each time: the
/// parents' device, another process on the same cloud, approves the first request and the
/// centre opens; it refuses the second, whose card says so; it leaves the third unanswered,
/// which expires on the program's clock and is withdrawn in the cloud.
class PhoneApprovalDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run"); }

    void theParentsPhoneApprovesRefusesAndLetsARequestExpire()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        Driver::setUpComputer(phoneParentPIN, phoneChild, std::nullopt);
        m_family.pair(desktop);
        if (QTest::currentTestFailed())
            return;

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        m_clockOffset = kivora.temporaryFolder() + QStringLiteral("/clock-offset");
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_CLOCK_OFFSET_FILE"), m_clockOffset);
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);

        for (const auto &step : std::initializer_list<std::function<void()>>{
                 [&] { m_driver.waitFor(reader, QStringLiteral("键盘指法")); },
                 [&] { choosePhoneApproval(reader); },
                 [&] { approveTheFirstRequest(reader); },
                 [&] { refuseTheSecondRequest(reader); },
                 [&] { letTheThirdRequestExpire(reader); },
                 [&] { m_driver.quitWithParentPIN(reader, kivora, *window, phoneParentPIN); },
             }) {
            step();
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(Driver::journalCount(Driver::journal(), QStringLiteral("家长验证通过"), approvalDetail), 1);
    }

private:
    /// The parent PIN opens the centre; the security page switches the entry to phone
    /// approval, which checks the pairing first.
    void choosePhoneApproval(ScreenReader &reader)
    {
        for (const auto &step : std::initializer_list<std::function<void()>>{
                 [&] { m_driver.clickButton(reader, QStringLiteral("家长管理")); },
                 [&] { m_driver.waitFor(reader, QStringLiteral("请输入管理员 PIN")); },
                 [&] {
                     m_driver.input().typeDigits(phoneParentPIN);
                     m_driver.input().tap(XKeyInjector::Return);
                 },
                 // The centre's sections are the rows of its menu.
                 [&] { m_driver.clickNamed(reader, QStringLiteral("安全与系统"), QStringLiteral("list item")); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("家长手机同意")); },
                 [&] {
                     QTRY_COMPARE_WITH_TIMEOUT(Driver::journalCount(Driver::journal(), QStringLiteral("修改管理中心验证方式"),
                                                                    QStringLiteral("家长手机同意")),
                                               1, 30000);
                 },
                 [&] { m_driver.clickButton(reader, QStringLiteral("返回学习")); },
             }) {
            step();
            if (QTest::currentTestFailed())
                return;
        }
    }

    /// "家长管理" raises the waiting card and files a request the parents can see.
    void askThePhone(ScreenReader &reader)
    {
        m_driver.clickButton(reader, QStringLiteral("家长管理"));
        if (!QTest::currentTestFailed())
            m_driver.waitFor(reader, QStringLiteral("等待家长手机同意"));
    }

    /// The program waits between two looks at the answer on its continuous clock: moving that
    /// clock on lets the wait end at once.
    void moveTheClock(int seconds)
    {
        QFile file(m_clockOffset);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::number(m_offset += seconds));
    }

    void approveTheFirstRequest(ScreenReader &reader)
    {
        askThePhone(reader);
        if (QTest::currentTestFailed())
            return;
        const QString answered = m_family.parents().ask("answer " + m_family.device() + " approve", 60000);
        QVERIFY2(answered.startsWith(QStringLiteral("answered ")), qPrintable(answered));
        QElapsedTimer sinceApproval;
        sinceApproval.start();
        moveTheClock(3);
        // The approval is journaled as the centre opens.
        QDeadlineTimer deadline(10000);
        while (Driver::journalCount(Driver::journal(), QStringLiteral("家长验证通过"), approvalDetail) == 0
               && !deadline.hasExpired())
            QTest::qWait(20);
        const qint64 took = sinceApproval.elapsed();
        qInfo().noquote() << QStringLiteral("the centre opened %1 ms after the approval").arg(took);
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("the centre opened %1 ms after the approval").arg(took)));
        m_driver.waitFor(reader, QStringLiteral("家长管理菜单"));
        if (!QTest::currentTestFailed())
            m_driver.clickButton(reader, QStringLiteral("返回学习"));
    }

    void refuseTheSecondRequest(ScreenReader &reader)
    {
        askThePhone(reader);
        if (QTest::currentTestFailed())
            return;
        const QString answered = m_family.parents().ask("answer " + m_family.device() + " refuse", 60000);
        QVERIFY2(answered.startsWith(QStringLiteral("answered ")), qPrintable(answered));
        moveTheClock(3);
        m_driver.waitFor(reader, QStringLiteral("家长已拒绝本次申请。"));
        if (!QTest::currentTestFailed())
            m_driver.clickButton(reader, QStringLiteral("关闭"));
    }

    void letTheThirdRequestExpire(ScreenReader &reader)
    {
        askThePhone(reader);
        if (QTest::currentTestFailed())
            return;
        const QString seen = m_family.parents().ask("answer " + m_family.device() + " leave", 60000);
        QVERIFY2(seen.startsWith(QStringLiteral("seen ")), qPrintable(seen));
        moveTheClock(121);
        m_driver.waitFor(reader, QStringLiteral("本次申请已过期，请重新申请。"));
        if (QTest::currentTestFailed())
            return;
        // Withdrawn in the cloud (its expiry date has not come on the wall clock): nothing
        // is left for a parent to answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_family.parents().ask("pending " + m_family.device()), QStringLiteral("pending none"), 15000);
        m_driver.clickButton(reader, QStringLiteral("关闭"));
        m_driver.waitFor(reader, QStringLiteral("键盘指法"));
    }

    FamilyDesktopDriver m_driver;
    PairedFamily m_family;
    QString m_clockOffset;
    int m_offset = 0;
};

KIVORA_REGISTER_TEST(PhoneApprovalDesktopTest)
#include "PhoneApprovalDesktopTest.moc"
