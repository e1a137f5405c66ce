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
#include "KivoraCore/Wallet/GiftItem.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>


using namespace kivora;
using namespace kivora::test;

namespace {

const QString walletChild = QStringLiteral("小禾");
const QString walletParentPIN = QStringLiteral("1357");
const QString walletGift = QStringLiteral("恐龙拼图");
const QString walletRewardNote = QStringLiteral("按时完成作业");
constexpr qint64 walletReward = 30;
constexpr qint64 walletGiftPrice = 8;
constexpr qint64 walletMinutes = 5;


/// The profiles of this computer, opened with the device's wallet key as the program opens them.
ChildProfiles walletProfiles()
{
    return ChildProfiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
}

/// The activity journal of the data folder as it stands.
QByteArray walletJournal()
{
    QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The first event of `kind` in `events`; fails the test when there is none.
const WalletEvent *walletEventOf(const QList<WalletEvent> &events, WalletEvent::Kind kind)
{
    const auto found = std::find_if(events.cbegin(), events.cend(),
                                     [kind](const WalletEvent &event) { return event.kind == kind; });
    return found == events.cend() ? nullptr : &*found;
}

} // namespace

/// An independent child spends wish tickets in the real program: the today page greets the
/// child with the ticket figures and the parent's latest reward, the header's avatar button
/// opens the avatar chooser, the child buys viewing minutes and orders a gift through the
/// dashboard's confirmation sheet, and both purchases stand in the signed ledger
/// afterwards. The today page and the dashboard are photographed at the smallest window
/// size in each theme.
class LearningWalletTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_display.isConnected(), "no X display: run this test under xvfb-run");
        QVERIFY(m_input.isConnected());
    }

    void childSpendsTicketsOnTheDashboard()
    {
        DesktopSession desktop;
        QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
        desktop.enter();
        const QUuid child = LearningDesktop::setUpComputer(walletParentPIN, walletChild);
        {
            // The parents' catalogue (a gift, and viewing hours all day long) and a reward
            // for homework, stored before the program starts.
            ChildProfiles profiles = walletProfiles();
            const std::shared_ptr<TrainingStore> store = profiles.store(child);
            const RewardCatalog before = store->appliedRules().catalog();
            RewardCatalog catalog = before;
            catalog.opens = 0;
            catalog.closes = 0;
            catalog.gifts.append(GiftItem::make(walletGift, walletGiftPrice, 2));
            store->saveCatalogEdit(RewardCatalogEdit::between(before, catalog));
            store->localAdjustment(walletReward, walletRewardNote, QUuid::createUuid(), Date::now());
        }
        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        QVERIFY(reader.isConnected());
        LearningDesktop window(reader, m_input, m_display);

        KivoraProcess kivora(QStringList{});
        QVERIFY(kivora.startOnDesktop(desktop));
        window.findWindow(kivora);
        if (QTest::currentTestFailed())
            return;
        // The child is signed in and the today page shown once the journal says so.
        QVERIFY2(LearningDesktop::waitUntil([] { return walletJournal().contains("学习大厅"); }, 30000),
                 "the today page was never shown");
        for (const auto &step : {&LearningWalletTest::todayPageShowsTheDay,
                                 &LearningWalletTest::headerAvatarOpensTheChooser,
                                 &LearningWalletTest::dashboardSellsMinutesAndGifts}) {
            if (QTest::currentTestFailed())
                return;
            (this->*step)(window);
        }
        if (QTest::currentTestFailed())
            return;
        window.quitWithPIN(kivora, walletParentPIN);
        if (QTest::currentTestFailed())
            return;

        // Both purchases stand in the ledger, whose signatures still hold.
        ChildProfiles profiles = walletProfiles();
        const std::shared_ptr<TrainingStore> store = profiles.store(child);
        QVERIFY(store->isLocalWalletIntact());
        const QList<WalletEvent> events = store->walletEvents(std::nullopt).result();
        const WalletEvent *minutes = walletEventOf(events, WalletEvent::Kind::redeem);
        QVERIFY(minutes);
        QCOMPARE(minutes->seconds, walletMinutes * 60);
        QVERIFY(minutes->stars < 0);
        const WalletEvent *order = walletEventOf(events, WalletEvent::Kind::order);
        QVERIFY(order);
        QCOMPARE(order->stars, -walletGiftPrice);
        QVERIFY2(order->note.contains(walletGift), qPrintable(order->note));
        QCOMPARE(store->rewardReport().orders.size(), 1);
        qint64 balance = 0;
        for (const WalletEvent &event : events)
            balance += event.stars;
        QCOMPARE(balance, walletReward + minutes->stars - walletGiftPrice);
    }

