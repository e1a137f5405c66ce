// The web-site section and the watch history in a window, over the program's journal and a
// real training database, found and clicked as a screen reader names their controls: the
// notice without sites, the reward-time banner, the site and recent-page cards with their
// saved points and selections, the history rows with the loading and failure lines and the
// empty state.
#include "Kivora/ChildVideoLibrary/ChildVideoHistoryModel.h"
#include "Kivora/ChildVideoLibrary/RecentWebsitePosition.h"
#include "Kivora/ChildVideoLibrary/RewardSelectionValue.h"
#include "Kivora/ChildVideoLibrary/VideoActivityLoader.h"
#include "Kivora/ChildVideoLibrary/WebsiteListModel.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "tests/Kivora/Pairing/VideoFakes.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/JournalAside.h"
#include "tests/support/QuickReaderItems.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQuickTest/quicktest.h>

using namespace kivora;
using namespace kivora::test;

namespace {

// The root's properties are the test's handles: it sets trainer, profile, seconds, reason and
// canWatch from C++, and reads back what the section signalled from opened and redeems. Viewing is
// off and no time is left until a test says otherwise.
const QByteArray websiteSection = R"(
import QtQuick
import Kivora.ChildVideoLibrary
Item {
    id: root
    width: 900; height: 700
    property var trainer: null
    property string profile
    property int seconds: 0
    property string reason
    property bool canWatch: false
    property var opened
    property int redeems: 0
    WebsiteList {
        objectName: "websites"
        anchors.fill: parent
        anchors.margins: 20
        profileID: root.profile
        trainer: root.trainer
        watchableSeconds: root.seconds
        blockingReason: root.reason
        canWatchRewards: root.canWatch
        onOpen: selection => root.opened = selection
        onRedeem: root.redeems += 1
    }
}
)";

// There are two profile properties on purpose. readingProfile goes to the outer item, which reads
// the journal; profile goes to the history inside it. Setting only the second holds the view in
// its state before the reading for as long as a test needs. One canWatch drives both the reward
// and the free flag, and it starts as true here.
const QByteArray historySection = R"(
import QtQuick
import Kivora.ChildVideoLibrary
Item {
    id: root
    width: 800; height: 600
    property var trainer: null
    property string profile
    property string readingProfile
    property var videoIDs: []
    property bool canWatch: true
    property var opened
    ChildVideoActivity {
        anchors.fill: parent
        anchors.margins: 20
        profileID: root.readingProfile
        content: ChildVideoHistory {
            objectName: "history"
            profileID: root.profile
            videoIDs: root.videoIDs
            trainer: root.trainer
            canWatchRewards: root.canWatch
            canWatchFree: root.canWatch
            onOpen: selection => root.opened = selection
        }
    }
}
)";

