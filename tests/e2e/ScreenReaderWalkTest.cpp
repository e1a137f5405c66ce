#include "tests/e2e/AccessibilityAudit.h"
#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Typing/Lesson.h"
#include "KivoraCore/Typing/TypingKeys.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <unistd.h>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;

namespace {

const QString walkChild = QStringLiteral("小明");
const QString walkParentPIN = QStringLiteral("2468");
const QString lockedSettings = QStringLiteral("家长管理设置（已锁定）");
const QString centreMenu = QStringLiteral("家长管理菜单");
const QString lockedRow = QStringLiteral("未解锁");
const QString emergencySection = QStringLiteral("应急控制");

} // namespace

/// A screen reader's walk over every screen a family reaches on its first day, on the real
/// program with a real session bus and keyring: the warm-up, the parents' set-up, the
/// chooser, every open page of the learning window and a practice round to its result, the
/// PIN pad, the settings window and every section of the parent centre. Each screen's
/// accessibility tree is judged by `AccessibilityAudit`; the figures per screen go to the
/// log, and any control a blind parent or child could not use fails the test.
class ScreenReaderWalkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run");
    }

    void everyScreenOfTheFirstDayIsReadable()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        QTemporaryDir clockFolder;
        QVERIFY(clockFolder.isValid());
        m_clockOffset = clockFolder.filePath(QStringLiteral("clock-offset"));

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_CLOCK_OFFSET_FILE"), m_clockOffset);
        // The map page's web engine, under Xvfb and as root in CI.
        kivora.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        if (::geteuid() == 0)
            kivora.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);
        m_window = *window;

        for (const auto &walk : {&ScreenReaderWalkTest::warmUp, &ScreenReaderWalkTest::parentSetUp,
                                 &ScreenReaderWalkTest::learningWindow, &ScreenReaderWalkTest::practiceRound,
                                 &ScreenReaderWalkTest::pinPad, &ScreenReaderWalkTest::settingsAndCentre}) {
            (this->*walk)(reader);
            if (QTest::currentTestFailed())
                break;
        }
        const QStringList faults = m_audit.faults() + m_revealed;
        for (const QString &line : m_audit.table() + faults)
            qInfo().noquote() << line;
        if (QTest::currentTestFailed())
            return;
        m_driver.quitWithParentPIN(kivora, m_window, walkParentPIN);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(u'\n')));
    }