private:
    // The greeting with the child's name, today's ticket figures, the balance and the
    // parent's reward with its reason; then a picture of the page in each theme.
    void todayPageShowsTheDay(LearningDesktop &window)
    {
        // The greeting word depends on the hour: any of the four, followed by the name.
        const auto greeted = [&] {
            const QStringList names = window.describe().split(QStringLiteral(" | "));
            return std::any_of(std::begin(walletGreetings), std::end(walletGreetings), [&](const char *word) {
                return names.contains(QString::fromUtf8(word) + QStringLiteral("，") + walletChild);
            });
        };
        QVERIFY2(LearningDesktop::waitUntil(greeted, 30000),
                 qPrintable(QStringLiteral("no greeting among: ") + window.describe()));
        window.waitFor(QStringLiteral("今日攒券 0 / %1 张").arg(RewardRules().learningCap));
        window.waitFor(QStringLiteral("%1 张心愿券").arg(walletReward));
        window.waitFor(QStringLiteral("家长奖励了你 %1 张心愿券").arg(walletReward));
        // The reward's note names who gave it.
        window.waitFor(QStringLiteral("本机家长 · ") + walletRewardNote);

        m_display.resize(window.window(), QSize(920, 640));
        QTRY_COMPARE_WITH_TIMEOUT(m_display.size(window.window()), QSize(920, 640), 5000);
        window.photographInEachTheme(QStringLiteral("today"));
    }

    void headerAvatarOpensTheChooser(LearningDesktop &window)
    {
        const QString title = walletChild + QStringLiteral("的头像");
        window.clickButton(QStringLiteral("更换头像"));
        window.waitFor(title);
        window.clickButton(QStringLiteral("取消"));
        QVERIFY2(LearningDesktop::waitUntil([&] { return !window.shows(title); }, 10000),
                 "the avatar chooser stayed open");
    }

    // Five minutes of viewing, then the gift, each through the confirmation sheet.
    void dashboardSellsMinutesAndGifts(LearningDesktop &window)
    {
        window.clickButton(QStringLiteral("我的奖励"));
        window.waitFor(QStringLiteral("心愿小铺"));
        window.photographInEachTheme(QStringLiteral("dashboard"));
        window.clickButton(QStringLiteral("兑换 %1 分钟").arg(walletMinutes));
        confirmPurchase(window);
        window.clickButton(QStringLiteral("兑换"));
        confirmPurchase(window);
    }

    void confirmPurchase(LearningDesktop &window)
    {
        window.clickButton(QStringLiteral("确认兑换"));
        // While the purchase is stored the button reads "兑换中…"; the sheet closes when it is done.
        const auto sheetOpen = [&] {
            return window.shows(QStringLiteral("确认兑换")) || window.shows(QStringLiteral("兑换中…"));
        };
        QVERIFY2(LearningDesktop::waitUntil([&] { return !sheetOpen(); }, 15000), "the confirmation sheet stayed open");
    }

    static constexpr const char *walletGreetings[] = {"早上好", "中午好", "下午好", "晚上好"};

    XWindowProbe m_display;
    XKeyInjector m_input;
};

KIVORA_REGISTER_TEST(LearningWalletTest)
#include "LearningWalletTest.moc"
