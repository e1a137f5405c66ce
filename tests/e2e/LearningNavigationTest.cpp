/*
 * Drives the running program through synthetic mouse and key input and judges navigation by the
 * activity journal on disk. One test slot starts the program on a private desktop session, waits
 * for the first page to be logged, then runs three steps in order against the same window. The
 * steps share the navigation history and the journal, so the first leaves behind the entries that
 * the second expects to see pushed out. Page changes are checked by polling the last journal entry
 * or counting entries; the theme step reads pixels from window captures instead.
 */
#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Activity/ActivityLine.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString navigationApplication = LearningDesktop::application;
const QString navigationChild = QStringLiteral("小航");

/// The details of the journal's "使用模块" lines, oldest first: one per page the child saw.
QStringList pagesSeen()
{
    // The file is reopened and read whole on every call, so polling sees lines written since. A
    // journal that cannot be opened yet gives an empty list, which a waiting caller treats as "not
    // there yet".
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    QStringList details;
    if (!file.open(QIODevice::ReadOnly))
        return details;
    for (const QByteArray &text : file.readAll().split('\n')) {
        // Splitting on the newline leaves an empty piece after the last line, which is no entry.
        if (text.trimmed().isEmpty())
            continue;
        const ActivityLine line = ActivityLine::fromJson(QJsonDocument::fromJson(text).object());
        if (line.action == QStringLiteral("使用模块"))
            details.append(line.detail);
    }
    return details;
}

QString lastPageSeen()
{
    const QStringList pages = pagesSeen();
    // constLast() must not be called on an empty list; the null string returned instead equals
    // none of the page details, so a poll simply goes on.
    return pages.isEmpty() ? QString() : pages.constLast();
}

// These texts are compared for equality with the journal's detail field, so they must match it in
// full. This one has no "正在" in front, unlike the other pages.
const QString todaySeen = QStringLiteral("学习大厅");
const QString navigationParentPIN = QStringLiteral("2468");
const QString typingSeen = QStringLiteral("正在查看键盘指法");
const QString assistantSeen = QStringLiteral("正在使用 AI 对话");
const QString rewardsSeen = QStringLiteral("正在查看奖励");

} // namespace

/// A signed-in child finds the way around the learning window of the real program: the
/// side column, the back and forward buttons and their keys, a history that keeps the last
/// 50 steps, and the theme picker, which recolours the window.
class LearningNavigationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void childMovesThroughTheLearningWindow()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        LearningDesktop::setUpComputer(navigationParentPIN, navigationChild);
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);

        KivoraProcess kivora(QStringList{});
        QVERIFY(kivora.startOnDesktop(desktop));
        window.findWindow(kivora);
        // A failed check inside a helper returns only from that helper, so the slot has to ask for
        // the result itself before it goes on.
        if (QTest::currentTestFailed())
            return;
        m_window = window.window();
        QTRY_COMPARE_WITH_TIMEOUT(lastPageSeen(), todaySeen, 15000);

        // The order matters: the first step leaves today, typing and assistant in the history,
        // which the second overfills. The resize comes last.
        for (const auto &step : {&LearningNavigationTest::sidebarAndHistoryButtons,
                                 &LearningNavigationTest::historyKeepsFiftySteps,
                                 &LearningNavigationTest::themesRecolourTheWindow}) {
            (this->*step)(window, reader);
            if (QTest::currentTestFailed())
                return;
        }
        window.quitWithPIN(kivora, navigationParentPIN);
    }

