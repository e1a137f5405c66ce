#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/e2e/MigrationDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace kivora::test;

namespace {

const QString cleanLogParentPIN = QStringLiteral("2580");

/// The lines of `log` that tell of a fault of the program rather than of its work: QML's
/// warnings (binding loops among them, and the engine's errors that name no file, such as a
/// component asked for at an empty address), a file name left empty, a connection to no
/// object, and the accessibility bridge asked about what an item does not have.
QStringList faultLines(const QByteArray &log)
{
    static const QRegularExpression fault(
        QStringLiteral(R"(<Unknown File>:|QFSFileEngine|QObject::connect|AT-SPI|AtSpi|atspi)"));
    QStringList lines = KivoraProcess::qmlWarnings(log);
    for (const QString &line : QString::fromUtf8(log).split(u'\n')) {
        if (fault.match(line).hasMatch() && !lines.contains(line))
            lines.append(line);
    }
    return lines;
}

} // namespace

/// The program's log on a real desktop stays free of the warnings that mean a fault: through
/// a start, the parents' settings window and centre, the restart into a move and the old
/// computer's migration window with its cancel dialog.
class CleanLogDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void aStartTheSettingsAndAMoveLeaveACleanLog()
    {
        DesktopSession desktop(DesktopSession::Bus::own);
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        QByteArray errors;
        const QStringList prepare{QStringLiteral("prepare"), cleanLogParentPIN, QStringLiteral("小禾"), QStringLiteral("1")};
        QVERIFY2(MigrationDesktop::runHelper(desktop, prepare, errors), errors.constData());

        MigrationDesktop computer(desktop, QPoint(0, 0), m_display, m_input);
        QVERIFY(computer.reader().isConnected());
        computer.beginMove(true, cleanLogParentPIN);
        if (QTest::currentTestFailed())
            return;
        computer.unlock(cleanLogParentPIN);
        computer.waitFor(QStringLiteral("开启迁移服务"));
        // A job just begun waits for its connection; nothing of it is kept yet.
        QVERIFY2(computer.shows(QStringLiteral("等待连接")), computer.screenText().constData());
        QVERIFY(!computer.shows(QStringLiteral("迁移任务已保留。")));
        computer.click(QStringLiteral("取消迁移…"), ScreenReader::button);
        computer.waitFor(QStringLiteral("取消这次迁移？"));
        computer.click(QStringLiteral("继续保留任务"), ScreenReader::button);
        computer.waitUntilGone(QStringLiteral("取消这次迁移？"));
        if (QTest::currentTestFailed())
            return;
        // The programs of the desktop write their output there, the restarted one too.
        QFile log(desktop.home() + QStringLiteral("/kivora-errors.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList faults = faultLines(log.readAll());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void aChildsPagesLeaveACleanLog()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        LearningDesktop::setUpComputer(cleanLogParentPIN, QStringLiteral("小航"));
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);
        KivoraProcess kivora(QStringList{});
        QVERIFY(kivora.startOnDesktop(desktop));
        window.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        for (const QString &page : {QStringLiteral("键盘指法"), QStringLiteral("AI 对话"), QStringLiteral("我的奖励"),
                                    QStringLiteral("小游戏"), QStringLiteral("学习大厅")}) {
            window.clickButton(page);
            if (QTest::currentTestFailed())
                return;
        }
        window.waitFor(QStringLiteral("开始练打字"));
        window.quitWithPIN(kivora, cleanLogParentPIN);
        const QStringList faults = faultLines(kivora.errorOutput());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

private:
    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(CleanLogDesktopTest)
#include "CleanLogDesktopTest.moc"
