#include "tests/e2e/AccessibilityAudit.h"
#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/KeyboardWalk.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/ScreenReaderEvents.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Typing/Lesson.h"
#include "KivoraCore/Typing/TypingKeys.h"
#include "KivoraCore/Wallet/GiftItem.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
const QString assistantSection = QStringLiteral("AI 设置");
const QString walkGift = QStringLiteral("恐龙拼图");
const QString walkReward = QStringLiteral("周末整理了书桌");
/// The single-player games a child opens side by side on the second day, in tabs.
const QStringList walkGames{QStringLiteral("sokoban"), QStringLiteral("sudoku"),  QStringLiteral("huarong"),
                            QStringLiteral("letterRain"), QStringLiteral("seating"), QStringLiteral("mirrors"),
                            QStringLiteral("codeBreaker"), QStringLiteral("nonogram")};

QString walkGameTitle(const QString &id)
{
    for (const MiniGameKind &kind : MiniGameKind::allCases()) {
        if (kind.id() == id)
            return kind.title();
    }
    return id;
}

const QStringList walkThemes{QStringLiteral("暖阳绘本"), QStringLiteral("护眼绿野"), QStringLiteral("星光夜读")};
/// The choices and toggles of the walked screens: each is read as checkable, with its state.
const QStringList walkCheckables = walkThemes
    + QStringList{QStringLiteral("打英文"), QStringLiteral("打中文"), QStringLiteral("中文作品库"),
                  QStringLiteral("免费视频"), QStringLiteral("奖励视频"), QStringLiteral("视频网站"),
                  QStringLiteral("观看历史"), QStringLiteral("待审核"), QStringLiteral("提前解锁阅读打字"),
                  QStringLiteral("所有日期"), QStringLiteral("持续暂停观看，直到家长恢复")};

/// The rows of the learning window's side column, in their order.
const QStringList sidebarPages{QStringLiteral("学习大厅"), QStringLiteral("键盘指法"), QStringLiteral("打字练习"),
                               QStringLiteral("背单词"),   QStringLiteral("字典"),     QStringLiteral("AI 对话"),
                               QStringLiteral("我的奖励"), QStringLiteral("视频库"),   QStringLiteral("小游戏"),
                               QStringLiteral("文件库"),   QStringLiteral("地图"),     QStringLiteral("连接家人")};

/// What a screen reader calls the close button of the tab `title`.
QString closeTabName(const QString &title)
{
    return QStringLiteral("关闭《") + title + QStringLiteral("》标签页");
}

} // namespace

/// A screen reader's walk over every screen a family reaches on its first two days, on the
/// real program with a real session bus and keyring. The first day: the warm-up, the
/// parents' set-up, the chooser, every open page of the learning window and a practice round
/// to its result, the PIN pad, the settings window and every section of the parent centre.
/// The second day, on the next start (the parents opened reading early, rewarded the child
/// and put a gift in the shop): reading up to the input method's field, the vocabulary round
/// from its cards to its summary, the dictionary with a word it does not know, eight games
/// open side by side in tabs with a guess in the fruit code, a move on a Gomoku board told
/// with the computer's answer, and the wish shop with an order.
/// Each screen's accessibility tree is judged by `AccessibilityAudit`, and lines the child
/// must hear (an answer, a summary, a failed look-up, a gift, a guess's result) must be
/// read; the figures per screen go to the log, and any control a blind parent or child
/// could not use, or a line not read, fails the test.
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

        // The accessibility bus is up before the program looks for it.
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        QVERIFY(start(kivora, desktop, reader, clockFolder));
        m_audit.expectCheckable(walkCheckables);

        for (const auto &walk : {&ScreenReaderWalkTest::warmUp, &ScreenReaderWalkTest::parentSetUp,
                                 &ScreenReaderWalkTest::learningWindow, &ScreenReaderWalkTest::practiceRound,
                                 &ScreenReaderWalkTest::pinPad, &ScreenReaderWalkTest::settingsAndCentre}) {
            (this->*walk)(reader);
            if (QTest::currentTestFailed())
                break;
        }
        if (!QTest::currentTestFailed())
            m_driver.quitWithParentPIN(reader, kivora, m_window, walkParentPIN);
        if (!QTest::currentTestFailed())
            secondDay(desktop, reader);
        const QStringList faults = m_audit.faults() + m_revealed + m_unread;
        for (const QString &line : m_audit.table() + faults)
            qInfo().noquote() << line;
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(u'\n')));
    }

    /// A day by keyboard alone, with no click: the side column's every page reached with Tab
    /// and the arrows and opened with Return, the pages' shortcuts and F6 between the side
    /// column and the page, then the parent centre's every section.
    void aDayByKeyboardReachesEveryPageAndSection()
    {
        walkByKeyboard({}, {&ScreenReaderWalkTest::sidebarByKeyboard, &ScreenReaderWalkTest::pageKeys,
                            &ScreenReaderWalkTest::parentCentreByKeyboard},
                       {});
    }

    /// A reading passage typed and handed over, then a vocabulary batch answered, by keyboard
    /// alone: a page opened by its shortcut and each step of it take the keyboard where their
    /// task goes on, so that each step costs the keys it needs, no Tab round the window.
    void aPassageAndAVocabularyBatchByKeyboard()
    {
        walkByKeyboard([this] { parentsPrepareTheSecondDay(); },
                       {&ScreenReaderWalkTest::passageByKeyboard, &ScreenReaderWalkTest::vocabularyBatchByKeyboard},
                       m_stepKeys);
    }

    /// The sheets of a day by keyboard alone, each key counted: the avatar picker taken by
    /// the keyboard and left with Escape, viewing minutes bought through the 确认兑换 sheet,
    /// the keyboard back on the control that opened each sheet; and the typing course's
    /// untimed warm-up, which counts no key while the avatar picker stands over it.
    void theSheetsOfADayTakeTheKeyboard()
    {
        walkByKeyboard([this] { rewardTheWalkChild(40); },
                       {&ScreenReaderWalkTest::avatarPickerByKeyboard, &ScreenReaderWalkTest::minutesThroughTheSheet,
                        &ScreenReaderWalkTest::warmUpUnderTheAvatarPicker},
                       {});
    }

    /// On the warm-up's first page, Return on the focused 前往家长设置 opens the parents'
    /// set-up, as Space does, and does not start the F/J trial: Tab to the button, one Return.
    void returnOnTheWarmUpsSetUpButtonOpensTheSetUp()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        QTemporaryDir clockFolder;
        QVERIFY(clockFolder.isValid());
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        QVERIFY(start(kivora, desktop, reader, clockFolder));
        KeyboardWalk keys(reader, m_driver.input(), Driver::application);
        m_driver.waitFor(reader, QStringLiteral("第一次练打字"));

        QStringList passed;
        QVERIFY2(keys.tabTo(QStringLiteral("前往家长设置"), 12, &passed),
                 qPrintable(QStringLiteral("Tab does not reach 前往家长设置: ") + passed.join(u' ')));
        qInfo().noquote() << QStringLiteral("keys: %1 Tabs to 前往家长设置, Return").arg(passed.size());
        const bool setUpShown = keys.press(XKeyInjector::Return, [&] {
            return reader.find(Driver::application, ScreenReader::button, QStringLiteral("设置 PIN")).has_value();
        });
        QVERIFY2(!Driver::shows(reader.controls(Driver::application), QStringLiteral("用左手食指按 F")),
                 "Return on 前往家长设置 started the trial");
        QVERIFY2(setUpShown, "Return on 前往家长设置 does not open the parents' set-up");
    }

    /// What a reader hears as the keyboard moves, judged by `AccessibilityAudit::judgeFocus`
    /// at every step: the side column's rows, the hall's cards, a vocabulary question's
    /// choices, the Sudoku board, whose selected cell is told as the arrows move it, the
    /// videos, files and family pages, and every section of the parent centre.
    void everyFocusedControlIsNamed()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        Driver::setUpComputer(walkParentPIN, walkChild, std::nullopt);
        QTemporaryDir clockFolder;
        QVERIFY(clockFolder.isValid());
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        QVERIFY(start(kivora, desktop, reader, clockFolder));
        KeyboardWalk keys(reader, m_driver.input(), Driver::application);
        m_driver.waitFor(reader, QStringLiteral("学习大厅"));
        QTest::qWait(1000);

        for (const auto &walk : {&ScreenReaderWalkTest::focusOnTheSideColumn, &ScreenReaderWalkTest::focusOnTheHall,
                                 &ScreenReaderWalkTest::focusOnTheChoices, &ScreenReaderWalkTest::focusOnTheSudokuBoard,
                                 &ScreenReaderWalkTest::focusOnThePages, &ScreenReaderWalkTest::focusOnTheCentre}) {
            (this->*walk)(reader, keys);
            if (QTest::currentTestFailed())
                break;
        }
        if (!QTest::currentTestFailed())
            m_driver.quitWithParentPIN(reader, kivora, m_window, walkParentPIN);
        const QStringList faults = m_focusAudit.faults() + m_unread;
        for (const QString &line : m_focusAudit.table() + faults)
            qInfo().noquote() << line;
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(u'\n')));
    }