QString viewUuid(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The journal is the program's shared one and is not emptied between tests. What keeps the tests
// apart is a fresh random child for each: entries left by an earlier test belong to another
// profile.
class WatchActivityViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::LedgerStore> m_ledger;
    std::unique_ptr<Trainer> m_trainer;
    // Lives as long as the test object and not per test, so init() has to clear its videos and
    // bookmarks.
    FakeVideoLibrary m_owner;
    QUuid m_child;
    // Its items hold the trainer and read the shared library, so cleanup() destroys the view
    // before both.
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }
    // Searches the items anew at each call and gives null when none has that name, which is how
    // the tests check that a text is not shown. It needs show() to have run.
    QQuickItem *named(const QString &name) const { return readerNamed(root(), name); }

    // Builds the window from inline QML. When the QML does not compile the helper stops with the
    // engine's error text, but only the helper: the calling test goes on.
    void show(const QByteArray &source)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(m_view->engine());
        component.setData(source, QUrl());
        auto *item = qobject_cast<QQuickItem *>(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        // The item was made by hand, so the view gets it directly, with no address and no
        // component; it becomes the root object that root() returns.
        m_view->setContent(QUrl(), nullptr, item);
        m_view->resize(int(item->width()), int(item->height()));
        m_view->show();
        // Clicks need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    /// Clicks the control a screen reader names `name`, once the window's layout settled.
    void click(const QString &name)
    {
        // Positions are worked out when the items are polished; a click sent earlier could land
        // where the control no longer is. Disabled controls are clicked like any other, which lets
        // tests show that such a click opens nothing.
        QVERIFY(QQuickTest::qWaitForPolish(m_view.get()));
        QQuickItem *item = named(name);
        QVERIFY2(item, qPrintable(name));
        clickItem(*m_view, item);
    }
    // Empty as long as no row or card was opened, and again after a test resets the property.
    std::optional<RewardSelection> opened() const { return selectionFromValue(root()->property("opened")); }

    void journalWebWatch(const VideoEntry &site, const QString &page, const QString &title, double minutesAgo)
    {
        // Dated back from the present, and under this test's child. Here page is the full address
        // and title stands alone; neither is put together from the site.
        MacActivityLog::shared().append({.date = Date::now().addingSeconds(-60 * minutesAgo),
                                         .actor = u"小明"_qs,
                                         .profile = m_child,
                                         .action = u"观看视频"_qs,
                                         .module = ActivityModule::videoWatching,
                                         .video = VideoWatch{title, VideoWatch::Source::website, 40},
                                         .videoDestination = VideoWatch::Destination::website(site.id, page)});
    }
    // Appending an entry does not by itself promise a new reading; the tests raise the revision to
    // bring one.
    void raiseRevision() { MacActivityLog::shared().setVideoRevision(MacActivityLog::shared().videoRevision() + 1); }
    /// Moves the journal away, so that readings fail, or back.
    bool moveJournal(bool away)
    {
        if (!m_journalAside)
            m_journalAside = std::make_unique<JournalAside>(MacActivityLog::shared().openLog().file());
        return away ? m_journalAside->away() : m_journalAside->back();
    }
    std::unique_ptr<JournalAside> m_journalAside;

    /// The sites the rules in the child's database allow, as the learning window reads them.
    void allowSites(const QList<VideoEntry> &sites)
    {
        // Starts from the rules now in force and replaces only the site list, then has the trainer
        // read them again so that the section sees them.
        RewardRules rules = m_ledger->store().appliedRules();
        rules.videoSites = sites;
        m_ledger->setRules(rules);
        m_trainer->refreshRewards();
        QCOMPARE(m_trainer->rules().allowedSites(), sites);
    }
    void showWebsites(const QList<VideoEntry> &sites)
    {
        // The sites are allowed before the section exists. Trainer and profile can only follow
        // once show() has made the root object, so the section also has to cope with being built
        // without them.
        allowSites(sites);
        show(websiteSection);
        root()->setProperty("trainer", QVariant::fromValue(m_trainer.get()));
        root()->setProperty("profile", viewUuid(m_child));
    }

private slots:
    void init()
    {
        m_child = QUuid::createUuid();
        m_ledger = std::make_unique<testing::LedgerStore>();
        testing::LedgerStore *ledger = m_ledger.get();
        // The ledger owns its store, hence the deleter that does nothing; the trainer only borrows
        // it.
        m_trainer = std::make_unique<Trainer>(
            [ledger] { return std::shared_ptr<TrainingStore>(&ledger->store(), [](TrainingStore *) {}); },
            [] { return true; });
        m_trainer->openStore();
        m_owner.content->list.clear();
        m_owner.content->marks.clear();
        MacVideoLibrary::setShared(&m_owner);
    }
    void cleanup()
    {
        m_journalAside.reset();
        // The view goes first, while the trainer and the shared library its items use are still
        // there. The trainer then goes before the ledger whose store it borrows.
        m_view.reset();
        MacVideoLibrary::setShared(nullptr);
        m_trainer.reset();
        m_ledger.reset();
    }

    void withoutSitesTheSectionShowsOnlyTheNotice()
    {
        showWebsites({});
        QVERIFY(named(u"还没有可访问的网站"_qs));
        QVERIFY(named(u"家长可以在奖励设置中添加允许观看的网站。"_qs));
        QVERIFY(!named(u"去兑换时长"_qs));
        QVERIFY(!named(u"正在读取观看历史"_qs));
        // Without sites the section does not even create a loader, so the journal is not read for
        // nothing.
        QVERIFY(!root()->findChild<VideoActivityLoader *>());
    }

    void theBannerSaysWhatIsLeftAndTheCardsFollowIt_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("canWatch");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("time left") << 3725 << QString() << true << u"当前可看 1小时2分钟5秒"_qs << u"timer"_qs;
        QTest::newRow("nothing left") << 0 << QString() << false << u"还没有可用观看时长"_qs
                                      << u"clock.badge.exclamationmark"_qs;
        // Time is left, yet the reason takes its place in the line, and the symbol is the same as
        // with no time at all.
        QTest::newRow("paused") << 600 << u"家长暂停了观看"_qs << false << u"家长暂停了观看"_qs
                                << u"clock.badge.exclamationmark"_qs;
    }

    void theBannerSaysWhatIsLeftAndTheCardsFollowIt()
    {
        QFETCH(int, seconds);
        QFETCH(QString, reason);
        QFETCH(bool, canWatch);
        QFETCH(QString, line);
        QFETCH(QString, symbol);
        const VideoEntry site = VideoEntry::create(u"动画乐园"_qs, u"https://video.example/"_qs, {u"video.example"_qs}, {});
        showWebsites({site});
        root()->setProperty("seconds", seconds);
        root()->setProperty("reason", reason);
        root()->setProperty("canWatch", canWatch);
        QVERIFY(named(u"奖励观看时长"_qs));
        QVERIFY(named(line));
        QCOMPARE(root()->findChild<QQuickItem *>(u"bannerMedallion"_qs)->property("icon").toString(), symbol);
        // The new child has no watches, but the line may appear only after the reading has ended,
        // so it is waited for.
        QTRY_VERIFY(named(u"还没有可继续观看的视频"_qs));

        QQuickItem *card = named(u"观看 动画乐园"_qs);
        QVERIFY(card);
        QCOMPARE(card->isEnabled(), canWatch);
        // Clicked in every case: with canWatch the whole site opens without a start page,
        // otherwise the click must leave opened empty.
        click(u"观看 动画乐园"_qs);
        QCOMPARE(opened().has_value(), canWatch);
        if (canWatch) {
            QCOMPARE(opened()->site()->entry, site);
            QVERIFY(!opened()->site()->startPage);
        }
        // The way to buy more time is always open.
        QVERIFY(named(u"去兑换时长"_qs)->isEnabled());
        click(u"去兑换时长"_qs);
        QCOMPARE(root()->property("redeems").toInt(), 1);
    }

    void aRecentPageShowsWhereTheChildStoppedAndReopensThere()
    {
        const VideoEntry cartoons = VideoEntry::create(u"动画乐园"_qs, u"https://video.example/"_qs, {u"video.example"_qs}, {});
        const VideoEntry science = VideoEntry::create(u"科学馆"_qs, u"https://science.example/"_qs, {u"science.example"_qs}, {});
        // Two pages of one site, 20 and 10 minutes old. Only the bear's page gets a saved point
        // below, so the fox's card shows how a page without one looks.
        journalWebWatch(cartoons, u"https://video.example/bear"_qs, u"小熊的一天"_qs, 20);
        journalWebWatch(cartoons, u"https://video.example/fox"_qs, u"狐狸搬家"_qs, 10);
        const QString key = WebsiteVideoPosition::storageKey(cartoons.id, QUrl(u"https://video.example/bear"_qs));
        // Stored under the site's id and the page's address, and before the section is shown, so
        // the card finds it when it is built. 75 s reads as 1:15.
        m_ledger->write([&](Database &database) { WebsiteVideoPosition::write({75, 300, false}, key, database); });
        showWebsites({cartoons, science});
        root()->setProperty("seconds", 600);
        root()->setProperty("canWatch", true);
        QTRY_VERIFY(named(u"狐狸搬家"_qs));
        QVERIFY(named(u"最近观看"_qs));
        QQuickItem *bear = named(u"小熊的一天"_qs);
        QCOMPARE(bear->findChild<QQuickItem *>(u"recentPagePosition"_qs)->property("text").toString(), u"上次看到 1:15"_qs);
        // The label exists in the fox's card too; without a saved point it must be hidden, not
        // just blank.
        QVERIFY(!named(u"狐狸搬家"_qs)->findChild<QQuickItem *>(u"recentPagePosition"_qs)->isVisible());
        // Only the site without watched pages says so (once its card is built: the list is lazy).
        QTRY_COMPARE(readerNamedItems(root(), u"还没有可继续观看的视频"_qs).size(), 1);

        click(u"小熊的一天"_qs);
        QVERIFY(opened());
        QCOMPARE(opened()->site()->entry, cartoons);
        QCOMPARE(opened()->site()->startPage, QUrl(u"https://video.example/bear"_qs));

        // Both kinds of card, recent page and whole site, follow the flag, while the button for
        // more time stays usable.
        root()->setProperty("canWatch", false);
        QVERIFY(!named(u"小熊的一天"_qs)->isEnabled());
        QVERIFY(!named(u"观看 科学馆"_qs)->isEnabled());
        QVERIFY(named(u"去兑换时长"_qs)->isEnabled());

        // A watch written meanwhile shows after the journal's revision moves.
        journalWebWatch(science, u"https://science.example/stars"_qs, u"星星"_qs, 1);
        // The new entry is the other site's first page, so its card appears and the line about
        // nothing to continue disappears from the last site that showed it.
        raiseRevision();
        QTRY_VERIFY(named(u"星星"_qs));
        QVERIFY(!named(u"还没有可继续观看的视频"_qs));
    }

    // The card of a recent page hands its saved point the program's reward player, whose
    // video tab holds the point until the child is back on the catalogue.
    void aRecentPageCardFollowsTheProgramsPlayer()
    {
        // The card is built alone, with no site, page or trainer, as only its link to the player
        // matters here.
        show("import Kivora.ChildVideoLibrary\nRecentWebsiteButton { width: 320; height: 90 }");
        auto *position = root()->property("position").value<RecentWebsitePosition *>();
        QVERIFY(position);
        // Compares addresses: it must be the very player the program uses, as another one would
        // never change tabs when the child watches.
        QCOMPARE(position->rewardPlayer(), &RewardPlayer::shared());
    }

    void theHistoryListsBookmarksFirstThenTheJournalAndOpensARow()
    {
        LibraryVideo bear = LibraryVideo::make(QUuid::createUuid(), u"熊"_qs, {}, VaultMedia{QUuid::createUuid(), 1000}, 120, true);
        m_owner.content->list = {bear};
        m_owner.content->marks[m_child] = {{bear.id, VideoBookmark{75, false, Date::now().addingSeconds(-30)}}};
        const VideoEntry site = VideoEntry::create(u"动画乐园"_qs, u"https://video.example/"_qs, {u"video.example"_qs}, {});
        journalWebWatch(site, u"https://video.example/fox"_qs, u"狐狸搬家"_qs, 10);
        allowSites({site});
        show(historySection);
        root()->setProperty("trainer", QVariant::fromValue(m_trainer.get()));
        root()->setProperty("videoIDs", QStringList{viewUuid(bear.id)});
        // readingProfile is left unset for now, so the bookmark's row can show while the journal
        // stays unread.
        root()->setProperty("profile", viewUuid(m_child));

        // Before the journal is read: the bookmark's row and the loading line, no empty state.
        QVERIFY(named(u"熊"_qs));
        QVERIFY(named(u"正在读取观看历史"_qs));
        QVERIFY(!named(u"还没有观看历史"_qs));
        QCOMPARE(named(u"熊"_qs)->findChild<QQuickItem *>(u"historyProgress"_qs)->property("text").toString(), u"已看 1:15"_qs);

        // Starts the reading; the web row arrives once it ends, and the loading line has to be
        // gone with it.
        root()->setProperty("readingProfile", viewUuid(m_child));
        QTRY_VERIFY(named(u"狐狸搬家"_qs));
        QVERIFY(!named(u"正在读取观看历史"_qs));
        QVERIFY(named(u"熊"_qs)->findChild<QQuickItem *>(u"historyCover"_qs)->isVisible());
        QVERIFY(named(u"狐狸搬家"_qs)->findChild<QQuickItem *>(u"historyGlobe"_qs)->isVisible());

        click(u"狐狸搬家"_qs);
        QVERIFY(opened());
        QCOMPARE(opened()->site()->startPage, QUrl(u"https://video.example/fox"_qs));
        // Clears what the first click left behind, or the check after the second click would see
        // the old selection. The bear's row must then open nothing, as viewing is switched off.
        root()->setProperty("opened", QVariant());
        root()->setProperty("canWatch", false);
        click(u"熊"_qs);
        QVERIFY(!opened());

        // A failed reading keeps the rows and puts its line above them, until a good one.
        QVERIFY(moveJournal(true));
        raiseRevision();
        // The reading runs in the background, so the failure line is waited for. The rows are
        // checked after it, to see that they outlasted the failure.
        QTRY_VERIFY(root()->findChild<QQuickItem *>(u"activityError"_qs)->isVisible());
        QVERIFY(root()->findChild<QQuickItem *>(u"activityError"_qs)->property("text").toString().startsWith(u"观看历史读取失败："_qs));
        QVERIFY(named(u"狐狸搬家"_qs));
        QVERIFY(moveJournal(false));
        raiseRevision();
        // The label stays in the window and is only hidden, so its visibility is checked and not
        // its existence.
        QTRY_VERIFY(!root()->findChild<QQuickItem *>(u"activityError"_qs)->isVisible());
    }

    void anEmptyHistoryShowsItsStateOnlyOnceTheJournalWasRead()
    {
        show(historySection);
        // The history knows its child but no reading has begun. Having no rows is not yet an empty
        // history, so the loading line stands in its place.
        root()->setProperty("profile", viewUuid(m_child));
        QVERIFY(named(u"正在读取观看历史"_qs));
        QVERIFY(!named(u"还没有观看历史"_qs));
        // With the reading done and nothing found for this new child, the empty state takes over
        // from the loading line.
        root()->setProperty("readingProfile", viewUuid(m_child));
        QTRY_VERIFY(named(u"还没有观看历史"_qs));
        QVERIFY(!named(u"正在读取观看历史"_qs));
    }
};

// Registers the class with the test program; the include after it brings in the meta-object code
// that a Q_OBJECT class in a .cpp file needs.
KIVORA_REGISTER_TEST(WatchActivityViewsTest)
#include "WatchActivityViewsTest.moc"
