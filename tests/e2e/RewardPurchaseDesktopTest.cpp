#include "tests/Kivora/LibraryMedia/LibraryMediaVideos.h"
#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"
#include "tests/e2e/FamilyDesktopDriver.h"
#include "tests/e2e/HouseholdComputer.h"
#include "tests/e2e/KivoraProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/XWindowProbe.h"

#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraPlatform/Cloud/CloudFolder.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace kivora;
using namespace kivora::test;
using Driver = FamilyDesktopDriver;

namespace {

const QString purchaseParentPIN = QStringLiteral("2468");
const QString purchaseChild = QStringLiteral("小明");
const QString rewardVideo = QStringLiteral("小猫钓鱼");
/// Seconds of the reward video: long enough to raise the PIN sheet over it, short enough to
/// be watched to its end.
constexpr int rewardVideoSeconds = 12;
/// Tickets the parents give on their phone; at 1 ticket a minute, 5 minutes leave 15.
constexpr int parentsTickets = 20;
/// The program's pause between two refresh passes, set short for the test.
constexpr int purchaseRefreshPeriodMs = 3000;
/// One sync pass of the program or the parents' side on a loaded machine.
constexpr int purchasePassMs = 60000;
/// How long the PIN sheet stays up over the paused video.
constexpr int sheetUpMs = 8000;

/// A signed event of the child's ledger, read with sqlite3.
struct PurchaseLedgerEvent {
    QString kind;
    qint64 stars = 0;
    qint64 seconds = 0;
};

/// The family child's profile as the program stored it.
std::optional<ChildProfile> familyProfile()
{
    ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, std::nullopt, false);
    for (const ChildProfile &profile : profiles.profiles()) {
        if (profile.name == purchaseChild && profile.family)
            return profile;
    }
    return std::nullopt;
}

/// Every event of the child's signed ledger, in stored order, read with sqlite3.
QList<PurchaseLedgerEvent> purchaseLedger(const QUuid &child)
{
    QProcess sqlite;
    const QString database =
        QDir(AppPaths::dataRoot()).filePath(child.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".sqlite"));
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-json"), database,
                                             QStringLiteral("SELECT CAST(data AS TEXT) AS data FROM rewardEvent")});
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
        return {};
    QList<PurchaseLedgerEvent> events;
    for (const QJsonValue &row : QJsonDocument::fromJson(sqlite.readAllStandardOutput()).array()) {
        const QJsonObject event = QJsonDocument::fromJson(row[u"data"].toString().toUtf8()).object();
        events.append({event[u"kind"].toString(), event[u"stars"].toInteger(), event[u"seconds"].toInteger()});
    }
    return events;
}

/// The seconds the child's watch events spent (stored below zero).
qint64 watchedSeconds(const QList<PurchaseLedgerEvent> &events)
{
    qint64 watched = 0;
    for (const PurchaseLedgerEvent &event : events) {
        if (event.kind == u"watch")
            watched -= event.seconds;
    }
    return watched;
}

} // namespace

/// A child of a paired family buys viewing minutes and watches in the real program. The
/// household's parents are household_peer in processes of their own on a second account of
/// the program's cloud: they place 小明 on this computer, open viewing all day and give 20
/// tickets. On "我的奖励" the child exchanges them for 5 minutes ("兑换 5 分钟" →
/// "确认兑换"), which the program confirms with the family's rules through its pairing; the
/// signed ledger holds the purchase and the parents' report the new balance. On the videos
/// page the child plays a reward vault video (made with ffmpeg). A parent's PIN sheet raised
/// over the playing movie pauses it with "验证期间已暂停观看" and nothing is charged while
/// the sheet is up; after it, the child resumes and watches to the end, and the ledger's
/// watch events spend the time watched from the minutes bought.
class RewardPurchaseDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_driver.isConnected(), "no X display: run this test under xvfb-run"); }

    void aFamilyChildBuysMinutesAndWatchesWithAPauseForThePIN()
    {
        DesktopSession desktop;
        QVERIFY(Driver::enter(desktop));
        // The parent PIN only: the household brings the child.
        LocalPIN record = LocalPIN::load();
        record.setVerifier(PINVerifier::make(purchaseParentPIN), std::nullopt);
        record.save();
        QTemporaryDir work;
        QVERIFY(work.isValid());
        addTheRewardVideo(work);
        if (QTest::currentTestFailed())
            return;
        meetTheFamily(desktop, work);
        if (QTest::currentTestFailed())
            return;

        ScreenReader reader(desktop.variables().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        KivoraProcess kivora(QStringList{});
        kivora.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("disabled:"));
        kivora.setEnvironment(QStringLiteral("KIVORA_TEST_REFRESH_PERIOD_MS"), QString::number(purchaseRefreshPeriodMs));
        const std::optional<uint32_t> window = m_driver.launch(kivora, desktop, reader);
        QVERIFY(window);
        m_display.setGeometry(*window, QRect(0, 0, 1280, 1000));
        m_reader = &reader;

        if (!Driver::runSteps(reader, {
                 [&] { m_driver.signInFamilyChild(reader, purchaseChild, 2 * purchasePassMs); },
                 [&] { buyFiveMinutes(); },
                 [&] { thePurchaseReachesTheParents(); },
                 [&] { m_driver.clickButton(reader, QStringLiteral("视频库")); },
                 [&] { m_driver.waitFor(reader, QStringLiteral("内容分类")); },
                 [&] { openTheRewardVideo(); },
                 [&] { m_driver.waitFor(reader, QStringLiteral("暂停播放")); },
                 [&] { QTest::qWait(2000); },
                 [&] { aPINSheetPausesTheVideo(); },
                 [&] { watchToTheEnd(); },
             })) {
            qInfo().noquote() << "the program's log:" << kivora.errorOutput().right(6000);
            return;
        }
        kivora.process().kill();
        kivora.process().waitForFinished(15000);
    }

