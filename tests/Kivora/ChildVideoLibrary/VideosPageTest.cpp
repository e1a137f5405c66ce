// The learning window's videos page in a window under Xvfb, over a real learning window and
// a real video library, driven through its controls' screen-reader names: the cards of the
// two grids, the tag filter, the tab strip (opening, switching, closing), the reload of the
// reward data (after a failure, and every three seconds while the catalogue shows), the video
// tabs in the window's back and forward history, and the library that cannot be opened with
// its retry.
#include "Kivora/ChildVideoLibrary/ChildVideoLibraryState.h"
#include "Kivora/ChildVideoLibrary/RewardSelectionValue.h"
#include "Kivora/ChildVideoLibrary/VideosPageTabs.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"
#include "tests/Kivora/ChildVideoLibrary/LibraryPageFixture.h"
#include "tests/support/QuickReaderItems.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(Kivora_RewardPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LearningPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PracticePlugin)
Q_IMPORT_QML_PLUGIN(Kivora_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)

using namespace kivora;
using namespace kivora::test;

class VideosPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryPageFixture> m_fixture;
    std::unique_ptr<VideosPageTabs> m_tabs;
    std::unique_ptr<QQuickView> m_view;

    LibraryPageFixture &fixture() { return *m_fixture; }
    RewardPlayer &player() { return *m_fixture->player; }
    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *named(const QString &name) const { return readerNamed(root(), name); }
    bool shows(const QString &name) const { return named(name) != nullptr; }
    /// The shown items of `role` a screen reader names `name`.
    QList<QQuickItem *> namedOfRole(const QString &name, QAccessible::Role role) const
    {
        QList<QQuickItem *> items = readerNamedItems(root(), name);
        items.removeIf([role](QQuickItem *item) { return QAccessible::queryAccessibleInterface(item)->role() != role; });
        return items;
    }
    QQuickItem *button(const QString &name) const
    {
        const QList<QQuickItem *> buttons = namedOfRole(name, QAccessible::Button);
        return buttons.isEmpty() ? nullptr : buttons.first();
    }
    /// A tab of the strip (the page's title "视频库" is no button).
    QQuickItem *tab(const QString &name) const
    {
        QQuickItem *strip = child("videoTabBar");
        if (!strip || !strip->isVisible())
            return nullptr;
        const QList<QQuickItem *> tabs = readerNamedItems(strip, name);
        return tabs.isEmpty() ? nullptr : tabs.first();
    }
    QQuickItem *child(const char *objectName) const { return root()->findChild<QQuickItem *>(QLatin1String(objectName)); }

    void show(VideoLibrarySection section)
    {
        fixture().window.state.setLibrarySection(section);
        m_tabs = std::make_unique<VideosPageTabs>(player(), MacVideoLibrary::shared());
        m_tabs->setViewState(&fixture().window.state);
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        LibraryCoverProvider::installIn(m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setInitialProperties({{QStringLiteral("viewState"), QVariant::fromValue(&fixture().window.state)},
                                      {QStringLiteral("tabs"), QVariant::fromValue(m_tabs.get())}});
        m_view->resize(1000, 760);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/ChildVideoLibrary/VideosPage.qml")));
        for (const QQmlError &error : m_view->errors())
            qWarning() << error.toString();
        QVERIFY(root());
        m_view->show();
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }

    /// Clicks the control `find` gives once it is enabled and stands still on screen between
    /// two looks (a list that is rebuilt meanwhile gives a new control, which is looked at anew).
    void click(const std::function<QQuickItem *()> &find)
    {
        QPointer<QQuickItem> item;
        QRectF last;
        QTRY_VERIFY([&] {
            QQuickItem *now = find();
            if (!now || !now->isEnabled()) {
                item = nullptr;
                return false;
            }
            const QRectF place = now->mapRectToScene(QRectF(0, 0, now->width(), now->height()));
            const bool settled = now == item && place == last && !place.isEmpty();
            item = now;
            last = place;
            return settled;
        }());
        clickItem(*m_view, item);
    }
    void clickButton(const QString &name)
    {
        click([this, name] { return button(name); });
    }
    void clickTab(const QString &name)
    {
        click([this, name] { return tab(name); });
    }

    /// Opens the reward video `name` from its card and waits for the player's check.
    void openCard(const QString &name)
    {
        QTRY_VERIFY(button(name));
        clickButton(name);
        QTRY_VERIFY(player().selection() && player().selection()->title() == name);
        QTRY_VERIFY(!player().checking());
    }

    AppRouteNavigator &navigator() { return *fixture().window.state.navigator(); }
    static AppRoute libraryRoute(const QUuid &video) { return AppRoute::videos(RewardPlayerSelectionID::library(video)); }
    /// Every route the window's history holds: back, current and forward.
    QList<AppRoute> storedRoutes()
    {
        const NavigationHistory<AppRoute> &history = navigator().history();
        QList<AppRoute> routes(history.backStack().begin(), history.backStack().end());
        routes.append(history.current());
        routes.append(QList<AppRoute>(history.forwardStack().begin(), history.forwardStack().end()));
        return routes;
    }
    /// Today's free-video time as the window last read it.
    qint64 freeWatched()
    {
        const std::optional<FreeVideoUsage> &usage = fixture().model().freeVideoUsage();
        return usage ? usage->watchedMilliseconds : -1;
    }
    /// Free-video time written straight to the child's database, which the window sees only
    /// when it reloads its reward data (unlike the ledger's lines, which it hears of).
    void watchFreeUnannounced(qint64 milliseconds)
    {
        TrainingStore &store = fixture().window.store();
        store.recordFreeVideoTime(store.appliedRules().familyDay(Date::now()), QUuid::createUuid(), milliseconds);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<LibraryPageFixture>();
    }
    void cleanup()
    {
        m_view.reset();
        m_tabs.reset();
        m_fixture.reset();
    }

    void aCardOpensItsVideoInItsOwnTab()
    {
        fixture().bankMinutes(5);
        fixture().add({ownVaultVideo(QStringLiteral("小猫钓鱼")), ownVaultVideo(QStringLiteral("字母歌"))});
        show(VideoLibrarySection::Rewards);
        QVERIFY(!child("videoTabBar")->isVisible());   // no tab open: no strip
        openCard(QStringLiteral("小猫钓鱼"));
        QCOMPARE(fixture().opened, QStringList{"小猫钓鱼"});
        QTRY_VERIFY(child("videoTabBar")->isVisible());
        QVERIFY(tab(QStringLiteral("视频库")));
        QVERIFY(tab(QStringLiteral("小猫钓鱼")));
        QTRY_VERIFY(shows(QStringLiteral("关闭《小猫钓鱼》标签页")));
        // The player covers the catalogue, which keeps its place unseen.
        QTRY_VERIFY(child("rewardVideoTabContent"));
        QCOMPARE(child("videoCatalogue")->opacity(), 0.0);
        QVERIFY(!child("videoCatalogue")->isEnabled());
        QVERIFY(!child("videoCatalogue")->isVisible());
        QVERIFY(!button(QStringLiteral("字母歌")));
        QCOMPARE(fixture().window.state.openVideoIDs().size(), 1);

        // Leaving the page ends the viewing; the window keeps the opened video.
        m_view.reset();
        QVERIFY(!player().isReady());
        QVERIFY(!player().selection());
        QCOMPARE(fixture().window.state.openVideoIDs().size(), 1);
    }

    // A large library makes the cards in view only, each with its cover as it comes into
    // view; scrolled to its end, the last card is there to be opened.
    void onlyTheCardsInViewAreMade()
    {
        fixture().bankMinutes(5);
        QList<LibraryVideo> videos;
        for (int index = 1; index <= 300; ++index) {
            LibraryVideo video = ownVaultVideo(QStringLiteral("视频 %1").arg(index));
            video.coverID = QUuid::createUuid();
            fixture().library().writeSealed(encodedPicture("JPEG"), fixture().library().entryPath(*video.coverID),
                                            VideoLibrary::coverPurpose(*video.coverID));
            videos << video;
        }
        fixture().add(videos);
        show(VideoLibrarySection::Rewards);
        QTRY_VERIFY(button(QStringLiteral("视频 1")));
        // The covers shown in the item tree (the cards' items belong to their grid only).
        const auto madeCards = [this] {
            int made = 0;
            QList<QQuickItem *> items{root()};
            while (!items.isEmpty()) {
                QQuickItem *item = items.takeLast();
                if (item->objectName() == QLatin1String("videoCover") && item->isVisible())
                    ++made;
                items.append(item->childItems());
            }
            return made;
        };
        QVERIFY2(madeCards() > 0 && madeCards() <= 60, qPrintable(QString::number(madeCards())));
        QVERIFY(!button(QStringLiteral("视频 300")));

        auto *catalogue = child("videoCatalogue");
        auto *flickable = catalogue->property("contentItem").value<QQuickItem *>();
        QVERIFY(flickable);
        const qreal end = flickable->property("contentHeight").toReal() - flickable->height();
        QVERIFY(end > 10000);   // the grid is as high as all its rows
        flickable->setProperty("contentY", end);
        QTRY_VERIFY(button(QStringLiteral("视频 300")));
        QTRY_VERIFY(!button(QStringLiteral("视频 1")));
        QVERIFY2(madeCards() <= 60, qPrintable(QString::number(madeCards())));
        openCard(QStringLiteral("视频 300"));
        QCOMPARE(fixture().opened, QStringList{"视频 300"});
    }

    // A family sync pass re-reads the profiles, the rules and the wallet; when nothing the
    // child sees changed, the chosen section, the catalogue's scroll place and the open video
    // tab stay as they were.
    void aSyncPassKeepsTheSectionTheScrollAndTheTab()
    {
        fixture().bankMinutes(5);
        QList<LibraryVideo> videos;
        for (int index = 1; index <= 60; ++index)
            videos << ownVaultVideo(QStringLiteral("视频 %1").arg(index));
        fixture().add(videos);
        show(VideoLibrarySection::Rewards);
        openCard(QStringLiteral("视频 1"));
        clickTab(QStringLiteral("视频库"));
        QTRY_COMPARE(child("videoCatalogue")->opacity(), 1.0);
        auto *flickable = child("videoCatalogue")->property("contentItem").value<QQuickItem *>();
        QVERIFY(flickable);
        QTRY_VERIFY(flickable->property("contentHeight").toReal() > flickable->height() + 1200);
        flickable->setProperty("contentY", 1200.0);
        QTRY_VERIFY(button(QStringLiteral("视频 40")) || button(QStringLiteral("视频 30")));

        ChildSession &session = fixture().window.session();
        emit session.profilesChanged();
        fixture().editRules([](RewardCatalog &) {});
        session.announceWalletChange(fixture().child());
        fixture().model().refreshRewards();
        QTest::qWait(300);

        QCOMPARE(fixture().window.state.librarySection(), VideoLibrarySection::Rewards);
        QVERIFY(child("rewardSection")->isVisible());
        QVERIFY(!child("freeSection")->isVisible());
        QCOMPARE(flickable->property("contentY").toReal(), 1200.0);
        QVERIFY(tab(QStringLiteral("视频 1")));
        QCOMPARE(player().selection()->title(), QStringLiteral("视频 1"));
        QCOMPARE(player().tab(), RewardPlayer::Tab::catalog);
    }

    void theStripSwitchesAndClosesTabs()
    {
        fixture().bankMinutes(5);
        fixture().add({ownVaultVideo(QStringLiteral("小猫钓鱼")), ownVaultVideo(QStringLiteral("字母歌"))});
        show(VideoLibrarySection::Rewards);
        openCard(QStringLiteral("小猫钓鱼"));
        clickTab(QStringLiteral("视频库"));
        QTRY_COMPARE(player().tab(), RewardPlayer::Tab::catalog);
        QTRY_COMPARE(child("videoCatalogue")->opacity(), 1.0);
        openCard(QStringLiteral("字母歌"));
        QTRY_VERIFY(tab(QStringLiteral("字母歌")));
        QCOMPARE(fixture().opened, (QStringList{"小猫钓鱼", "字母歌"}));

        // Back to the first video's tab: it is watched again from its tab.
        clickTab(QStringLiteral("小猫钓鱼"));
        QTRY_VERIFY(player().selection()->title() == QStringLiteral("小猫钓鱼"));
        QTRY_COMPARE(player().tab(), RewardPlayer::Tab::video);
        // Clicking the tab shown again changes nothing.
        QTRY_VERIFY(!player().checking());
        const int made = int(fixture().opened.size());
        clickTab(QStringLiteral("小猫钓鱼"));
        QCOMPARE(int(fixture().opened.size()), made);

        clickButton(QStringLiteral("关闭《小猫钓鱼》标签页"));
        QTRY_VERIFY(!tab(QStringLiteral("小猫钓鱼")));
        QVERIFY(tab(QStringLiteral("字母歌")));
        QCOMPARE(fixture().window.state.openVideoIDs().size(), 1);
        QVERIFY(!player().libraryTabs().contains(fixture().library().videos().first().id));
        QTRY_COMPARE(child("videoCatalogue")->opacity(), 1.0);

        clickButton(QStringLiteral("关闭《字母歌》标签页"));
        QTRY_VERIFY(!child("videoTabBar")->isVisible());
        QVERIFY(fixture().window.state.openVideoIDs().isEmpty());
    }

    void theRewardDataReloadEveryThreeSecondsWhileTheCatalogueShows()
    {
        fixture().add({reviewedVideo(QStringLiteral("小猫钓鱼"))});
        show(VideoLibrarySection::Free);
        fixture().window.state.openPage(Trainer::Page::videos);
        QCOMPARE(fixture().model().page(), Trainer::Page::videos);
        QTRY_VERIFY(freeWatched() >= 0);
        watchFreeUnannounced(1000);
        const qint64 seen = freeWatched() + 1000;
        QTRY_COMPARE_WITH_TIMEOUT(freeWatched(), seen, 6000);

        // While a video tab shows, the player counts and the window does not reload.
        openCard(QStringLiteral("小猫钓鱼"));
        QTRY_COMPARE(player().tab(), RewardPlayer::Tab::video);
        const qint64 shown = freeWatched();
        watchFreeUnannounced(60000);
        QTest::qWait(TrainingViewState::rewardRefreshSeconds * 1000 + 700);
        QCOMPARE(freeWatched(), shown);
        // Back on the catalogue it reloads at once, then every three seconds again.
        clickTab(QStringLiteral("视频库"));
        QTRY_VERIFY_WITH_TIMEOUT(freeWatched() >= shown + 60000, 2000);
        // (The player's own time, written as it rests, may come in with it.)
        const qint64 back = freeWatched();
        watchFreeUnannounced(1000);
        QTRY_VERIFY_WITH_TIMEOUT(freeWatched() >= back + 1000, 6000);

        // Another page that does not reload stops it (the page change reloads once).
        fixture().window.state.openPage(Trainer::Page::today);
        QCOMPARE(fixture().model().page(), Trainer::Page::today);
        const qint64 left = freeWatched();
        watchFreeUnannounced(1000);
        QTest::qWait(TrainingViewState::rewardRefreshSeconds * 1000 + 700);
        QCOMPARE(freeWatched(), left);
    }

    void videoTabsWalkWithTheWindowsHistory()
    {
        fixture().bankMinutes(5);
        fixture().add({ownVaultVideo(QStringLiteral("小猫钓鱼")), ownVaultVideo(QStringLiteral("字母歌"))});
        const QUuid cat = fixture().library().videos().at(0).id;
        const QUuid song = fixture().library().videos().at(1).id;
        show(VideoLibrarySection::Rewards);
        fixture().window.state.openPage(Trainer::Page::videos);
        QCOMPARE(navigator().current(), AppRoute::videos());
        openCard(QStringLiteral("小猫钓鱼"));
        QTRY_COMPARE(navigator().current(), libraryRoute(cat));
        clickTab(QStringLiteral("视频库"));
        QTRY_COMPARE(navigator().current(), AppRoute::videos());
        openCard(QStringLiteral("字母歌"));
        QTRY_COMPARE(navigator().current(), libraryRoute(song));

        // Back to the catalogue pauses the video; forward shows it again.
        navigator().back();
        QCOMPARE(navigator().current(), AppRoute::videos());
        QCOMPARE(player().tab(), RewardPlayer::Tab::catalog);
        QCOMPARE(player().selection()->title(), QStringLiteral("字母歌"));
        navigator().forward();
        QCOMPARE(navigator().current(), libraryRoute(song));
        QCOMPARE(player().tab(), RewardPlayer::Tab::video);
        QVERIFY(!navigator().canGoForward());

        // The route of an open video the player no longer holds leads to the catalogue.
        navigator().back();
        navigator().back();
        QCOMPARE(player().tab(), RewardPlayer::Tab::catalog);
        QCOMPARE(navigator().current(), AppRoute::videos());
        QCOMPARE(player().selection()->title(), QStringLiteral("字母歌"));

        // Closed tabs leave no route behind.
        QVERIFY(storedRoutes().contains(libraryRoute(song)));
        clickButton(QStringLiteral("关闭《字母歌》标签页"));
        QTRY_VERIFY(!storedRoutes().contains(libraryRoute(song)));
        clickButton(QStringLiteral("关闭《小猫钓鱼》标签页"));
        QTRY_VERIFY(!child("videoTabBar")->isVisible());
        QVERIFY(!storedRoutes().contains(libraryRoute(cat)));
        QCOMPARE(fixture().model().page(), Trainer::Page::videos);
    }

    void aVideoThatLeavesTheLibraryLosesItsTab()
    {
        fixture().bankMinutes(5);
        fixture().add({ownVaultVideo(QStringLiteral("小猫钓鱼"))});
        const QUuid cat = fixture().library().videos().first().id;
        show(VideoLibrarySection::Rewards);
        fixture().window.state.openPage(Trainer::Page::videos);
        openCard(QStringLiteral("小猫钓鱼"));
        QTRY_VERIFY(tab(QStringLiteral("小猫钓鱼")));
        QTRY_COMPARE(navigator().current(), libraryRoute(cat));
        fixture().library().removeVideo(cat);
        QTRY_VERIFY(!child("videoTabBar")->isVisible());
        QVERIFY(fixture().window.state.openVideoIDs().isEmpty());
        QVERIFY(player().libraryTabs().empty());
        // The window stays on the catalogue; the video's route is gone.
        QCOMPARE(fixture().model().page(), Trainer::Page::videos);
        QCOMPARE(navigator().current(), AppRoute::videos());
        QVERIFY(!storedRoutes().contains(libraryRoute(cat)));
    }

    void anAllowedSiteOpensInTheRewardPlayerAndLeavesWithItsRules()
    {
        fixture().bankMinutes(5);
        const VideoEntry site = VideoEntry::create(QStringLiteral("动画乐园"), QStringLiteral("https://video.example/"),
                                                   {QStringLiteral("video.example")}, QString());
        fixture().editRules([&site](RewardCatalog &catalog) { catalog.entries = {site}; });
        show(VideoLibrarySection::Websites);
        QTRY_VERIFY(button(QStringLiteral("观看 动画乐园")));
        clickButton(QStringLiteral("观看 动画乐园"));
        QTRY_VERIFY(player().selectedWebsite() == site);
        QTRY_VERIFY(!player().checking());
        QCOMPARE(fixture().opened, QStringList{"动画乐园"});
        QTRY_VERIFY(tab(QStringLiteral("动画乐园")));
        QTRY_VERIFY(child("rewardVideoTabContent"));

        // The parents take the site away: viewing ends and its tab goes.
        fixture().editRules([](RewardCatalog &catalog) { catalog.entries.clear(); });
        QTRY_VERIFY(!child("videoTabBar")->isVisible());
        QVERIFY(!player().selectedWebsite());
    }

    void closingTheSiteTabEndsItsViewing()
    {
        fixture().bankMinutes(5);
        fixture().add({ownVaultVideo(QStringLiteral("小猫钓鱼"))});
        show(VideoLibrarySection::Rewards);
        openCard(QStringLiteral("小猫钓鱼"));
        clickTab(QStringLiteral("视频库"));
        fixture().window.state.setLibrarySection(VideoLibrarySection::Websites);
        const QString site = fixture().model().rules().allowedSites().first().name;
        QTRY_VERIFY(button(QStringLiteral("观看 ") + site));
        clickButton(QStringLiteral("观看 ") + site);
        QTRY_VERIFY(tab(site));
        QVERIFY(tab(QStringLiteral("小猫钓鱼")));
        clickButton(QStringLiteral("关闭《") + site + QStringLiteral("》标签页"));
        QTRY_VERIFY(!tab(site));
        QVERIFY(!player().selectedWebsite());
        QVERIFY(tab(QStringLiteral("小猫钓鱼")));   // the library tab stays
    }

    void cardsDoNothingWhileTheChildCannotWatch()
    {
        fixture().add({ownVaultVideo(QStringLiteral("小猫钓鱼"))});   // no reward time banked
        show(VideoLibrarySection::Rewards);
        QTRY_VERIFY(button(QStringLiteral("小猫钓鱼")));
        QQuickItem *card = button(QStringLiteral("小猫钓鱼"));
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(!card->isEnabled());
        clickItem(*m_view, card);
        QTest::qWait(50);
        QVERIFY(fixture().opened.isEmpty());
        QVERIFY(!player().selection());
    }

    void theFreeTagFilterListsTheTaggedVideos()
    {
        const QUuid animals = fixture().addTag(QStringLiteral("动物"));
        LibraryVideo cat = reviewedVideo(QStringLiteral("小猫钓鱼"));
        cat.tagIDs = {animals};
        fixture().add({cat, reviewedVideo(QStringLiteral("字母歌"))});
        show(VideoLibrarySection::Free);
        QTRY_VERIFY(button(QStringLiteral("字母歌")));
        QTRY_VERIFY(named(QStringLiteral("今日剩余 1:00:00")));
        QQuickItem *picker = child("freeTagPicker");
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->property("model").toStringList(), (QStringList{"全部视频", "动物", "无标签"}));
        // Opened by a click, moved to "动物" and chosen with the keys.
        click([picker] { return picker; });
        QTRY_VERIFY(picker->hasActiveFocus());
        QTest::keyClick(m_view.get(), Qt::Key_Down);
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTRY_VERIFY(!button(QStringLiteral("字母歌")));
        QVERIFY(button(QStringLiteral("小猫钓鱼")));
        QCOMPARE(fixture().window.state.librarySection(), VideoLibrarySection::Free);
    }

    // The free tag picker shows the page's filter, also one chosen elsewhere, and every
    // video again once the filter's tag is deleted.
    void theFreeTagPickerShowsThePagesFilter()
    {
        const QUuid animals = fixture().addTag(QStringLiteral("动物"));
        const QUuid nature = fixture().addTag(QStringLiteral("自然"));
        LibraryVideo cat = reviewedVideo(QStringLiteral("小猫钓鱼"));
        cat.tagIDs = {animals};
        LibraryVideo tree = reviewedVideo(QStringLiteral("大树"));
        tree.tagIDs = {nature};
        fixture().add({cat, tree, reviewedVideo(QStringLiteral("字母歌"))});
        show(VideoLibrarySection::Free);
        QTRY_VERIFY(button(QStringLiteral("字母歌")));
        QQuickItem *picker = child("freeTagPicker");
        auto *state = root()->findChild<ChildVideoLibraryState *>();
        QVERIFY(state);
        QCOMPARE(picker->property("model").toStringList(), (QStringList{"全部视频", "动物", "自然", "无标签"}));
        QCOMPARE(picker->property("currentIndex").toInt(), 0);

        state->setFreeFilter({{"kind", "tag"}, {"name", "自然"}});
        QTRY_COMPARE(picker->property("currentIndex").toInt(), 2);
        QTRY_VERIFY(!button(QStringLiteral("字母歌")));
        QVERIFY(button(QStringLiteral("大树")));
        state->setFreeFilter({{"kind", "untagged"}});
        QTRY_COMPARE(picker->property("currentIndex").toInt(), 3);
        QTRY_VERIFY(button(QStringLiteral("字母歌")));
        QVERIFY(!button(QStringLiteral("大树")));

        state->setFreeFilter({{"kind", "tag"}, {"name", "自然"}});
        QTRY_COMPARE(picker->property("currentIndex").toInt(), 2);
        fixture().library().deleteTag(nature);
        QTRY_COMPARE(picker->property("currentIndex").toInt(), 0);
        QTRY_VERIFY(button(QStringLiteral("字母歌")));
        QVERIFY(button(QStringLiteral("小猫钓鱼")));
    }

    void aFailedReloadOffersToReadTheSettingsAgain()
    {
        fixture().bankMinutes(5);
        fixture().add({ownVaultVideo(QStringLiteral("小猫钓鱼"))});
        show(VideoLibrarySection::Rewards);
        QTRY_VERIFY(button(QStringLiteral("小猫钓鱼")));
        fixture().hideFreeVideoTable(true);
        fixture().model().refreshRewards();
        QTRY_VERIFY(button(QStringLiteral("重新读取观看设置")));
        QVERIFY(!button(QStringLiteral("小猫钓鱼")));
        fixture().hideFreeVideoTable(false);   // the page reads again on the click
        clickButton(QStringLiteral("重新读取观看设置"));
        QTRY_VERIFY(!button(QStringLiteral("重新读取观看设置")));
        QTRY_VERIFY(button(QStringLiteral("小猫钓鱼")));
    }

    void theSectionControlSwitchesSectionsForTheWindow()
    {
        fixture().add({reviewedVideo(QStringLiteral("免费动画")), ownVaultVideo(QStringLiteral("小猫钓鱼"))});
        show(VideoLibrarySection::Free);
        QTRY_VERIFY(button(QStringLiteral("免费动画")));
        QVERIFY(named(QStringLiteral("内容分类")));
        const QList<QQuickItem *> sections = namedOfRole(QStringLiteral("奖励视频"), QAccessible::RadioButton);
        QCOMPARE(sections.size(), 1);
        click([&sections] { return sections.first(); });
        QTRY_COMPARE(fixture().window.state.librarySection(), VideoLibrarySection::Rewards);
        QTRY_VERIFY(button(QStringLiteral("小猫钓鱼")));
        QVERIFY(!button(QStringLiteral("免费动画")));
    }

    void anUnopenedLibraryShowsWhyAndOpensOnRetry()
    {
        bool keyFails = true;
        VideoLibraryOwner owner(fixture().folder.filePath(QStringLiteral("owned")), [&keyFails] {
            if (keyFails)
                throw KivoraError(QStringLiteral("无法读取视频库密钥。"));
            return Crypto::randomBytes(32);
        });
        MacVideoLibrary::setShared(&owner);
        show(VideoLibrarySection::Free);
        QTRY_VERIFY(named(QStringLiteral("视频库暂时无法打开")));
        QVERIFY(named(QStringLiteral("无法读取视频库密钥。")));
        QVERIFY(!named(QStringLiteral("还没有免费视频")));

        clickButton(QStringLiteral("重试"));   // still failing
        QVERIFY(named(QStringLiteral("视频库暂时无法打开")));
        keyFails = false;
        clickButton(QStringLiteral("重试"));
        QTRY_VERIFY(named(QStringLiteral("还没有免费视频")));
        QVERIFY(!named(QStringLiteral("视频库暂时无法打开")));
        m_view.reset();
        m_tabs.reset();
        MacVideoLibrary::setShared(&fixture().owner);
    }
    // The page that makes its own tabs hands them the program's reward player, and they serve
    // the window's video routes.
    void thePagesOwnTabsPlayInTheProgramsPlayer()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        LibraryCoverProvider::installIn(m_view->engine());
        m_view->setInitialProperties({{QStringLiteral("viewState"), QVariant::fromValue(&fixture().window.state)}});
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/ChildVideoLibrary/VideosPage.qml")));
        QVERIFY(root());
        auto *tabs = root()->property("tabs").value<VideosPageTabs *>();
        QVERIFY(tabs);
        QCOMPARE(tabs->rewardPlayer(), &RewardPlayer::shared());
        QVERIFY(tabs->pod());
        QCOMPARE(fixture().window.state.videoRoutePlayer(), static_cast<VideoRoutePlayer *>(tabs));
    }

    // Tabs made before their player (as the page makes its own) open nothing; once handed a
    // player they open in it, and their pod reads it.
    void tabsHandedTheirPlayerLateOpenInIt()
    {
        fixture().bankMinutes(5);
        const LibraryVideo kitten = ownVaultVideo(QStringLiteral("小猫钓鱼"));
        fixture().add({kitten});
        const QVariant card = selectionValue(RewardSelection::library(kitten));
        VideosPageTabs tabs;
        tabs.setViewState(&fixture().window.state);
        QVERIFY(!tabs.pod());
        tabs.open(card);
        tabs.closeTab(QStringLiteral("library:") + kitten.id.toString(QUuid::WithoutBraces));
        tabs.leave();
        QVERIFY(!fixture().window.state.videoRoutePlayer()->canShowVideo(RewardPlayerSelectionID::library(kitten.id)));
        QVERIFY(fixture().window.state.openVideoIDs().isEmpty());
        QVERIFY(tabs.tabs().isEmpty());
        QVERIFY(fixture().opened.isEmpty());

        QSignalSpy handed(&tabs, &VideosPageTabs::rewardPlayerChanged);
        tabs.setRewardPlayer(&player());
        QCOMPARE(handed.size(), 1);
        QVERIFY(tabs.pod());
        tabs.open(card);
        QTRY_VERIFY(player().isReady());
        QCOMPARE(fixture().opened, QStringList{"小猫钓鱼"});
        QCOMPARE(tabs.tabs().size(), 1);
        QVERIFY(tabs.videoTabShown());
        QVERIFY(tabs.pod()->librarySelected());
        QVERIFY(tabs.pod()->movieShown());
        tabs.leave();
        QVERIFY(!player().selection());
    }
};

#include "VideosPageTest.moc"
KIVORA_REGISTER_TEST(VideosPageTest)
