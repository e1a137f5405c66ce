#include "tests/e2e/KivoraProcess.h"
#include "tests/e2e/LearningDesktop.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XKeyInjector.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

using namespace kivora;
using namespace kivora::test;

namespace {

const QString rewardsChild = QStringLiteral("小禾");
const QString rewardsParentPIN = QStringLiteral("2580");
const QString rewardsGift = QStringLiteral("拼图");
constexpr qint64 rewardsStartingTickets = 30;
constexpr qint64 rewardsGiftPrice = 10;

QByteArray rewardsJournal()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A photo of the gift, the only file in the desktop's pictures folder, where the
/// program's file dialog opens.
void putGiftPhotoInPictures()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QVERIFY(QDir().mkpath(folder));
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(QColor(250, 200, 80));
    QPainter painter(&photo);
    for (int x = 0; x < photo.width(); x += 100)
        painter.fillRect(x, 0, 50, photo.height(), QColor(40, 120, 200));
    painter.end();
    QVERIFY(photo.save(QDir(folder).filePath(QStringLiteral("puzzle.jpg")), "JPEG", 90));
}

} // namespace

/// A parent gives the child everything the wish tickets buy, in the real program on a
/// desktop with a session bus and a keyring: in the unlocked parent settings the parent
/// adds the gift "拼图" for 10 tickets with a picture from the pictures folder, sets the
/// minute price and the daily viewing limits and raises the typing cap. The signed-in
/// child's shop shows the gift, its picture and the new price at once; the child orders
/// the gift; the parent finds the order in the ledger view and hands it over in the gifts
/// section. Everything stands in the signed ledger, the sealed rules and the journal.
class RewardControlsDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void parentSetsRewardsAndHandsOverTheGift()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        const QUuid child = LearningDesktop::setUpComputer(rewardsParentPIN, rewardsChild);
        {
            ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
            profiles.store(child)->localAdjustment(rewardsStartingTickets, QStringLiteral("读完一本书"),
                                                   QUuid::createUuid(), Date::now());
        }
        putGiftPhotoInPictures();
        if (QTest::currentTestFailed())
            return;

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);
        m_reader = &reader;
        m_window = &window;
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        QVERIFY(kivora.startOnDesktop(desktop));
        window.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(LearningDesktop::waitUntil([] { return rewardsJournal().contains("学习大厅"); }, 30000),
                 "the child was never signed in");
        // The child's window on the left, the parent's settings beside it.
        m_display.setGeometry(window.window(), QRect(0, 0, 940, 1100));
        window.clickButton(QStringLiteral("我的奖励"));
        window.waitFor(QStringLiteral("心愿小铺"));

        openParentSettings();
        for (const auto &step : {&RewardControlsDesktopTest::addTheGiftAndViewingRules,
                                 &RewardControlsDesktopTest::raiseTheTypingCap}) {
            if (QTest::currentTestFailed())
                return;
            (this->*step)();
        }
        if (QTest::currentTestFailed())
            return;

        // The child's shop follows at once: the gift with its picture and the new price.
        const QString price = QStringLiteral("视频观看时长，每分钟 2 张心愿券");
        QVERIFY2(LearningDesktop::waitUntil([&] { return showsContaining(price); }, 30000),
                 qPrintable(window.describe()));
        window.waitFor(rewardsGift + QStringLiteral("的图片"));
        window.clickButton(QStringLiteral("兑换"));
        window.clickButton(QStringLiteral("确认兑换"));
        QVERIFY2(LearningDesktop::waitUntil([&] { return !window.shows(QStringLiteral("确认兑换")); }, 15000),
                 "the confirmation sheet stayed open");
        const QString waiting = QStringLiteral("已兑换") + rewardsGift + QStringLiteral("，等待家长交付。");
        window.waitFor(waiting);

        handOverInTheGiftsSection();
        if (QTest::currentTestFailed())
            return;
        // Handed over, the order no longer waits: the child's page stops saying it does.
        QVERIFY2(LearningDesktop::waitUntil([&] { return !window.shows(waiting); }, 20000),
                 "the child's page still says the gift waits for delivery");
        window.photographInEachTheme(QStringLiteral("rewards-after-delivery"));
        window.quitWithPIN(kivora, rewardsParentPIN);
        if (QTest::currentTestFailed())
            return;
        checkWhatWasStored(child);
    }