private:
    /// A reward video of this computer's own library (no review: it plays on reward minutes).
    void addTheRewardVideo(QTemporaryDir &work)
    {
        const QString file = work.filePath(QStringLiteral("cat.mp4"));
        QVERIFY2(makeMovingVideo(file, QStringLiteral("640x360"), rewardVideoSeconds), "ffmpeg could not make the video");
        VideoLibrary library(QDir(AppPaths::dataRoot()).filePath(QStringLiteral("VideoLibrary")),
                             DeviceSecret::videoLibraryKey());
        const VaultMedia vault = VaultMedia::store(file, library.folder(), library.key());
        library.saveVideo(LibraryVideo::make(QUuid::createUuid(), rewardVideo, {}, vault, rewardVideoSeconds, true));
    }

    /// The household with this computer in it; the parents place the child on it, open
    /// viewing all day and give the tickets.
    void meetTheFamily(const DesktopSession &desktop, QTemporaryDir &work)
    {
        m_parents.emplace(CloudFolder::defaultPath(), newCloudAccount(), QStringLiteral("parents"),
                          work.filePath(QStringLiteral("parents")));
        m_parents->require({QStringLiteral("create-household")});
        const QString installation = joinHouseholdBeforeStart(desktop, *m_parents, newCloudAccount());
        m_parents->require({QStringLiteral("add-child"), purchaseChild});
        m_parents->require({QStringLiteral("assign"), purchaseChild, installation});
        m_parents->require({QStringLiteral("viewing-hours"), purchaseChild, QStringLiteral("0"), QStringLiteral("0")});
        m_parents->require({QStringLiteral("reward"), purchaseChild, QString::number(parentsTickets)});
        m_parents->require({QStringLiteral("reconcile")});
    }

    /// The button `name`, once it is enabled.
    bool enabledButton(const QString &name)
    {
        for (const ScreenReader::Control &control : m_reader->controls(Driver::application)) {
            if (control.role == ScreenReader::button && control.name == name && control.has(ScreenReader::Enabled))
                return true;
        }
        return false;
    }

    /// "我的奖励": the parents' tickets are in once a sync pass brought them, and the
    /// 5-minute option is enabled; the child confirms it on the sheet.
    void buyFiveMinutes()
    {
        Driver::runSteps(*m_reader, {
            [&] { m_driver.clickButton(*m_reader, QStringLiteral("我的奖励")); },
            [&] { QTRY_VERIFY_WITH_TIMEOUT(enabledButton(QStringLiteral("兑换 5 分钟")), 2 * purchasePassMs); },
            [&] { m_driver.clickButton(*m_reader, QStringLiteral("兑换 5 分钟")); },
            [&] { m_driver.waitFor(*m_reader, QStringLiteral("视频观看时长 · 5 分钟")); },
            [&] { m_driver.clickButton(*m_reader, QStringLiteral("确认兑换")); },
            [&] { m_driver.waitFor(*m_reader, QStringLiteral("已兑换 5 分钟观看时长。")); },
        });
        if (QTest::currentTestFailed())
            return;
        const std::optional<ChildProfile> profile = familyProfile();
        QVERIFY(profile);
        m_child = profile->id;
        const QList<PurchaseLedgerEvent> ledger = purchaseLedger(m_child);
        const auto bought = std::find_if(ledger.cbegin(), ledger.cend(),
                                         [](const PurchaseLedgerEvent &event) { return event.kind == u"redeem"; });
        QVERIFY2(bought != ledger.cend(), "no purchase in the signed ledger");
        QCOMPARE(bought->stars, -5);
        QCOMPARE(bought->seconds, 300);
    }

    /// The library's reward section, whose cards are the reward videos, and the video's card:
    /// the section is clicked again while the page that just opened has not taken the click.
    /// The section and its card then stay through the sync passes of the next seconds.
    void openTheRewardVideo()
    {
        std::optional<QRect> card;
        for (int attempt = 0; attempt < 5 && !card; ++attempt) {
            m_driver.clickNamed(*m_reader, QStringLiteral("奖励视频"), QStringLiteral("radio button"));
            for (int look = 0; look < 10 && !(card = m_reader->findButton(Driver::application, rewardVideo)); ++look)
                QTest::qWait(300);
        }
        QVERIFY2(card, "the reward section shows no card");
        for (int look = 0; look < 3 * purchaseRefreshPeriodMs / 500; ++look) {
            QTest::qWait(500);
            card = m_reader->findButton(Driver::application, rewardVideo);
            QVERIFY2(card, "the reward section left during a sync pass");
        }
        m_driver.input().click(card->center(), 1);
    }

    /// The computer's report tells the parents of the tickets spent.
    void thePurchaseReachesTheParents()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_parents->run({QStringLiteral("report"), purchaseChild}).answer.value(QStringLiteral("balance")),
                                  QString::number(parentsTickets - 5), 2 * purchasePassMs);
    }

    /// "家长管理" raises the PIN sheet over the playing movie: it rests with the sentence and
    /// its tab, and the time the sheet stays up is not charged. "取消" closes the sheet.
    void aPINSheetPausesTheVideo()
    {
        Driver::runSteps(*m_reader, {
            [&] { m_driver.clickButton(*m_reader, QStringLiteral("家长管理")); },
            [&] { m_driver.waitFor(*m_reader, QStringLiteral("请输入管理员 PIN")); },
            [&] { m_driver.waitFor(*m_reader, QStringLiteral("验证期间已暂停观看")); },
        });
        if (QTest::currentTestFailed())
            return;
        // The pause settles what was watched up to it.
        QTest::qWait(1000);
        m_watchedAtThePause = watchedSeconds(purchaseLedger(m_child));
        QVERIFY2(m_watchedAtThePause >= 1, qPrintable(QString::number(m_watchedAtThePause)));
        QTest::qWait(sheetUpMs);
        QCOMPARE(watchedSeconds(purchaseLedger(m_child)), m_watchedAtThePause);
        QVERIFY(Driver::shows(m_reader->controls(Driver::application), QStringLiteral("验证期间已暂停观看")));
        QVERIFY(Driver::shows(m_reader->controls(Driver::application), rewardVideo));
        m_driver.clickButton(*m_reader, QStringLiteral("取消"));
    }

    /// "继续观看" plays on to the end; the ledger spends the time watched, less the sheet's.
    void watchToTheEnd()
    {
        Driver::runSteps(*m_reader, {
            [&] { m_driver.clickButton(*m_reader, QStringLiteral("继续观看")); },
            [&] { m_driver.waitFor(*m_reader, QStringLiteral("暂停播放")); },
        });
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(Driver::shows(m_reader->controls(Driver::application), QStringLiteral("已看完")),
                                 (rewardVideoSeconds + 30) * 1000);
        QTest::qWait(1000);
        const QList<PurchaseLedgerEvent> ledger = purchaseLedger(m_child);
        const qint64 watched = watchedSeconds(ledger);
        // The whole video once, give or take its start and the settling seconds, and none of
        // the sheet's time.
        QVERIFY2(watched > m_watchedAtThePause && watched >= rewardVideoSeconds - 2
                     && watched <= rewardVideoSeconds + 5,
                 qPrintable(QStringLiteral("%1 s watched, %2 s at the pause").arg(watched).arg(m_watchedAtThePause)));
        qint64 banked = 0;
        for (const PurchaseLedgerEvent &event : ledger)
            banked += event.seconds;
        QCOMPARE(banked, 300 - watched);
    }

    FamilyDesktopDriver m_driver;
    XWindowProbe m_display;
    std::optional<HouseholdPeerProcess> m_parents;
    ScreenReader *m_reader = nullptr;
    QUuid m_child;
    qint64 m_watchedAtThePause = 0;
};

KIVORA_REGISTER_TEST(RewardPurchaseDesktopTest)
#include "RewardPurchaseDesktopTest.moc"