private:
    void warmUp(ScreenReader &reader)
    {
        m_driver.waitFor(reader, QStringLiteral("第一次练打字"));
        judge(reader, QStringLiteral("暖身：开始"));
        m_driver.clickButton(reader, QStringLiteral("开始试练"));
        m_driver.waitFor(reader, QStringLiteral("用左手食指按 F"));
        judge(reader, QStringLiteral("暖身：试练"));
        m_driver.typeKeys({QStringLiteral("f"), QStringLiteral("j"), QStringLiteral("f"), QStringLiteral("j")});
        m_driver.waitFor(reader, QStringLiteral("四下都按对了！"));
        judge(reader, QStringLiteral("暖身：试练完成"));
    }

    void parentSetUp(ScreenReader &reader)
    {
        m_driver.clickButton(reader, QStringLiteral("请家长开启正式练习"));
        waitForButton(reader, QStringLiteral("设置 PIN"));
        judge(reader, QStringLiteral("家长设置：PIN"));
        m_driver.typeInto(reader, QStringLiteral("新 PIN（4–6 位数字）"), walkParentPIN);
        m_driver.typeInto(reader, QStringLiteral("再次输入新 PIN"), walkParentPIN);
        // The reader is told how many digits a PIN field holds, never which.
        for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
            if (control.text.contains(walkParentPIN))
                m_revealed.append(control.role + QStringLiteral(" '") + control.name + QStringLiteral("' reads out the PIN"));
        }
        m_driver.clickButton(reader, QStringLiteral("设置 PIN"));
        QTRY_VERIFY_WITH_TIMEOUT(Driver::journal().contains("设置家长 PIN"), 15000);
        // The sections follow the first PIN: the child's profile page.
        m_driver.typeInto(reader, QStringLiteral("孩子昵称"), walkChild);
        judge(reader, QStringLiteral("家长设置：档案"));
        m_driver.clickButton(reader, QStringLiteral("创建本机档案"));
        m_driver.choose(reader, QStringLiteral("年级"), QStringLiteral("3 年级"));
        QTRY_COMPARE_WITH_TIMEOUT(Driver::journalCount(Driver::journal(), QStringLiteral("修改学习年级"),
                                                       walkChild + QStringLiteral(" · 3 年级")),
                                  1, 15000);
        judge(reader, QStringLiteral("家长设置：档案已建"));
        m_driver.clickButton(reader, QStringLiteral("返回学习"));
        m_driver.waitFor(reader, QStringLiteral("今天谁来学习？"));
        judge(reader, QStringLiteral("选择档案"));
    }

    /// Every page the side column opens, in its order.
    void learningWindow(ScreenReader &reader)
    {
        m_driver.clickButton(reader, walkChild);
        QTRY_VERIFY_WITH_TIMEOUT(Driver::journal().contains("点选免 PIN 档案"), 15000);
        m_driver.waitFor(reader, QStringLiteral("学习大厅"));
        QTest::qWait(1000);
        QStringList pages;
        for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
            if (control.role == ScreenReader::button && control.has(ScreenReader::Selectable)
                && control.description != lockedRow)
                pages.append(control.name);
        }
        QVERIFY2(pages.size() >= 3, qPrintable(pages.join(u' ')));
        for (const QString &page : std::as_const(pages)) {
            m_driver.clickButton(reader, page);
            QTest::qWait(1500);
            judge(reader, QStringLiteral("学习窗口：") + page);
        }
    }

    /// The typing course's tutorial and warm-up, then a round whose active time the test
    /// moves ahead on the program's clock, to its result.
    void practiceRound(ScreenReader &reader)
    {
        m_driver.startTypingCourse(reader);
        judge(reader, QStringLiteral("练习：摆手教学"));
        m_driver.typeKeys(Trainer::tutorialKeys() + TypingKeys::split(Lesson::all().constFirst().introduction));
        waitForButton(reader, QStringLiteral("开始 3 分钟练习"));
        judge(reader, QStringLiteral("练习：准备"));
        m_driver.clickButton(reader, QStringLiteral("开始 3 分钟练习"));
        QTest::qWait(1000);
        judge(reader, QStringLiteral("练习：进行中"));

        const auto finished = [](const QList<ScreenReader::Control> &controls) {
            return Driver::shows(controls, QStringLiteral("这一轮达标了！"))
                || Driver::shows(controls, QStringLiteral("练习完成"));
        };
        QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        // Each key starts a stretch of which 30 s count (longer pauses the round): the clock
        // moves 20 s between keys.
        for (int key = 0; key < 20 && !finished(controls); ++key) {
            const QString upcoming = Driver::upcomingKeys(controls);
            if (!upcoming.isEmpty())
                m_driver.input().tap(XKeyInjector::keycodeOf(upcoming.at(0)).value());
            QTest::qWait(400);
            moveClock(20);
            QTest::qWait(600);
            controls = reader.controls(Driver::application);
        }
        QVERIFY2(finished(controls), "the round did not end");
        QTest::qWait(1000);
        judge(reader, QStringLiteral("练习：结果"));
    }

    void pinPad(ScreenReader &reader)
    {
        m_driver.input().focus(m_window);
        m_driver.input().chord(XKeyInjector::ControlL, XKeyInjector::Q);
        waitForButton(reader, QStringLiteral("确认"));
        judge(reader, QStringLiteral("PIN 键盘"));
        m_driver.clickButton(reader, QStringLiteral("取消"));
        QTRY_VERIFY_WITH_TIMEOUT(!reader.find(Driver::application, ScreenReader::button, QStringLiteral("确认")), 15000);
    }

    void settingsAndCentre(ScreenReader &reader)
    {
        m_driver.clickNamed(reader, QStringLiteral("Kivora"), QStringLiteral("menu bar"));
        m_driver.clickNamed(reader, QStringLiteral("设置…"), QString());
        m_driver.waitFor(reader, lockedSettings);
        judge(reader, QStringLiteral("设置：已锁定"));
        m_driver.clickButton(reader, QStringLiteral("解锁家长设置"));
        waitForButton(reader, QStringLiteral("确认"));
        QTest::qWait(300);
        judge(reader, QStringLiteral("设置：PIN 键盘"));
        m_driver.input().typeDigits(walkParentPIN);
        m_driver.input().tap(XKeyInjector::Return);
        m_driver.waitFor(reader, centreMenu);
        QTest::qWait(1000);
        judge(reader, QStringLiteral("家长中心"));

        const QStringList shown = sections(reader);
        QVERIFY2(shown.size() >= 3, qPrintable(shown.join(u' ')));
        for (const QString &section : shown) {
            m_driver.clickNamed(reader, section, QString());
            QTest::qWait(1500);
            judge(reader, QStringLiteral("家长中心：") + section);
            if (section == emergencySection)
                childOnTheEmergencyPanel(reader);
        }
    }

    /// The emergency panel with the child chosen (its stepper, reason and switches show),
    /// and the child's ledger it opens.
    void childOnTheEmergencyPanel(ScreenReader &reader)
    {
        std::optional<QRect> picker;
        for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
            if (control.role == QStringLiteral("combo box") && !picker)
                picker = control.place;
        }
        QVERIFY2(picker, "no child picker on the emergency panel");
        m_driver.input().click(picker->center(), 1);
        QTest::qWait(800);
        std::optional<QRect> child;
        QTRY_VERIFY_WITH_TIMEOUT((child = childInOpenMenu(reader)).has_value(), 10000);
        m_driver.input().click(child->center(), 1);
        m_driver.waitFor(reader, QStringLiteral("记入账本"));
        judge(reader, QStringLiteral("家长中心：应急面板（") + walkChild + u'）');
        m_driver.clickNamed(reader, QStringLiteral("查看心愿券流水"), QString());
        QTest::qWait(1500);
        judge(reader, QStringLiteral("家长中心：") + walkChild + QStringLiteral("的心愿券流水"));
    }

    /// The child's row in a picker's open menu.
    std::optional<QRect> childInOpenMenu(ScreenReader &reader)
    {
        for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
            if (control.name == walkChild && control.role != QStringLiteral("combo box") && control.role != QStringLiteral("label"))
                return control.place;
        }
        return std::nullopt;
    }

    /// The rows of the parent centre's menu.
    QStringList sections(ScreenReader &reader)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        int menu = -1;
        QStringList names;
        for (int index = 0; index < controls.size(); ++index) {
            if (controls.at(index).name == centreMenu && menu < 0)
                menu = index;
            int holder = controls.at(index).container;
            while (holder > menu)
                holder = controls.at(holder).container;
            if (menu >= 0 && holder == menu && index != menu && AccessibilityAudit::isInteractive(controls.at(index)))
                names.append(controls.at(index).name);
        }
        return names;
    }

    void judge(ScreenReader &reader, const QString &screen)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        m_audit.judge(screen, controls);
        if (qEnvironmentVariableIsSet("KIVORA_WALK_DUMP")) {
            qInfo().noquote() << "==" << screen;
            for (const ScreenReader::Control &control : controls) {
                int depth = 0;
                for (int holder = control.container; holder >= 0; holder = controls.at(holder).container)
                    ++depth;
                qInfo().noquote() << QString(depth, u' ') << control.role << "|" << control.name << "|"
                                  << control.description << "|" << Qt::hex << control.states;
            }
        }
    }

    void waitForButton(ScreenReader &reader, const QString &name)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(reader.find(Driver::application, ScreenReader::button, name).has_value(),
                                  qPrintable(name), 30000);
    }

    /// Moves the program's awake clock `seconds` further ahead.
    void moveClock(int seconds)
    {
        m_clockSeconds += seconds;
        QFile file(m_clockOffset);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::number(m_clockSeconds));
    }

    Driver m_driver;
    AccessibilityAudit m_audit;
    /// Fields that give the reader what was typed into a PIN field.
    QStringList m_revealed;
    uint32_t m_window = 0;
    QString m_clockOffset;
    int m_clockSeconds = 0;
};

KIVORA_REGISTER_TEST(ScreenReaderWalkTest)
#include "ScreenReaderWalkTest.moc"