private:
    /// Ctrl+3 opens 打字练习 on its first control; the Chinese works, the input method's way and
    /// the recommended work are a few Tabs on; 开始打字 leaves the keyboard in the field, where
    /// each window of the passage is typed and handed over with Return, to the quiz.
    void passageByKeyboard(ScreenReader &reader, KeyboardWalk &keys)
    {
        m_driver.input().chord(XKeyInjector::ControlL, uint8_t(XKeyInjector::One + 2));
        QVERIFY2(focusIsOneOf(keys, {QStringLiteral("打英文"), QStringLiteral("打中文")}),
                 qPrintable(QStringLiteral("after Ctrl+3 the keyboard is on ") + focusedName(keys)));
        countStep(QStringLiteral("Ctrl+3, then to 打中文"), 1 + tabsTo(keys, QStringLiteral("打中文"), 2), 2);
        m_driver.input().tap(XKeyInjector::Return);
        m_driver.waitFor(reader, QStringLiteral("中文练习方式"));
        countStep(QStringLiteral("打中文, then to 系统中文输入法跟打"),
                  1 + tabsTo(keys, QStringLiteral("系统中文输入法跟打"), 4), 3);
        m_driver.input().tap(XKeyInjector::Return);
        const std::optional<QString> work = readStartingWith(reader, QStringLiteral("为你推荐 "));
        QVERIFY2(work, "no work recommended");
        countStep(QStringLiteral("系统中文输入法跟打, then to ") + *work, 1 + tabsTo(keys, *work, 6), 4);
        m_driver.input().tap(XKeyInjector::Return);
        m_driver.waitFor(reader, QStringLiteral("开始打字"));
        countStep(QStringLiteral("the work, then to 开始打字"), 1 + tabsTo(keys, QStringLiteral("开始打字"), 5), 4);
        m_driver.input().tap(XKeyInjector::Return);
        if (!focusIsOneOf(keys, {QStringLiteral("上屏文字")})) {
            m_keyboardFaults.append(QStringLiteral("开始打字 leaves the keyboard on ") + focusedName(keys));
            return;
        }
        countStep(QStringLiteral("开始打字, to the field"), 1, 1);
        for (int window = 0; window < 12; ++window) {
            const std::optional<QString> text = windowText(reader);
            QVERIFY2(text, "the passage's window is not read above the field");
            QVERIFY(m_driver.input().typeText(*text));
            // Handed over only once the input is in (the button is enabled by the typed text).
            QVERIFY2(readUntil([&] { return submitEnabled(reader); }), "the typed window does not reach the field");
            m_driver.input().tap(XKeyInjector::Return);
            // The next window's field takes the keyboard, or the quiz shows after the last one.
            QVERIFY2(readUntil([&] {
                         return windowText(reader) != text || !Driver::shows(reader.controls(Driver::application),
                                                                              QStringLiteral("提交上屏文字"));
                     }),
                     "Return in the field does not hand the window over");
            if (!Driver::shows(reader.controls(Driver::application), QStringLiteral("提交上屏文字"))) {
                countStep(QStringLiteral("window %1 typed and handed over, then the quiz").arg(window + 1), 1, 1);
                return;
            }
            if (!focusIsOneOf(keys, {QStringLiteral("上屏文字")})) {
                m_keyboardFaults.append(QStringLiteral("the next window's field does not take the keyboard: ")
                                        + focusedName(keys));
                return;
            }
            countStep(QStringLiteral("window %1 typed and handed over, to the next field").arg(window + 1), 1, 1);
        }
        m_keyboardFaults.append(QStringLiteral("the passage did not end in twelve windows"));
    }

    /// Ctrl+4 opens 背单词; from 开始今日练习 every card, question and feedback has the keyboard
    /// on its task's control: one Return each (a typed answer its letters too), to the summary.
    void vocabularyBatchByKeyboard(ScreenReader &reader, KeyboardWalk &keys)
    {
        m_driver.input().chord(XKeyInjector::ControlL, uint8_t(XKeyInjector::One + 3));
        m_driver.waitFor(reader, QStringLiteral("开始今日练习"));
        countStep(QStringLiteral("Ctrl+4, then to 开始今日练习"), 1 + tabsTo(keys, QStringLiteral("开始今日练习"), 6), 1);
        m_driver.input().tap(XKeyInjector::Return);
        int cards = 0;
        for (; cards < 30; ++cards) {
            if (!focusIsOneOf(keys, {QStringLiteral("下一张词卡"), QStringLiteral("开始检测")})) {
                m_keyboardFaults.append(QStringLiteral("a word card leaves the keyboard on ") + focusedName(keys));
                return;
            }
            const bool last = focusedName(keys) == QStringLiteral("开始检测");
            m_driver.input().tap(XKeyInjector::Return);
            if (last)
                break;
            QTest::qWait(300);
        }
        countStep(QStringLiteral("%1 word cards").arg(cards + 1), cards + 1, cards + 1);
        for (int question = 0; question < 30; ++question) {
            QStringList next{QStringLiteral("下一题"), QStringLiteral("查看本轮成绩")};
            if (!readUntil([&] {
                    const std::optional<ScreenReader::Control> now = keys.focused();
                    return now && isAnswerControl(*now);
                })) {
                m_keyboardFaults.append(QStringLiteral("question %1 leaves the keyboard on ").arg(question + 1)
                                        + focusedName(keys));
                return;
            }
            const ScreenReader::Control answer = *keys.focused();
            int taken = 1;
            if (answer.role == QStringLiteral("text")) {
                QVERIFY(m_driver.input().typeText(QStringLiteral("zzq")));
                taken += 3;
            }
            m_driver.input().tap(XKeyInjector::Return);
            if (!focusIsOneOf(keys, next)) {
                m_keyboardFaults.append(QStringLiteral("the feedback of question %1 leaves the keyboard on ").arg(question + 1)
                                        + focusedName(keys));
                return;
            }
            const bool last = focusedName(keys) == next.constLast();
            countStep(QStringLiteral("question %1 answered on '%2', to %3").arg(question + 1).arg(answer.name, focusedName(keys)),
                      taken, answer.role == QStringLiteral("text") ? 4 : 1);
            m_driver.input().tap(XKeyInjector::Return);
            if (last)
                break;
        }
        m_driver.waitFor(reader, QStringLiteral("本轮完成"));
        if (!focusIsOneOf(keys, {QStringLiteral("完成")})) {
            m_keyboardFaults.append(QStringLiteral("the summary leaves the keyboard on ") + focusedName(keys));
            return;
        }
        m_driver.input().tap(XKeyInjector::Return);
        countStep(QStringLiteral("the summary's 完成"), 1, 1);
    }

    /// What takes an answer: a named choice (a button) or the answer field.
    static bool isAnswerControl(const ScreenReader::Control &control)
    {
        if (control.role == QStringLiteral("text"))
            return control.name == QStringLiteral("填写字母") || control.name == QStringLiteral("填写单词");
        return ScreenReader::isButton(control.role) && !control.name.isEmpty()
            && control.name != QStringLiteral("看提示（本词本次不计奖）") && !control.name.startsWith(QStringLiteral("朗读"))
            && !control.name.startsWith(QStringLiteral("听发音"));
    }

    /// The Tabs to `name`, at most `limit`; a number past any step's allowance when it is not
    /// reached.
    static int tabsTo(KeyboardWalk &keys, const QString &name, int limit)
    {
        QStringList passed;
        return keys.tabTo(name, limit, &passed) ? int(passed.size()) : 1000;
    }

    /// A step's keys for the log, and a fault when it took more than `most`.
    void countStep(const QString &step, int taken, int most)
    {
        m_stepKeys.append(QStringLiteral("%1: %2 keys").arg(step).arg(taken));
        if (taken > most)
            m_keyboardFaults.append(QStringLiteral("%1 took %2 keys, at most %3 expected").arg(step).arg(taken).arg(most));
    }

    /// Whether the control with the keyboard is one called as in `names`, within a few seconds.
    static bool focusIsOneOf(KeyboardWalk &keys, const QStringList &names)
    {
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (names.contains(focusedName(keys)))
                return true;
            QTest::qWait(200);
        }
        return false;
    }

    static QString focusedName(KeyboardWalk &keys)
    {
        const std::optional<ScreenReader::Control> now = keys.focused();
        return now ? now->name : QStringLiteral("(nothing)");
    }

    /// The passage's window above the field: the text read last before it.
    static std::optional<QString> windowText(ScreenReader &reader)
    {
        std::optional<QString> text;
        for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
            if (control.name == QStringLiteral("上屏文字") && control.role == QStringLiteral("text"))
                return text;
            if (!ScreenReader::isButton(control.role) && !control.name.isEmpty())
                text = control.name;
        }
        return std::nullopt;
    }

    /// Whether "提交上屏文字" can be pressed: the field holds committed text.
    static bool submitEnabled(ScreenReader &reader)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        return std::any_of(controls.cbegin(), controls.cend(), [](const ScreenReader::Control &control) {
            return control.name == QStringLiteral("提交上屏文字") && control.has(ScreenReader::Enabled);
        });
    }

    /// Gives the walk's child `tickets` wish tickets, as a parent's reward.
    void rewardTheWalkChild(qint64 tickets)
    {
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        const auto child = std::find_if(profiles.profiles().cbegin(), profiles.profiles().cend(),
                                        [](const ChildProfile &profile) { return profile.name == walkChild; });
        QVERIFY(child != profiles.profiles().cend());
        profiles.store(child->id)->localAdjustment(tickets, walkReward, QUuid::createUuid(), Date::now());
    }

    /// Whether the control that has the keyboard is named `name`.
    static bool hasKeyboard(KeyboardWalk &keys, const QString &name)
    {
        const std::optional<ScreenReader::Control> now = keys.focused();
        return now && now->name == name;
    }

    /// Shift+Tab until the control named `name` has the keyboard, at most `limit` presses;
    /// the names passed on the way go to `passed`.
    bool shiftTabTo(KeyboardWalk &keys, const QString &name, int limit, QStringList &passed)
    {
        for (int press = 0; press < limit && !hasKeyboard(keys, name); ++press) {
            const std::optional<ScreenReader::Control> before = keys.focused();
            m_driver.input().chord(XKeyInjector::ShiftL, XKeyInjector::Tab);
            passed.append(keys.focusAfter(before ? before->name : QString()));
        }
        return hasKeyboard(keys, name);
    }

    /// The learning window opens with the keyboard on the hall; 更换头像, the window's first
    /// Tab stop, is 17 Shift+Tabs back (家长管理, the three themes, the side column's twelve
    /// rows, 更换头像); more is a walk round the window. Return opens the avatar picker:
    /// the first animal has the keyboard, Tab stays among the picker's controls, Escape
    /// closes it and the keyboard is on 更换头像 again.
    void avatarPickerByKeyboard(ScreenReader &reader, KeyboardWalk &keys)
    {
        const QString opener = QStringLiteral("更换头像");
        const QString picker = walkChild + QStringLiteral("的头像");
        QStringList passed;
        if (!shiftTabTo(keys, opener, 17, passed)) {
            m_keyboardFaults.append(QStringLiteral("Shift+Tab from the hall does not reach 更换头像: ")
                                    + passed.join(u' '));
            return;
        }
        qInfo().noquote() << QStringLiteral("keys: %1 Shift+Tabs from the hall to 更换头像").arg(passed.size());
        const QStringList animals{QStringLiteral("兔子"), QStringLiteral("小熊"), QStringLiteral("狐狸"),
                                  QStringLiteral("小猫")};
        if (!keys.press(XKeyInjector::Return, [&] {
                const std::optional<ScreenReader::Control> now = keys.focused();
                return Driver::shows(reader.controls(Driver::application), picker) && now
                    && animals.contains(now->name);
            })) {
            m_keyboardFaults.append(QStringLiteral("Return on 更换头像 does not give the keyboard to %1's first animal")
                                        .arg(picker));
            return;
        }
        const QStringList inPicker = animals + QStringList{QStringLiteral("选择照片…"), QStringLiteral("取消")};
        for (int tab = 0; tab < inPicker.size(); ++tab) {
            m_driver.input().tap(XKeyInjector::Tab);
            QTest::qWait(300);
            const std::optional<ScreenReader::Control> now = keys.focused();
            if (!now || !inPicker.contains(now->name)) {
                m_keyboardFaults.append(QStringLiteral("Tab %1 in the avatar picker left it for '%2'")
                                            .arg(tab + 1)
                                            .arg(now ? now->name : QString()));
                return;
            }
        }
        if (!keys.press(XKeyInjector::Escape, [&] {
                return !Driver::shows(reader.controls(Driver::application), picker) && hasKeyboard(keys, opener);
            }))
            m_keyboardFaults.append(QStringLiteral("Escape does not close the avatar picker back to 更换头像"));
    }

    /// 我的奖励 by Tab and Return, Tab to 兑换 5 分钟 and Return: the 确认兑换 sheet opens
    /// with the keyboard on its 取消 and the page's Ctrl+1 does not reach behind it; one Tab
    /// to 确认兑换 and Return buy the minutes, and the keyboard is back on 兑换 5 分钟. The keys to the page and to the option are counted and
    /// bounded; the sheet's own are exact.
    void minutesThroughTheSheet(ScreenReader &reader, KeyboardWalk &keys)
    {
        const QString rewards = QStringLiteral("我的奖励");
        const QString option = QStringLiteral("兑换 5 分钟");
        QStringList passed;
        if (!keys.tabTo(rewards, 30, &passed)) {
            m_keyboardFaults.append(QStringLiteral("Tab does not reach 我的奖励: ") + passed.join(u' '));
            return;
        }
        const int tabsToRewards = int(passed.size());
        if (!keys.press(XKeyInjector::Return, [&] { return rowIsSelected(reader, rewards); })) {
            m_keyboardFaults.append(QStringLiteral("Return on 我的奖励 does not open the page"));
            return;
        }
        passed.clear();
        if (!keys.tabTo(option, 40, &passed)) {
            m_keyboardFaults.append(QStringLiteral("Tab does not reach 兑换 5 分钟: ") + passed.join(u' '));
            return;
        }
        qInfo().noquote() << QStringLiteral("keys: %1 Tabs to 我的奖励, Return, %2 Tabs to 兑换 5 分钟")
                                 .arg(tabsToRewards)
                                 .arg(passed.size());
        // From 更换头像 the hall's 我的奖励 is 7 Tabs on, and once the page shows, 兑换 5 分钟
        // is at most 12 Tabs away; more is a walk round the window.
        if (tabsToRewards > 7 || passed.size() > 12)
            m_keyboardFaults.append(QStringLiteral("the way to 兑换 5 分钟 took %1 Tabs to 我的奖励 and %2 on the page")
                                        .arg(tabsToRewards)
                                        .arg(passed.size()));
        const auto sheetShows = [&] {
            return Driver::shows(reader.controls(Driver::application), QStringLiteral("确认兑换"))
                && reader.find(Driver::application, ScreenReader::button, QStringLiteral("取消")).has_value();
        };
        if (!keys.press(XKeyInjector::Return, [&] { return sheetShows() && hasKeyboard(keys, QStringLiteral("取消")); })) {
            m_keyboardFaults.append(QStringLiteral("Return on 兑换 5 分钟 does not give the keyboard to the sheet's 取消"));
            return;
        }
        // The page behind takes no keys: its Ctrl+1 leaves the sheet and the page as they are.
        m_driver.input().chord(XKeyInjector::ControlL, XKeyInjector::One);
        QTest::qWait(1500);
        if (!sheetShows() || !rowIsSelected(reader, rewards) || !hasKeyboard(keys, QStringLiteral("取消"))) {
            m_keyboardFaults.append(QStringLiteral("Ctrl+1 under the 确认兑换 sheet reached the window behind it"));
            return;
        }
        if (!keys.press(XKeyInjector::Tab, [&] { return hasKeyboard(keys, QStringLiteral("确认兑换")); })) {
            m_keyboardFaults.append(QStringLiteral("one Tab from 取消 does not reach 确认兑换"));
            return;
        }
        const QString bought = QStringLiteral("已兑换 5 分钟观看时长。");
        if (!keys.press(XKeyInjector::Return, [&] {
                return Driver::shows(reader.controls(Driver::application), bought) && !sheetShows();
            })) {
            m_keyboardFaults.append(QStringLiteral("Return on 确认兑换 does not buy the minutes"));
            return;
        }
        if (!readUntil([&] { return hasKeyboard(keys, option); }))
            m_keyboardFaults.append(QStringLiteral("after the purchase the keyboard is not back on 兑换 5 分钟"));
    }

    /// The typing course's untimed warm-up (after the hands' tutorial), a stray Tab to
    /// 更换头像 and Return: the picker opens over the practice, whose next key then typed is
    /// not counted; Escape closes the picker, and the same key counts.
    void warmUpUnderTheAvatarPicker(ScreenReader &reader, KeyboardWalk &keys)
    {
        m_driver.startTypingCourse(reader);
        m_driver.typeKeys(Trainer::tutorialKeys());
        QString upcoming;
        readUntil([&] { return !(upcoming = Driver::upcomingKeys(reader.controls(Driver::application))).isEmpty(); });
        QVERIFY2(!upcoming.isEmpty(), "the warm-up shows no key to type");
        const QString picker = walkChild + QStringLiteral("的头像");
        QStringList passed;
        if (!keys.tabTo(QStringLiteral("更换头像"), 30, &passed)) {
            m_keyboardFaults.append(QStringLiteral("Tab in the warm-up does not reach 更换头像: ") + passed.join(u' '));
            return;
        }
        qInfo().noquote() << QStringLiteral("keys: %1 Tabs in the warm-up to 更换头像, Return").arg(passed.size());
        if (!keys.press(XKeyInjector::Return, [&] { return Driver::shows(reader.controls(Driver::application), picker); })) {
            m_keyboardFaults.append(QStringLiteral("Return on 更换头像 does not open the picker over the warm-up"));
            return;
        }
        if (Driver::upcomingKeys(reader.controls(Driver::application)) != upcoming) {
            m_keyboardFaults.append(QStringLiteral("the warm-up took Tab or Return as a key"));
            return;
        }
        const uint8_t next = XKeyInjector::keycodeOf(upcoming.at(0)).value();
        m_driver.input().tap(next);
        QTest::qWait(1500);
        if (Driver::upcomingKeys(reader.controls(Driver::application)) != upcoming)
            m_keyboardFaults.append(QStringLiteral("the warm-up counted a key typed while the avatar picker stood over it"));
        if (!keys.press(XKeyInjector::Escape, [&] {
                return !Driver::shows(reader.controls(Driver::application), picker) && hasKeyboard(keys, QStringLiteral("更换头像"));
            })) {
            m_keyboardFaults.append(QStringLiteral("Escape does not close the avatar picker over the warm-up"));
            return;
        }
        QTest::qWait(60);
        if (!keys.press(next, [&] { return Driver::upcomingKeys(reader.controls(Driver::application)) != upcoming; }))
            m_keyboardFaults.append(QStringLiteral("the warm-up does not count its key once the picker is closed"));
    }

    using KeyboardStep = void (ScreenReaderWalkTest::*)(ScreenReader &, KeyboardWalk &);

    /// A day by keyboard on a fresh desktop: the parents set up the computer and `prepare`
    /// what the day needs, the program starts on the hall, `steps` run in turn until one
    /// fails, and the parents' PIN quits it. `figures` (read once the steps are done) and
    /// what the keyboard could not reach go to the log; any such fault fails the test.
    void walkByKeyboard(const std::function<void()> &prepare, std::initializer_list<KeyboardStep> steps,
                        const QStringList &figures)
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        Driver::setUpComputer(walkParentPIN, walkChild, std::nullopt);
        if (prepare)
            prepare();
        if (QTest::currentTestFailed())
            return;
        QTemporaryDir clockFolder;
        QVERIFY(clockFolder.isValid());
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        QVERIFY(start(kivora, desktop, reader, clockFolder));
        KeyboardWalk keys(reader, m_driver.input(), Driver::application);
        m_driver.waitFor(reader, QStringLiteral("学习大厅"));

        for (const KeyboardStep step : steps) {
            (this->*step)(reader, keys);
            if (QTest::currentTestFailed())
                break;
        }
        if (!QTest::currentTestFailed())
            m_driver.quitWithParentPIN(reader, kivora, m_window, walkParentPIN);
        for (const QString &line : figures + m_keyboardFaults)
            qInfo().noquote() << line;
        QVERIFY2(m_keyboardFaults.isEmpty(), qPrintable(QStringLiteral("\n") + m_keyboardFaults.join(u'\n')));
    }

    /// Starts the program on `desktop` with its awake clock moved by a file in `clockFolder`;
    /// whether its window showed.
    bool start(KivoraProcess &kivora, const DesktopSession &desktop, ScreenReader &reader,
               const QTemporaryDir &clockFolder)
    {
        m_clockOffset = clockFolder.filePath(QStringLiteral("clock-offset"));
        prepare(kivora);
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        if (window)
            m_window = *window;
        return window.has_value();
    }

    /// Tab from the window's start to the side column, every row with Down and Return, then
    /// Tab on to the history buttons after the side column.
    void sidebarByKeyboard(ScreenReader &reader, KeyboardWalk &keys)
    {
        QVERIFY2(keys.tabTo(sidebarPages.constFirst(), 20), "Tab does not reach the side column");
        const QStringList walked = keys.walkRows([&](const QString &page) { return rowIsSelected(reader, page); },
                                                 [&] { m_driver.input().tap(XKeyInjector::F6); }, m_keyboardFaults);
        if (walked != sidebarPages)
            m_keyboardFaults.append(QStringLiteral("the side column walked by keyboard: ") + walked.join(u' '));
        QStringList passed;
        if (!keys.tabTo(QStringLiteral("后退"), 12, &passed))
            m_keyboardFaults.append(QStringLiteral("Tab after the side column passes ") + passed.join(u' ')
                                    + QStringLiteral(", never 后退"));
    }

    /// Ctrl+2 and Ctrl+1 open their pages as the 前往 menu says; from the history buttons F6
    /// moves to the side column's row of the shown page, then to the page and back to the row.
    void pageKeys(ScreenReader &reader, KeyboardWalk &keys)
    {
        if (!keys.press(XKeyInjector::Two, [&] { return rowIsSelected(reader, sidebarPages.at(1)); }, true))
            m_keyboardFaults.append(QStringLiteral("Ctrl+2 does not open 键盘指法"));
        if (!keys.press(XKeyInjector::One, [&] { return rowIsSelected(reader, sidebarPages.constFirst()); }, true))
            m_keyboardFaults.append(QStringLiteral("Ctrl+1 does not open 学习大厅"));
        const auto onHallRow = [&] {
            const std::optional<ScreenReader::Control> now = keys.focused();
            return now && now->name == sidebarPages.constFirst() && now->has(ScreenReader::Selectable);
        };
        // The hall has a button of the same name as a row (我的奖励): a row is selectable.
        const auto onPage = [&] {
            const std::optional<ScreenReader::Control> now = keys.focused();
            const bool row = now && sidebarPages.contains(now->name) && now->has(ScreenReader::Selectable);
            return now && !row && now->name != QStringLiteral("后退");
        };
        if (!keys.press(XKeyInjector::F6, onHallRow))
            m_keyboardFaults.append(QStringLiteral("F6 from the history buttons does not move to the hall's row"));
        if (!keys.press(XKeyInjector::F6, onPage))
            m_keyboardFaults.append(QStringLiteral("F6 from the side column does not move to the hall's page"));
        if (!keys.press(XKeyInjector::F6, onHallRow))
            m_keyboardFaults.append(QStringLiteral("F6 from the page does not come back to the hall's row"));
    }

    /// 家长管理 by Tab and Return, the parent PIN, then every section of the centre's menu
    /// with Tab, Down and Return, and F6 to the last section's page and back.
    void parentCentreByKeyboard(ScreenReader &reader, KeyboardWalk &keys)
    {
        QVERIFY2(keys.tabTo(QStringLiteral("家长管理"), 30), "Tab does not reach 家长管理");
        m_driver.input().tap(XKeyInjector::Return);
        waitForButton(reader, QStringLiteral("确认"));
        m_driver.input().typeDigits(walkParentPIN);
        m_driver.input().tap(XKeyInjector::Return);
        m_driver.waitFor(reader, centreMenu);
        QTest::qWait(1000);
        const QStringList listed = sections(reader);
        QVERIFY2(listed.size() >= 3, qPrintable(listed.join(u' ')));
        QVERIFY2(keys.tabTo(listed.constFirst(), 30), "Tab does not reach the centre's menu");
        const QStringList walked = keys.walkRows(
            [&](const QString &section) { return sectionIsChosen(reader, section); }, {}, m_keyboardFaults);
        if (walked != listed)
            m_keyboardFaults.append(QStringLiteral("the centre's menu walked by keyboard: ") + walked.join(u' '));
        // F6 moves to the section's page and back to its row.
        const QString shown = walked.isEmpty() ? QString() : walked.constLast();
        const auto onRow = [&](bool row) {
            const std::optional<ScreenReader::Control> now = keys.focused();
            return now && (now->name == shown && now->role == QStringLiteral("list item")) == row;
        };
        if (!keys.press(XKeyInjector::F6, [&] { return onRow(false); }))
            m_keyboardFaults.append(QStringLiteral("F6 does not move from the centre's menu to the page of ") + shown);
        if (!keys.press(XKeyInjector::F6, [&] { return onRow(true); }))
            m_keyboardFaults.append(QStringLiteral("F6 does not come back to the centre's row ") + shown);
    }

    /// The focus as a reader hears it now, judged as the screen `title`.
    void judgeFocus(ScreenReader &reader, const QString &title)
    {
        m_focusAudit.judgeFocus(title, reader.controls(Driver::application));
    }

    /// Tab to the hall's row, then Down over every row.
    void focusOnTheSideColumn(ScreenReader &reader, KeyboardWalk &keys)
    {
        QVERIFY2(keys.tabTo(sidebarPages.constFirst(), 20), "Tab does not reach the side column");
        judgeFocus(reader, QStringLiteral("侧栏：") + sidebarPages.constFirst());
        QString row = sidebarPages.constFirst();
        for (qsizetype step = 1; step < sidebarPages.size(); ++step) {
            m_driver.input().tap(XKeyInjector::Down);
            row = keys.focusAfter(row);
            judgeFocus(reader, QStringLiteral("侧栏：") + row);
        }
    }

    /// The hall's page (still the one shown) by F6 from the side column, then Tab over its
    /// cards and buttons.
    void focusOnTheHall(ScreenReader &reader, KeyboardWalk &keys)
    {
        const std::optional<ScreenReader::Control> row = keys.focused();
        m_driver.input().tap(XKeyInjector::F6);
        QString now = keys.focusAfter(row ? row->name : QString());
        for (int tab = 0; tab < 12; ++tab) {
            judgeFocus(reader, QStringLiteral("学习大厅：") + now);
            m_driver.input().tap(XKeyInjector::Tab);
            now = keys.focusAfter(now);
        }
    }

    /// A vocabulary round to its first question with choices, each question before it
    /// answered; Tab walks the choices.
    void focusOnTheChoices(ScreenReader &reader, KeyboardWalk &keys)
    {
        m_driver.clickButton(reader, QStringLiteral("背单词"));
        m_driver.waitFor(reader, QStringLiteral("开始今日练习"));
        m_driver.clickButton(reader, QStringLiteral("开始今日练习"));
        m_driver.waitFor(reader, QStringLiteral("下一张词卡"));
        for (int card = 0; card < 30 && !QTest::currentTestFailed(); ++card) {
            if (Driver::shows(reader.controls(Driver::application), QStringLiteral("开始检测"))) {
                m_driver.clickButton(reader, QStringLiteral("开始检测"));
                break;
            }
            m_driver.clickButton(reader, QStringLiteral("下一张词卡"));
            QTest::qWait(400);
        }
        m_driver.waitFor(reader, QStringLiteral("看提示（本词本次不计奖）"));
        for (int question = 0; question < 30 && !QTest::currentTestFailed(); ++question) {
            QTest::qWait(500);
            QList<ScreenReader::Control> controls = reader.controls(Driver::application);
            const bool typed = Driver::shows(controls, QStringLiteral("填写字母")) || Driver::shows(controls, QStringLiteral("填写单词"));
            if (!typed && firstChoice(controls)) {
                // Once round the window, the choices among its Tab stops.
                const std::optional<ScreenReader::Control> first = keys.focused();
                QString now = first ? first->name : QString();
                for (int tab = 0; tab < 40; ++tab) {
                    m_driver.input().tap(XKeyInjector::Tab);
                    now = keys.focusAfter(now);
                    judgeFocus(reader, QStringLiteral("背单词：选择题：") + now);
                }
                return;
            }
            answerQuestion(reader, controls);
            QVERIFY2(readUntil([&] {
                         controls = reader.controls(Driver::application);
                         return Driver::shows(controls, QStringLiteral("下一题"))
                             || Driver::shows(controls, QStringLiteral("查看本轮成绩"));
                     }),
                     "no feedback after an answer");
            if (!Driver::shows(controls, QStringLiteral("下一题")))
                break;
            m_driver.clickButton(reader, QStringLiteral("下一题"));
        }
        m_unread.append(QStringLiteral("背单词: the round showed no question with choices"));
    }

    /// A Sudoku puzzle: Tab to the board, the arrows move its selection, which is told.
    void focusOnTheSudokuBoard(ScreenReader &reader, KeyboardWalk &keys)
    {
        m_driver.clickButton(reader, QStringLiteral("小游戏"));
        m_driver.waitFor(reader, QStringLiteral("纸上军棋"));
        m_driver.clickButton(reader, walkGameTitle(QStringLiteral("sudoku")));
        m_driver.clickButton(reader, QStringLiteral("开始解题"));
        m_driver.waitFor(reader, QStringLiteral("数独棋盘"));
        QVERIFY2(keys.tabTo(QStringLiteral("数独棋盘"), 40), "Tab does not reach the Sudoku board");
        judgeFocus(reader, QStringLiteral("数独：棋盘"));
        ScreenReaderEvents events(reader);
        static const QRegularExpression cellLine(QStringLiteral("^第 \\d 行，第 \\d 列，"));
        for (const uint8_t key : {XKeyInjector::Right, XKeyInjector::Down}) {
            events.clear();
            m_driver.input().tap(key);
            const bool told = readUntil([&] {
                const QStringList news = events.notifications();
                return std::any_of(news.cbegin(), news.cend(),
                                   [](const QString &line) { return cellLine.match(line).hasMatch(); });
            });
            if (!told)
                m_unread.append(QStringLiteral("数独: the selected cell is not told after an arrow (%1)")
                                    .arg(events.notifications().join(u'|')));
            judgeFocus(reader, QStringLiteral("数独：选中的格子"));
            const std::optional<ScreenReader::Control> board = keys.focused();
            if (!board || !cellLine.match(board->description).hasMatch())
                m_unread.append(QStringLiteral("数独: the board does not say its selected cell (%1)")
                                    .arg(board ? board->description : QString()));
        }
    }

    /// The videos, files and family pages, each opened from its row of the side column (F6
    /// from the row to the page where the row keeps the keyboard), then Tab over its first
    /// controls.
    void focusOnThePages(ScreenReader &reader, KeyboardWalk &keys)
    {
        for (const QString &page : {QStringLiteral("视频库"), QStringLiteral("文件库"), QStringLiteral("连接家人")}) {
            m_driver.clickButton(reader, page);
            QTRY_VERIFY_WITH_TIMEOUT(rowIsSelected(reader, page), 15000);
            QTest::qWait(1000);
            const std::optional<ScreenReader::Control> now = keys.focused();
            if (now && now->name == page && now->has(ScreenReader::Selectable)) {
                m_driver.input().tap(XKeyInjector::F6);
                judgeFocus(reader, page + QStringLiteral("：") + keys.focusAfter(page));
            }
            tabOverThePage(reader, keys, page, 8);
        }
    }

    /// 家长管理 and the parent PIN, then each section of the centre's menu opened with a click
    /// on its row, and Tab from the row over the section's first controls.
    void focusOnTheCentre(ScreenReader &reader, KeyboardWalk &keys)
    {
        m_driver.clickButton(reader, QStringLiteral("家长管理"));
        waitForButton(reader, QStringLiteral("确认"));
        m_driver.input().typeDigits(walkParentPIN);
        m_driver.input().tap(XKeyInjector::Return);
        m_driver.waitFor(reader, centreMenu);
        QTest::qWait(1000);
        const QStringList listed = sections(reader);
        QVERIFY2(listed.size() >= 3, qPrintable(listed.join(u' ')));
        for (const QString &section : listed) {
            const std::optional<QRect> row = sectionRow(reader, section);
            QVERIFY2(row, qPrintable(section));
            m_driver.input().click(row->center(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(sectionIsChosen(reader, section), 15000);
            QTest::qWait(1000);
            tabOverThePage(reader, keys, QStringLiteral("家长中心：") + section, 4);
        }
    }

    /// `tabs` presses of Tab, the focus judged after each as the screen `title`.
    void tabOverThePage(ScreenReader &reader, KeyboardWalk &keys, const QString &title, int tabs)
    {
        const std::optional<ScreenReader::Control> first = keys.focused();
        QString now = first ? first->name : QString();
        for (int tab = 0; tab < tabs; ++tab) {
            m_driver.input().tap(XKeyInjector::Tab);
            now = keys.focusAfter(now);
            judgeFocus(reader, title + QStringLiteral("：") + now);
        }
    }

    /// Whether the side column's row `page` is the selected one.
    static bool rowIsSelected(ScreenReader &reader, const QString &page)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
            return control.name == page && ScreenReader::isButton(control.role) && control.has(ScreenReader::Selected);
        });
    }

    void prepare(KivoraProcess &kivora)
    {
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_CLOCK_OFFSET_FILE"), m_clockOffset);
        // The map page's web engine, under Xvfb and as root in CI.
        kivora.setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        if (::geteuid() == 0)
            kivora.setEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }

    /// The next start, after the parents opened reading early, rewarded the child and put
    /// a gift in the shop; ends with the parent PIN.
    void secondDay(DesktopSession &desktop, ScreenReader &reader)
    {
        parentsPrepareTheSecondDay();
        if (QTest::currentTestFailed())
            return;
        KivoraProcess kivora(QStringList{});
        prepare(kivora);
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);
        m_window = *window;
        // Tall enough that the whole game shelf shows without scrolling.
        m_probe.resize(m_window, QSize(1180, 1160));
        QTRY_COMPARE_WITH_TIMEOUT(m_probe.size(m_window), QSize(1180, 1160), 5000);
        // One child without PIN: signed in by itself, or picked in the chooser.
        QVERIFY2(readUntil([&] {
                     const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
                     return Driver::shows(controls, QStringLiteral("学习大厅"))
                         || Driver::shows(controls, QStringLiteral("今天谁来学习？"));
                 }),
                 "neither the chooser nor the learning hall showed");
        if (!Driver::shows(reader.controls(Driver::application), QStringLiteral("学习大厅")))
            m_driver.clickButton(reader, walkChild);
        m_driver.waitFor(reader, QStringLiteral("学习大厅"));
        for (const auto &walk : {&ScreenReaderWalkTest::reading, &ScreenReaderWalkTest::vocabularyRound,
                                 &ScreenReaderWalkTest::dictionary, &ScreenReaderWalkTest::gamesInTabs,
                                 &ScreenReaderWalkTest::boardMoveIsTold, &ScreenReaderWalkTest::wishShop}) {
            if (QTest::currentTestFailed())
                return;
            (this->*walk)(reader);
        }
        if (QTest::currentTestFailed()) {
            // What the window showed when the walk stopped, beside the other tests' pictures.
            QDir().mkpath(QStringLiteral(KIVORA_SCREENSHOT_DIR));
            m_probe.grab(m_window).save(QStringLiteral(KIVORA_SCREENSHOT_DIR "/screen-reader-walk-stopped.png"));
            return;
        }
        m_driver.quitWithParentPIN(reader, kivora, m_window, walkParentPIN);
    }

    void parentsPrepareTheSecondDay()
    {
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        const auto child = std::find_if(profiles.profiles().cbegin(), profiles.profiles().cend(),
                                        [](const ChildProfile &profile) { return profile.name == walkChild; });
        QVERIFY(child != profiles.profiles().cend());
        const QUuid id = child->id;
        LearningSettings learning = child->learning.value_or(LearningSettings::make(3, std::nullopt));
        learning.readingUnlocked = true;
        profiles.setLearning(learning, id);
        const std::shared_ptr<TrainingStore> store = profiles.store(id);
        const RewardCatalog before = store->appliedRules().catalog();
        RewardCatalog catalog = before;
        catalog.gifts.append(GiftItem::make(walkGift, 20, 1));
        store->saveCatalogEdit(RewardCatalogEdit::between(before, catalog));
        store->localAdjustment(40, walkReward, QUuid::createUuid(), Date::now());
    }

    /// The Chinese passages typed through the desktop's input method: the catalogue, the
    /// day's work and its field for what the input method puts on screen.
    void reading(ScreenReader &reader)
    {
        m_driver.clickButton(reader, QStringLiteral("打字练习"));
        m_driver.waitFor(reader, QStringLiteral("练习语言"));
        m_driver.clickButton(reader, QStringLiteral("打中文"));
        m_driver.waitFor(reader, QStringLiteral("中文练习方式"));
        m_driver.clickNamed(reader, QStringLiteral("系统中文输入法跟打"));
        QTest::qWait(800);
        judge(reader, QStringLiteral("阅读：目录"));
        const std::optional<QString> work = readStartingWith(reader, QStringLiteral("为你推荐 "));
        QVERIFY2(work, "no work recommended");
        m_driver.clickButton(reader, *work);
        m_driver.waitFor(reader, QStringLiteral("开始打字"));
        judge(reader, QStringLiteral("阅读：本段介绍"));
        m_driver.clickButton(reader, QStringLiteral("开始打字"));
        m_driver.waitFor(reader, QStringLiteral("提交上屏文字"));
        QTest::qWait(500);
        judge(reader, QStringLiteral("阅读：输入法跟打"));
        expectRead(reader, QStringLiteral("阅读：输入法跟打"), QStringLiteral("上屏文字"));
    }

    /// The day's round: every card, each question answered (typed ones wrongly, so that the
    /// answer given is read back), the feedback and the summary.
    void vocabularyRound(ScreenReader &reader)
    {
        m_driver.clickButton(reader, QStringLiteral("背单词"));
        m_driver.waitFor(reader, QStringLiteral("开始今日练习"));
        judge(reader, QStringLiteral("背单词：首页"));
        m_driver.clickButton(reader, QStringLiteral("开始今日练习"));
        m_driver.waitFor(reader, QStringLiteral("下一张词卡"));
        expectCardWords(reader.controls(Driver::application));
        judge(reader, QStringLiteral("背单词：词卡"));
        for (int card = 0; card < 30 && !QTest::currentTestFailed(); ++card) {
            const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
            expectCardWords(controls);
            if (Driver::shows(controls, QStringLiteral("开始检测"))) {
                m_driver.clickButton(reader, QStringLiteral("开始检测"));
                break;
            }
            m_driver.clickButton(reader, QStringLiteral("下一张词卡"));
            QTest::qWait(400);
        }
        m_driver.waitFor(reader, QStringLiteral("看提示（本词本次不计奖）"));
        bool judged = false;
        for (int question = 0; question < 30 && !QTest::currentTestFailed(); ++question) {
            QTest::qWait(500);
            QList<ScreenReader::Control> controls = reader.controls(Driver::application);
            if (Driver::shows(controls, QStringLiteral("本轮完成")))
                break;
            if (!judged) {
                judge(reader, QStringLiteral("背单词：检测"));
                judged = true;
            }
            if (!m_missingLetterSeen && Driver::shows(controls, QStringLiteral("填写字母"))) {
                photograph(reader, QStringLiteral("vocabulary-missing-letter"));
                m_missingLetterSeen = true;
            }
            answerQuestion(reader, controls);
            QVERIFY2(readUntil([&] {
                         controls = reader.controls(Driver::application);
                         return Driver::shows(controls, QStringLiteral("下一题"))
                             || Driver::shows(controls, QStringLiteral("查看本轮成绩"));
                     }),
                     "no feedback after an answer");
            if (Driver::shows(controls, QStringLiteral("再看一眼，下次就更熟悉了")))
                expectStartingWith(reader, QStringLiteral("背单词：反馈"), QStringLiteral("你的答案 · "));
            if (question == 0) {
                judge(reader, QStringLiteral("背单词：反馈"));
                photograph(reader, QStringLiteral("vocabulary-feedback"));
            }
            m_driver.clickButton(reader, Driver::shows(controls, QStringLiteral("下一题")) ? QStringLiteral("下一题")
                                                                                         : QStringLiteral("查看本轮成绩"));
        }
        m_driver.waitFor(reader, QStringLiteral("本轮完成"));
        QTest::qWait(500);
        judge(reader, QStringLiteral("背单词：本轮完成"));
        expectStartingWith(reader, QStringLiteral("背单词：本轮完成"), QStringLiteral("答对 "));
        expectStartingWith(reader, QStringLiteral("背单词：本轮完成"), QStringLiteral("本轮获得 "));
        m_driver.clickButton(reader, QStringLiteral("完成"));
    }

    /// The round's English words, as a word card shows them: the questions and their feedback
    /// read them again, and a word such as "map" is spelt like a symbol's ligature.
    void expectCardWords(const QList<ScreenReader::Control> &controls)
    {
        static const QRegularExpression englishWord(QStringLiteral("^[a-z]+$"));
        QStringList words;
        for (const ScreenReader::Control &control : controls)
            if (englishWord.match(control.name).hasMatch())
                words.append(control.name);
        m_audit.expectContentWords(words);
    }

    /// A meaning picked (the first choice) or a word typed ("zzq", which a wrong answer's
    /// feedback reads back).
    void answerQuestion(ScreenReader &reader, const QList<ScreenReader::Control> &controls)
    {
        for (const QString &field : {QStringLiteral("填写字母"), QStringLiteral("填写单词")}) {
            if (!Driver::shows(controls, field))
                continue;
            m_driver.typeInto(reader, field, QStringLiteral("zzq"));
            m_driver.input().tap(XKeyInjector::Return);
            return;
        }
        const std::optional<QRect> choice = firstChoice(controls);
        QVERIFY2(choice, "no choice on the question card");
        m_driver.input().click(choice->center(), 1);
    }

    /// The first button below the question's badge and right of its left edge (the side
    /// column lies left of it) that is neither the hint nor a read-aloud button.
    static std::optional<QRect> firstChoice(const QList<ScreenReader::Control> &controls)
    {
        const std::optional<QString> badge = Driver::nameStartingWith(controls, QStringLiteral("词汇检测 · "));
        if (!badge)
            return std::nullopt;
        const auto badgeLine = std::find_if(controls.cbegin(), controls.cend(),
                                            [&](const ScreenReader::Control &line) { return line.name == *badge; });
        for (const ScreenReader::Control &control : controls) {
            const bool aside = control.name == QStringLiteral("看提示（本词本次不计奖）")
                || control.name.startsWith(QStringLiteral("听发音")) || control.name.startsWith(QStringLiteral("朗读"));
            if (ScreenReader::isButton(control.role) && !aside && control.place.top() > badgeLine->place.bottom()
                && control.place.left() >= badgeLine->place.left() - 4)
                return control.place;
        }
        return std::nullopt;
    }

    /// A word the dictionary does not hold.
    void dictionary(ScreenReader &reader)
    {
        m_driver.clickButton(reader, QStringLiteral("字典"));
        m_driver.waitFor(reader, QStringLiteral("输入中文或英文词语"));
        judge(reader, QStringLiteral("字典：查询"));
        m_driver.typeInto(reader, QStringLiteral("输入中文或英文词语"), QStringLiteral("qzxv"));
        m_driver.input().tap(XKeyInjector::Return);
        expectRead(reader, QStringLiteral("字典：没有查到"), QStringLiteral("没有查到这个词。请检查输入，或换一个词查询。"));
        judge(reader, QStringLiteral("字典：没有查到"));
        photograph(reader, QStringLiteral("dictionary-no-match"));
    }

    /// Eight games opened from the shelf, each page judged; the last opened tab and its
    /// close control stay in the strip; a guess in the fruit code is read with its result.
    void gamesInTabs(ScreenReader &reader)
    {
        m_driver.clickButton(reader, QStringLiteral("小游戏"));
        m_driver.waitFor(reader, QStringLiteral("纸上军棋"));
        judge(reader, QStringLiteral("小游戏：书架"));
        for (const QString &game : walkGames) {
            const QString title = walkGameTitle(game);
            // Back to the shelf through the strip's first tab, once a game has its own.
            if (game != walkGames.constFirst()) {
                std::optional<QRect> shelf;
                QVERIFY2(readUntil([&] {
                             shelf = reader.findButtonIn(Driver::application, QStringLiteral("小游戏标签页"),
                                                         QStringLiteral("小游戏"));
                             return shelf.has_value();
                         }),
                         "no catalogue tab in the games' strip");
                m_driver.input().click(shelf->center(), 1);
            }
            m_driver.clickButton(reader, title);
            m_driver.waitFor(reader, closeTabName(title));
            QTest::qWait(1000);
            judge(reader, QStringLiteral("小游戏：") + title);
            if (game == QStringLiteral("codeBreaker"))
                guessTheFruitCode(reader);
            if (game == QStringLiteral("sudoku") || game == QStringLiteral("nonogram") || game == QStringLiteral("sokoban"))
                photograph(reader, QStringLiteral("game-") + game);
            if (QTest::currentTestFailed())
                return;
        }
        const QString last = walkGameTitle(walkGames.constLast());
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        std::optional<QRect> strip;
        std::optional<QRect> close;
        for (const ScreenReader::Control &control : controls) {
            if (control.role == QStringLiteral("page tab list") && !strip && control.place.width() > 0)
                strip = control.place;
            if (control.name == closeTabName(last))
                close = control.place;
        }
        QVERIFY2(strip && close, "no tab strip or no close control of the selected tab");
        photograph(reader, QStringLiteral("eight-games"));
        toolTipOf(reader, *close, QStringLiteral("关闭标签页"));
        QVERIFY2(strip->contains(*close), qPrintable(QStringLiteral("the close control of %1 lies outside the tabs").arg(last)));
        m_driver.input().click(close->center(), 1);
        QVERIFY2(readUntil([&] { return !Driver::shows(reader.controls(Driver::application), closeTabName(last)); }),
                 "the selected tab did not close");
    }

    /// A Gomoku table against the computer: the child's stone, placed with the keyboard in
    /// the web board, is told as it lands, then the computer's answer with the child's turn;
    /// the table's screen, its board's page and its notifications, reads whole.
    void boardMoveIsTold(ScreenReader &reader)
    {
        // From the shelf, through the strip's first tab.
        std::optional<QRect> shelf;
        QVERIFY2(readUntil([&] {
                     shelf = reader.findButtonIn(Driver::application, QStringLiteral("小游戏标签页"), QStringLiteral("小游戏"));
                     return shelf.has_value();
                 }),
                 "no catalogue tab in the games' strip");
        m_driver.input().click(shelf->center(), 1);
        m_driver.waitFor(reader, QStringLiteral("纸上军棋"));
        m_driver.clickButton(reader, QStringLiteral("五子棋"));
        m_driver.clickButton(reader, QStringLiteral("和电脑对战"));
        std::optional<QRect> pane;
        QVERIFY2(readUntil([&] {
                     pane = reader.find(Driver::application, QStringLiteral("panel"), QStringLiteral("棋盘"));
                     return pane && Driver::shows(reader.controls(Driver::application), QStringLiteral("第8行第8列，空"));
                 }),
                 "the Gomoku board was never read");
        ScreenReaderEvents events(reader);
        // Into the page on its margin, Tab to the board's middle, one to the right, Enter.
        m_driver.input().click(QPoint(pane->left() + 4, pane->center().y()), 1);
        QTest::qWait(300);
        m_driver.input().tap(XKeyInjector::Tab);
        QTest::qWait(300);
        m_driver.input().tap(XKeyInjector::Right);
        QTest::qWait(300);
        m_driver.input().tap(XKeyInjector::Return);
        const auto answered = [&] {
            const QStringList news = events.notifications();
            return std::any_of(news.cbegin(), news.cend(), [](const QString &text) {
                return text.startsWith(QStringLiteral("白子落在第")) && text.endsWith(QStringLiteral("。轮到你走棋。"));
            });
        };
        QVERIFY2(readUntil(answered), qPrintable(events.notifications().join(u'|')));
        if (!events.told(QStringLiteral("黑子落在第8行第9列。")))
            m_unread.append(QStringLiteral("小游戏：五子棋: the child's stone was not told (%1)").arg(events.notifications().join(u'|')));
        judge(reader, QStringLiteral("小游戏：五子棋（电脑应了一手）"));
    }

    /// With the pointer resting on `place`, a tool tip saying `text` shows, alone, and is read;
    /// it is photographed in each theme (the pointer goes back to it after each theme's click).
    void toolTipOf(ScreenReader &reader, const QRect &place, const QString &text)
    {
        const auto tipShows = [&] {
            const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
            return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
                return control.role == QStringLiteral("tool tip") && control.name == text;
            });
        };
        for (const QString &theme : walkThemes) {
            m_driver.clickButton(reader, theme);
            QTest::qWait(800);
            m_driver.input().moveTo(place.center() + QPoint(1, 0));
            m_driver.input().moveTo(place.center());
            if (!readUntil(tipShows)) {
                m_unread.append(QStringLiteral("小游戏: no tool tip '%1' is read in %2").arg(text, theme));
                break;
            }
            judge(reader, QStringLiteral("小游戏：工具提示（") + theme + u'）');
            const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
            const auto tips = std::count_if(controls.cbegin(), controls.cend(), [](const ScreenReader::Control &control) {
                return control.role == QStringLiteral("tool tip");
            });
            if (tips != 1)
                m_unread.append(QStringLiteral("小游戏: %1 tool tips show at once over '%2'").arg(tips).arg(text));
            QDir().mkpath(QStringLiteral(KIVORA_SCREENSHOT_DIR));
            m_probe.grab(m_window).save(QStringLiteral(KIVORA_SCREENSHOT_DIR "/walk-tool-tip-%1.png").arg(theme));
        }
        m_driver.clickButton(reader, walkThemes.constFirst());
        QTest::qWait(500);
    }

    /// Fills the code with different fruits and tries it; the try's line is read.
    void guessTheFruitCode(ScreenReader &reader)
    {
        static const QStringList fruits{QStringLiteral("苹果"), QStringLiteral("梨"), QStringLiteral("葡萄"),
                                        QStringLiteral("樱桃"), QStringLiteral("柠檬"), QStringLiteral("桃子")};
        for (const QString &fruit : fruits) {
            if (!Driver::nameStartingWith(reader.controls(Driver::application), QStringLiteral("密码第")).has_value()
                || !hasEmptySlot(reader))
                break;
            m_driver.clickNamed(reader, fruit, ScreenReader::button);
        }
        m_driver.clickButton(reader, QStringLiteral("试密码"));
        QVERIFY2(readStartingWith(reader, QStringLiteral("位置对 ")), "the result of the try is not read");
        judge(reader, QStringLiteral("小游戏：水果密码（试过一次）"));
    }

    bool hasEmptySlot(ScreenReader &reader)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        return std::any_of(controls.cbegin(), controls.cend(), [](const ScreenReader::Control &control) {
            return control.name.startsWith(QStringLiteral("密码第")) && control.name.endsWith(QStringLiteral("待填"));
        });
    }

    /// The wish shop with the parents' gift and the reward, then the gift ordered.
    void wishShop(ScreenReader &reader)
    {
        m_driver.clickButton(reader, QStringLiteral("我的奖励"));
        m_driver.waitFor(reader, QStringLiteral("心愿小铺"));
        expectRead(reader, QStringLiteral("我的奖励"), walkGift);
        judge(reader, QStringLiteral("我的奖励"));
        m_driver.clickButton(reader, QStringLiteral("兑换"));
        m_driver.waitFor(reader, QStringLiteral("确认兑换"));
        judge(reader, QStringLiteral("我的奖励：确认兑换"));
        m_driver.clickButton(reader, QStringLiteral("确认兑换"));
        expectRead(reader, QStringLiteral("我的奖励：已兑换"), QStringLiteral("已兑换") + walkGift + QStringLiteral("，等待家长交付。"));
        judge(reader, QStringLiteral("我的奖励：已兑换"));
        photograph(reader, QStringLiteral("wish-shop-ordered"));
    }

    /// The window in each theme, saved as "walk-<name>-<theme>.png" beside the other tests'
    /// pictures for a person to look at; the first theme is chosen again after.
    void photograph(ScreenReader &reader, const QString &name)
    {
        QDir().mkpath(QStringLiteral(KIVORA_SCREENSHOT_DIR));
        for (const QString &theme : walkThemes) {
            m_driver.clickButton(reader, theme);
            QTest::qWait(1500);
            expectChosen(reader, theme);
            m_probe.grab(m_window).save(QStringLiteral(KIVORA_SCREENSHOT_DIR "/walk-%1-%2.png").arg(name, theme));
        }
        m_driver.clickButton(reader, walkThemes.constFirst());
        QTest::qWait(500);
    }

    /// After a click on the theme `theme`, the reader hears it checked and the others not.
    void expectChosen(ScreenReader &reader, const QString &theme)
    {
        for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
            if (walkThemes.contains(control.name) && control.has(ScreenReader::Checked) != (control.name == theme))
                m_unread.append(QStringLiteral("theme '%1' after choosing '%2': checked is not heard right")
                                    .arg(control.name, theme));
        }
    }

    /// A line the screen reader must read on `screen`.
    void expectRead(ScreenReader &reader, const QString &screen, const QString &line)
    {
        if (!readUntil([&] { return Driver::shows(reader.controls(Driver::application), line); }))
            m_unread.append(screen + QStringLiteral(": '") + line + QStringLiteral("' is not read"));
    }

    /// A line starting with `start` the screen reader must read on `screen`.
    void expectStartingWith(ScreenReader &reader, const QString &screen, const QString &start)
    {
        if (!Driver::nameStartingWith(reader.controls(Driver::application), start))
            m_unread.append(screen + QStringLiteral(": no line starting '") + start + QStringLiteral("' is read"));
    }

    /// The first name starting with `start` once one is read; none after the reader's limit.
    static std::optional<QString> readStartingWith(ScreenReader &reader, const QString &start)
    {
        std::optional<QString> name;
        readUntil([&] { return (name = Driver::nameStartingWith(reader.controls(Driver::application), start)).has_value(); });
        return name;
    }

    /// Asks `condition` until it holds or the reader's limit passed, on the wall clock.
    static bool readUntil(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(Driver::readerLimitMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(300);
        }
        return true;
    }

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
        wholeRowsAtTheDefaultSize(reader);
        for (const QString &page : std::as_const(pages)) {
            m_driver.clickButton(reader, page);
            QTest::qWait(1500);
            judge(reader, QStringLiteral("学习窗口：") + page);
            photograph(reader, QStringLiteral("page-") + page);
            if (page == QStringLiteral("文件库"))
                fileChooser(reader);
        }
    }

    /// At the window's default size every row of the side column shows whole above its foot
    /// (the theme picker), where a click at its middle reaches it.
    void wholeRowsAtTheDefaultSize(ScreenReader &reader)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        const auto foot = std::find_if(controls.cbegin(), controls.cend(), [](const ScreenReader::Control &control) {
            return control.name == QStringLiteral("外观主题");
        });
        QVERIFY2(foot != controls.cend(), "no theme picker at the side column's foot");
        for (const ScreenReader::Control &control : controls) {
            if (control.role == ScreenReader::button && control.has(ScreenReader::Selectable)
                && control.place.bottom() >= foot->place.top() - 8)
                m_unread.append(QStringLiteral("学习窗口: the row '%1' is cut off by the side column's foot").arg(control.name));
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

        // Tall enough that every row of the centre's menu shows whole, and inside the screen.
        const std::optional<uint32_t> settings = m_probe.findWindow(QStringLiteral("设置"));
        QVERIFY2(settings, "no settings window");
        m_probe.setGeometry(*settings, QRect(960, 0, 940, 1150));
        QTRY_COMPARE_WITH_TIMEOUT(m_probe.size(*settings), QSize(940, 1150), 5000);
        QTest::qWait(500);
        const QStringList shown = sections(reader);
        QVERIFY2(shown.size() >= 3, qPrintable(shown.join(u' ')));
        for (const QString &section : shown) {
            // The row of the centre's menu, not a control of the same name elsewhere (the
            // learning window's 连接家人 and 视频库).
            const std::optional<QRect> row = sectionRow(reader, section);
            QVERIFY2(row, qPrintable(section));
            m_driver.input().click(row->center(), 1);
            QTest::qWait(1500);
            if (!sectionIsChosen(reader, section))
                m_unread.append(QStringLiteral("家长中心: a click on '%1' does not open it").arg(section));
            judge(reader, QStringLiteral("家长中心：") + section);
            if (section == emergencySection)
                childOnTheEmergencyPanel(reader);
            if (section == assistantSection)
                providerMenu(reader);
        }
    }

    /// The child's "上传文件" opens the file chooser: Qt's own texts in it are Chinese. Escape
    /// closes it.
    void fileChooser(ScreenReader &reader)
    {
        std::optional<ScreenReader::Control> opener;
        readUntil([&] {
            for (const ScreenReader::Control &control : reader.controls(Driver::application)) {
                if (control.role == ScreenReader::button && control.name == QStringLiteral("上传文件"))
                    opener = control;
            }
            return opener.has_value();
        });
        if (!opener || !opener->has(ScreenReader::Enabled)) {
            m_unread.append(QStringLiteral("文件库: no enabled '上传文件' opens the file chooser"));
            return;
        }
        m_driver.input().click(opener->place.center(), 1);
        QTest::qWait(2500);
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        for (const QString &line : {QStringLiteral("取消"), QStringLiteral("打开")}) {
            if (!Driver::shows(controls, line))
                m_unread.append(QStringLiteral("文件选择: no '%1'").arg(line));
        }
        for (const QString &english : {QStringLiteral("Cancel"), QStringLiteral("Open"), QStringLiteral("Filter")}) {
            if (Driver::shows(controls, english))
                m_unread.append(QStringLiteral("文件选择: Qt's '%1' is read in English").arg(english));
        }
        QDir().mkpath(QStringLiteral(KIVORA_SCREENSHOT_DIR));
        m_probe.grab(m_window).save(QStringLiteral(KIVORA_SCREENSHOT_DIR "/walk-file-chooser.png"));
        m_driver.input().tap(XKeyInjector::Escape);
        QTest::qWait(800);
    }

    /// The AI settings' menu of services to add a connection for: its rows are read as menu
    /// items by name. Escape closes it.
    void providerMenu(ScreenReader &reader)
    {
        m_driver.clickNamed(reader, QStringLiteral("添加配置"), ScreenReader::button);
        const auto isProvider = [](const ScreenReader::Control &control) {
            return control.role == QStringLiteral("menu item") && control.name == QStringLiteral("自定义");
        };
        if (!readUntil([&] {
                const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
                return std::any_of(controls.cbegin(), controls.cend(), isProvider);
            })) {
            m_unread.append(QStringLiteral("AI 设置: the menu of '添加配置' shows no menu item '自定义'"));
            return;
        }
        judge(reader, QStringLiteral("家长中心：AI 设置：添加配置"));
        const std::optional<uint32_t> settings = m_probe.findWindow(QStringLiteral("设置"));
        QVERIFY2(settings, "no settings window");
        QDir().mkpath(QStringLiteral(KIVORA_SCREENSHOT_DIR));
        if (!m_probe.grab(*settings).save(QStringLiteral(KIVORA_SCREENSHOT_DIR "/walk-ai-provider-menu.png")))
            qWarning("the settings window could not be photographed");
        // Escape reaches the menu in the window that has the keyboard.
        m_driver.input().focus(*settings);
        m_driver.input().tap(XKeyInjector::Escape);
        if (!readUntil([&] {
                const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
                return std::none_of(controls.cbegin(), controls.cend(), isProvider);
            }))
            m_unread.append(QStringLiteral("AI 设置: Escape does not close the menu of '添加配置'"));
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

    /// Whether the parent centre's menu reads the row `section` as the chosen one.
    bool sectionIsChosen(ScreenReader &reader, const QString &section)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        return std::any_of(controls.cbegin(), controls.cend(), [&](const ScreenReader::Control &control) {
            return control.name == section && AccessibilityAudit::isInteractive(control)
                && control.has(ScreenReader::Selected);
        });
    }

    /// Where the row `section` of the parent centre's menu is.
    std::optional<QRect> sectionRow(ScreenReader &reader, const QString &section)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        for (const int index : menuRows(controls)) {
            if (controls.at(index).name == section)
                return controls.at(index).place;
        }
        return std::nullopt;
    }

    /// The rows of the parent centre's menu.
    QStringList sections(ScreenReader &reader)
    {
        const QList<ScreenReader::Control> controls = reader.controls(Driver::application);
        QStringList names;
        for (const int index : menuRows(controls))
            names.append(controls.at(index).name);
        return names;
    }

    /// The indexes in `controls` of the interactive rows inside the parent centre's menu.
    static QList<int> menuRows(const QList<ScreenReader::Control> &controls)
    {
        int menu = -1;
        QList<int> rows;
        for (int index = 0; index < controls.size(); ++index) {
            if (controls.at(index).name == centreMenu && menu < 0)
                menu = index;
            int holder = controls.at(index).container;
            while (holder > menu)
                holder = controls.at(holder).container;
            if (menu >= 0 && holder == menu && index != menu && AccessibilityAudit::isInteractive(controls.at(index)))
                rows.append(index);
        }
        return rows;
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
    XWindowProbe m_probe;
    AccessibilityAudit m_audit;
    /// What reports the keyboard's focus, step by step.
    AccessibilityAudit m_focusAudit;
    bool m_missingLetterSeen = false;
    /// Lines the child must hear that the reader does not read.
    QStringList m_unread;
    /// What the keyboard alone could not reach or open.
    QStringList m_keyboardFaults;
    /// The keys each step of a task by keyboard took.
    QStringList m_stepKeys;

    /// Fields that give the reader what was typed into a PIN field.
    QStringList m_revealed;
    uint32_t m_window = 0;
    QString m_clockOffset;
    int m_clockSeconds = 0;
};

KIVORA_REGISTER_TEST(ScreenReaderWalkTest)
#include "ScreenReaderWalkTest.moc"