private:
    void sidebarAndHistoryButtons(LearningDesktop &window, ScreenReader &)
    {
        window.clickButton(QStringLiteral("键盘指法"));
        QTRY_COMPARE_WITH_TIMEOUT(lastPageSeen(), typingSeen, 10000);
        window.waitFor(QStringLiteral("课程阶梯"));
        // The AI chat the parents have not switched on says who can open it, never an empty page.
        window.clickButton(QStringLiteral("AI 对话"));
        QTRY_COMPARE_WITH_TIMEOUT(lastPageSeen(), assistantSeen, 10000);
        window.waitFor(QStringLiteral("请家长帮忙开启 AI 对话"));

        window.clickButton(QStringLiteral("后退"));
        QTRY_COMPARE_WITH_TIMEOUT(lastPageSeen(), typingSeen, 10000);
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::BracketLeft);
        QTRY_COMPARE_WITH_TIMEOUT(lastPageSeen(), todaySeen, 10000);
        window.clickButton(QStringLiteral("前进"));
        QTRY_COMPARE_WITH_TIMEOUT(lastPageSeen(), typingSeen, 10000);
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::BracketRight);
        QTRY_COMPARE_WITH_TIMEOUT(lastPageSeen(), assistantSeen, 10000);
        // The count is compared, not the last page: a repeated visit to the assistant page would
        // leave lastPageSeen() unchanged but add a line.
        const qsizetype seen = pagesSeen().size();
        // Nothing lies ahead any more.
        m_input.chord(XKeyInjector::ControlL, XKeyInjector::BracketRight);
        // A page that must not appear cannot be polled for, so the test gives it half a second to
        // show up.
        QTest::qWait(500);
        QCOMPARE(pagesSeen().size(), seen);
    }

    // 52 steps between two pages, then back as far as the history goes: 50 steps.
    void historyKeepsFiftySteps(LearningDesktop &, ScreenReader &reader)
    {
        // Both buttons are located once and then clicked by screen position, so the window must
        // not move or change size during the loop.
        const std::optional<QRect> typing = reader.find(navigationApplication, ScreenReader::button,
                                                        QStringLiteral("键盘指法"));
        const std::optional<QRect> rewards = reader.find(navigationApplication, ScreenReader::button,
                                                         QStringLiteral("我的奖励"));
        QVERIFY(typing && rewards);
        for (int visit = 0; visit < 52; ++visit) {
            // Taken before the click, so that waiting for one more line proves this visit was
            // logged before the next click. Even visits open rewards and odd ones typing; visit
            // 51, the last, therefore ends on typing.
            const qsizetype before = pagesSeen().size();
            m_input.click((visit % 2 == 0 ? rewards : typing)->center(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(pagesSeen().size(), before + 1, 10000);
        }
        QCOMPARE(lastPageSeen(), typingSeen);

        const qsizetype before = pagesSeen().size();
        // Five presses more than the history should allow. A fixed pause separates them because
        // the surplus presses log nothing that could be waited for.
        for (int press = 0; press < 55; ++press) {
            m_input.chord(XKeyInjector::ControlL, XKeyInjector::BracketLeft);
            QTest::qWait(120);
        }
        QTRY_COMPARE_WITH_TIMEOUT(pagesSeen().size(), before + 50, 10000);
        // The poll above passes the moment 50 lines are reached; the extra wait lets a 51st step
        // show itself.
        QTest::qWait(500);
        QCOMPARE(pagesSeen().size(), before + 50);
        // The oldest steps, the today page and the first visit, were dropped.
        const QStringList backs = pagesSeen().mid(before);
        QVERIFY(!backs.contains(todaySeen));
        QCOMPARE(backs.constLast(), typingSeen);
    }

    // Each theme recolours the side column; the typing course and its lesson ladder are
    // photographed at the smallest window size in each.
    void themesRecolourTheWindow(LearningDesktop &window, ScreenReader &reader)
    {
        m_display.resize(*m_window, QSize(920, 640));
        QTRY_COMPARE_WITH_TIMEOUT(m_display.size(*m_window), QSize(920, 640), 5000);
        window.clickButton(QStringLiteral("键盘指法"));
        window.waitFor(QStringLiteral("课程阶梯"));
        QDir().mkpath(QStringLiteral(KIVORA_SCREENSHOT_DIR));
        std::optional<QRect> page;
        // The button serves only as a point over the page for the mouse wheel. It is looked up
        // after the resize, so its position fits the smaller window.
        QTRY_VERIFY_WITH_TIMEOUT((page = reader.find(navigationApplication, ScreenReader::button,
                                                     QStringLiteral("重看摆手教学"))).has_value(), 10000);
        // A set keeps equal colours once, so two themes with the same side column would leave
        // fewer than three entries.
        QSet<QRgb> sidebarColours;
        for (const QString &theme : {QStringLiteral("暖阳绘本"), QStringLiteral("护眼绿野"), QStringLiteral("星光夜读")}) {
            window.clickButton(theme);
            QTest::qWait(800);
            const QImage overview = m_display.grab(*m_window);
            QVERIFY(!overview.isNull());
            overview.save(screenshotPath(QStringLiteral("typing-overview"), theme));
            // Samples one point near the left edge at half height: x 4, y 320 for a capture 640
            // pixels high.
            sidebarColours.insert(overview.pixel(4, overview.height() / 2));
            scroll(page->center(), 5);
            m_display.grab(*m_window).save(screenshotPath(QStringLiteral("lesson-list"), theme));
            // Turns the wheel back by as many notches, so that the next theme's overview is taken
            // from the top again.
            scroll(page->center(), 4);
        }
        QCOMPARE(sidebarColours.size(), 3);
        QFile preferences(AppPaths::configRoot() + QStringLiteral("/preferences.json"));
        QVERIFY(preferences.open(QIODevice::ReadOnly));
        // The loop ends on "星光夜读", so this checks that the last choice reached the settings on
        // disk while the program is still running.
        QVERIFY(preferences.readAll().contains("cozyNight"));
    }

    /// Turns the mouse wheel over `screenPoint`: down for `button` 5, up for 4.
    void scroll(QPoint screenPoint, uint8_t button)
    {
        // X11 reports wheel notches as presses of buttons 4 and 5, so an ordinary click does the
        // scrolling. Fifteen notches at 40 ms take about 600 ms, and the wait afterwards lets the
        // page settle before a capture.
        for (int notch = 0; notch < 15; ++notch) {
            m_input.click(screenPoint, button);
            QTest::qWait(40);
        }
        QTest::qWait(600);
    }

    static QString screenshotPath(const QString &page, const QString &theme)
    {
        // The directory macro must expand to a string literal, since it is joined to the pattern
        // at compile time. Page "lesson-list" and theme "暖阳绘本" give "lesson-list-暖阳绘本.png".
        return QStringLiteral(KIVORA_SCREENSHOT_DIR "/%1-%2.png").arg(page, theme);
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
    // Empty until the test slot has found the program's window; the theme step dereferences it
    // without checking, so it must run after that.
    std::optional<uint32_t> m_window;
};

KIVORA_REGISTER_TEST(LearningNavigationTest)
#include "LearningNavigationTest.moc"