private:
    /// The program's menu "设置…", unlocked with the parent PIN, moved beside the child's window.
    void openParentSettings()
    {
        clickNamed(QStringLiteral("Kivora"), QStringLiteral("menu bar"));
        clickNamed(QStringLiteral("设置…"));
        std::optional<uint32_t> settings;
        QTRY_VERIFY_WITH_TIMEOUT((settings = m_display.findWindow(QStringLiteral("设置"))).has_value(), 20000);
        m_display.setGeometry(*settings, QRect(960, 0, 940, 1150));
        m_settingsWindow = *settings;
        clickNamed(QStringLiteral("解锁家长设置"));
        waitFor(QStringLiteral("请输入管理员 PIN"));
        QTRY_VERIFY_WITH_TIMEOUT(m_reader->find(LearningDesktop::application, ScreenReader::button,
                                                QStringLiteral("确认")).has_value(), 20000);
        QTest::qWait(300);
        m_input.typeDigits(rewardsParentPIN);
        m_input.tap(XKeyInjector::Return);
        waitFor(QStringLiteral("家长管理菜单"));
        clickNamed(QStringLiteral("礼品与兑换"));
        waitFor(QStringLiteral("心愿券余额 %1 张 · 今日学习获得 0 张").arg(rewardsStartingTickets));
    }

    /// The gift page of the catalogue sheet: price 2 a minute, 31 and 61 minutes a day, and
    /// the gift with its picture; saved, the sheet closes.
    void addTheGiftAndViewingRules()
    {
        clickNamed(QStringLiteral("管理礼品与观看设置"));
        waitFor(QStringLiteral("每分钟 1 张心愿券"));
        clickNamed(QStringLiteral("每分钟心愿券 增加"));
        clickNamed(QStringLiteral("工作日上限 增加"));
        clickNamed(QStringLiteral("周末上限 增加"));
        waitFor(QStringLiteral("每分钟 2 张心愿券"));
        clickNamed(QStringLiteral("添加礼品"), QString(), true);
        clickNamed(QStringLiteral("礼品名称"), QString(), true);
        // Without a window manager the keys go where the test sends the focus.
        m_input.focus(*m_settingsWindow);
        QVERIFY(m_input.typeText(rewardsGift));
        waitFor(rewardsGift);
        photographParentInEachTheme(QStringLiteral("gift-sheet"));
        clickNamed(QStringLiteral("选择礼品图片…"), QString(), true);
        // The desktop's file dialog opens in the pictures folder, with the one photo there.
        clickNamed(QStringLiteral("puzzle.jpg"));
        clickNamed(QStringLiteral("打开"), ScreenReader::button);
        QVERIFY2(LearningDesktop::waitUntil([&] { return shows(QStringLiteral("移除图片")); }, 20000),
                 "the gift's picture was not taken");
        clickNamed(QStringLiteral("保存"), ScreenReader::button);
        QVERIFY2(LearningDesktop::waitUntil([&] { return !shows(QStringLiteral("礼品与观看设置")); }, 20000),
                 "the catalogue sheet stayed open");
    }

    /// The learning sheet: the typing and reading cap from 25 to 30.
    void raiseTheTypingCap()
    {
        clickNamed(QStringLiteral("学习奖励规则"));
        waitFor(rewardsChild + QStringLiteral("的学习奖励规则"));
        for (int step = 0; step < 5; ++step)
            clickNamed(QStringLiteral("打字和阅读 增加"));
        waitFor(QStringLiteral("打字和阅读  30"));
        photographParentInEachTheme(QStringLiteral("learning-sheet"));
        clickNamed(QStringLiteral("保存"), ScreenReader::button);
        QVERIFY2(LearningDesktop::waitUntil([&] { return !shows(rewardsChild + QStringLiteral("的学习奖励规则")); },
                                            20000),
                 "the learning sheet stayed open");
    }

    /// The order in the ledger view, then handed over from the gifts section.
    void handOverInTheGiftsSection()
    {
        clickNamed(QStringLiteral("心愿券流水"));
        QVERIFY2(LearningDesktop::waitUntil([&] { return showsContaining(rewardsGift); }, 20000),
                 "the order is not in the ledger view");
        QVERIFY2(showsContaining(QStringLiteral("%1 张").arg(rewardsGiftPrice)), "the order's tickets are not shown");
        clickNamed(QStringLiteral("礼品与兑换"));
        waitFor(rewardsGift + QStringLiteral(" · %1 张心愿券").arg(rewardsGiftPrice));
        clickNamed(QStringLiteral("已交付"), ScreenReader::button);
        QVERIFY2(LearningDesktop::waitUntil([&] { return shows(QStringLiteral("已当面交付")); }, 20000),
                 "the order was not handed over");
        photographParentInEachTheme(QStringLiteral("gifts-section"));
    }

    void checkWhatWasStored(const QUuid &child)
    {
        ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
        const std::shared_ptr<TrainingStore> store = profiles.store(child);
        QVERIFY(store->isLocalWalletIntact());
        const RewardRules rules = store->appliedRules();
        QCOMPARE(rules.starPrice, 2);
        QCOMPARE(rules.weekdayMinutes, 31);
        QCOMPARE(rules.weekendMinutes, 61);
        QCOMPARE(rules.typingCap, 30);
        QCOMPARE(rules.gifts.size(), 1);
        const GiftItem &gift = rules.gifts.constFirst();
        QCOMPARE(gift.name, rewardsGift);
        QCOMPARE(gift.price, rewardsGiftPrice);
        QVERIFY(gift.thumbnail.has_value());
        QVERIFY(gift.thumbnail->size() <= 32768);
        QBuffer picture;
        picture.setData(*gift.thumbnail);
        QImageReader reader(&picture);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(224, 168));

        const QList<WalletEvent> events = store->walletEvents(std::nullopt).result();
        const auto kindCount = [&](WalletEvent::Kind kind) {
            return std::count_if(events.cbegin(), events.cend(),
                                 [kind](const WalletEvent &event) { return event.kind == kind; });
        };
        QCOMPARE(kindCount(WalletEvent::Kind::order), 1);
        QCOMPARE(kindCount(WalletEvent::Kind::delivery), 1);
        qint64 balance = 0;
        for (const WalletEvent &event : events)
            balance += event.stars;
        QCOMPARE(balance, rewardsStartingTickets - rewardsGiftPrice);
        QCOMPARE(store->rewardReport().orders.constFirst().message, QStringLiteral("已当面交付"));
        QVERIFY(rewardsJournal().contains("调整学习奖励规则"));
    }

    bool shows(const QString &name)
    {
        const QList<ScreenReader::Control> controls = m_reader->controls(LearningDesktop::application);
        return std::any_of(controls.cbegin(), controls.cend(),
                           [&](const ScreenReader::Control &control) { return control.name == name; });
    }

    bool showsContaining(const QString &text)
    {
        const QList<ScreenReader::Control> controls = m_reader->controls(LearningDesktop::application);
        return std::any_of(controls.cbegin(), controls.cend(),
                           [&](const ScreenReader::Control &control) { return control.name.contains(text); });
    }

    void waitFor(const QString &name)
    {
        QVERIFY2(LearningDesktop::waitUntil([&] { return shows(name); }, 20000), qPrintable(name));
    }

    /// Clicks the control named `name` (with the role `role`, when one is given) in the
    /// parent's window; with `scroll`, the sheet's page is turned down until it shows.
    void clickNamed(const QString &name, const QString &role = QString(), bool scroll = false)
    {
        std::optional<QRect> place;
        const auto locate = [&] {
            for (const ScreenReader::Control &control : m_reader->controls(LearningDesktop::application)) {
                if (control.name == name && !control.place.isEmpty() && (role.isEmpty() || control.role == role)
                    && (!m_settingsWindow || control.place.left() >= 950)
                    && (!scroll || sheetPage().contains(control.place))) {
                    place = control.place;
                    return true;
                }
            }
            return false;
        };
        for (int turn = 0; scroll && turn < 20 && !LearningDesktop::waitUntil(locate, 1000); ++turn)
            turnSheetDown();
        if (!LearningDesktop::waitUntil(locate, 20000)) {
            photographParentWindow(name);
            QFAIL(qPrintable(QStringLiteral("nothing named %1").arg(name)));
        }
        // A page still gliding after the wheel moves the control: click where it stays.
        for (std::optional<QRect> before; before != place;) {
            before = place;
            QTest::qWait(400);
            locate();
        }
        m_input.click(place->center(), 1);
        QTest::qWait(300);
    }

    /// A picture of the parent's window beside the test's screenshots, to see what it showed.
    void photographParentWindow(const QString &name)
    {
        if (!m_settingsWindow)
            return;
        QDir().mkpath(QStringLiteral(KIVORA_SCREENSHOT_DIR));
        m_display.grab(*m_settingsWindow).save(QStringLiteral(KIVORA_SCREENSHOT_DIR "/reward-controls-%1.png").arg(name));
    }

    /// The part of the sheet's page on screen: the reader also lists controls scrolled out
    /// of it. The sheet is 610 high, centred in the parent's window, under its 60-high title row.
    static QRect sheetPage()
    {
        const int sheetTop = (1150 - 610) / 2;
        return QRect(960, sheetTop + 60, 940, 610 - 60 - 18);
    }

    /// The parent's window photographed in each theme, chosen in the child's window.
    void photographParentInEachTheme(const QString &name)
    {
        for (const QString &theme : LearningDesktop::themes) {
            m_window->clickButton(theme);
            QTest::qWait(1500);
            photographParentWindow(name + u'-' + theme);
        }
        m_window->clickButton(LearningDesktop::themes.constFirst());
        QTest::qWait(500);
    }

    /// Three wheel notches down in the middle of the parent's window.
    void turnSheetDown()
    {
        const QPoint middle(960 + 940 / 2, 1150 / 2);
        for (int notch = 0; notch < 3; ++notch) {
            m_input.click(middle, 5);
            QTest::qWait(40);
        }
        QTest::qWait(300);
    }

    XWindowProbe m_display;
    XKeyInjector m_input;
    ScreenReader *m_reader = nullptr;
    LearningDesktop *m_window = nullptr;
    std::optional<uint32_t> m_settingsWindow;
};

KIVORA_REGISTER_TEST(RewardControlsDesktopTest)
#include "RewardControlsDesktopTest.moc"
