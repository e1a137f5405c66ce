// What the child's video library page derives from the learning window's reward data, the
// real video library and the cache: the free videos, their tag names and filter, today's
// free time with its message, the reward time, and the cards of the two grids (checked as a
// model by QAbstractItemModelTester).
#include "Kivora/ChildVideoLibrary/ChildVideoLibraryState.h"
#include "Kivora/ChildVideoLibrary/LibraryVideoGridModel.h"
#include "Kivora/Learning/RewardDashboardModel.h"
#include "KivoraCore/Video/VideoLibrarySection.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/Kivora/ChildVideoLibrary/LibraryPageFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

/// The names on the cards of `grid`, in order.
QStringList cardNames(const LibraryVideoGridModel &grid)
{
    // Read from the model's card list, so a comparison covers order and duplicates as well as
    // which videos are there.
    QStringList names;
    for (const LibraryVideoCard &card : grid.cards())
        names << card.name;
    return names;
}

/// What the module hall shows under the videos module of `window`.
QString videosModuleStatus(const TrainingViewState &window)
{
    // Looks through the groups for the one module whose id is the videos page, so the tests don't
    // depend on where the hall places it. The modules are asked for anew on each call, which is
    // why a caller sees a changed library or cache without refreshing anything.
    for (const ModuleGroup group : Module::allGroups()) {
        for (const Module &module : window.modules(group)) {
            if (module.id == Trainer::Page::videos)
                return module.status;
        }
    }
    // With no videos module the status is empty, which fails the prefix checks and comparisons of
    // the callers instead of passing them by.
    return {};
}

} // namespace

// Each test function, and each row of its data, gets a new fixture and a new page state over it. A
// test changes the fixture's library, rules, wallet or clock and then reads what the state
// derives. Edits of the library and the rules are read back at once. After the owner's flags or
// the clock change, a test calls refresh() on the state, and after a change in the training store
// it calls refreshRewards() on the reward model.
class LibraryPageStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryPageFixture> m_fixture;
    // Built on the fixture's owner and given a pointer to its window state, so it must go before
    // the fixture does. Declared after it, it is also the first of the two to be destroyed.
    std::unique_ptr<ChildVideoLibraryState> m_state;

    // Usable between init() and cleanup() only, as the pointer behind it is null outside them.
    LibraryPageFixture &fixture() { return *m_fixture; }
    ChildVideoLibraryState &state() { return *m_state; }

    /// Reviewed (approved, pending, rejected), own, another family's, and reviewed web videos
    /// the cache does and does not let play; the playable free ones are "通过" and "已缓存",
    /// the playable own one "自己的".
    void addVideosOfEveryKind()
    {
        // An own video in every respect but its family: the random id matches no family of the
        // fixture, so neither grid may show it.
        LibraryVideo otherFamily = ownVaultVideo(QStringLiteral("别家的"));
        otherFamily.sharedFamily = QUuid::createUuid();
        LibraryVideo blockedWeb = ownWebVideo(QStringLiteral("下载中"), true);
        // The clear review is what makes an own web video a free one. Without it the video would
        // belong to the reward grid.
        blockedWeb.localReview = VideoReview{QUuid::createUuid(), VideoReview::State::clear, {}};
        // Blocked before the videos are added, because the tests read the grids right after this
        // method without a refresh.
        fixture().owner.videoCache.blocked.insert(blockedWeb.id);
        LibraryVideo allowedWeb = ownWebVideo(QStringLiteral("已缓存"), true);
        allowedWeb.localReview = VideoReview{QUuid::createUuid(), VideoReview::State::clear, {}};
        // The order matters: the two playable free videos are first and sixth, with the others
        // between them, so the free grid shows whether it keeps the catalogue's order.
        fixture().add({reviewedVideo(QStringLiteral("通过")), ownVaultVideo(QStringLiteral("自己的")),
                       reviewedVideo(QStringLiteral("待审"), VideoReview::State::pending), otherFamily, blockedWeb,
                       allowedWeb, reviewedVideo(QStringLiteral("拒绝"), VideoReview::State::rejected)});
    }

private slots:
    // QtTest runs this before each test function and each data row, so no library, wallet or
    // filter carries over from one to the next.
    void init()
    {
        m_fixture = std::make_unique<LibraryPageFixture>();
        m_state = std::make_unique<ChildVideoLibraryState>(m_fixture->owner);
        m_state->setViewState(&m_fixture->window.state);
    }
    void cleanup()
    {
        // The state goes first, since it still refers to the owner and the window inside the
        // fixture.
        m_state.reset();
        m_fixture.reset();
    }

    // A section of -1 stands for text that names no section. A trailing blank, the name of the
    // enum case and an empty string are all refused: the text has to match exactly, with no
    // trimming.
    void sectionsHaveExactlyTheirFourRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("section");
        QTest::newRow("free") << QStringLiteral("免费视频") << int(VideoLibrarySection::Free);
        QTest::newRow("rewards") << QStringLiteral("奖励视频") << int(VideoLibrarySection::Rewards);
        QTest::newRow("websites") << QStringLiteral("视频网站") << int(VideoLibrarySection::Websites);
        QTest::newRow("history") << QStringLiteral("观看历史") << int(VideoLibrarySection::History);
        QTest::newRow("with a blank") << QStringLiteral("免费视频 ") << -1;
        QTest::newRow("case name") << QStringLiteral("free") << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void sectionsHaveExactlyTheirFourRawValues()
    {
        QFETCH(QString, text);
        QFETCH(int, section);
        const std::optional<VideoLibrarySection> read = videoLibrarySection(text);
        // An empty optional becomes -1, so that rows with and without a section go through the
        // same comparison.
        QCOMPARE(read ? int(*read) : -1, section);
        // The way back: a section that was read must give the very text it was read from.
        if (read)
            QCOMPARE(rawValue(*read), text);
        // Catches a section added to or dropped from the list that the rows above don't know of.
        // The first and last entries pin the ends of the order.
        QCOMPARE(allVideoLibrarySections().size(), 4);
        QCOMPARE(allVideoLibrarySections().first(), VideoLibrarySection::Free);
        QCOMPARE(allVideoLibrarySections().last(), VideoLibrarySection::History);
    }

    void freeVideosAreTheReviewedPlayableOnesInCatalogueOrder()
    {
        addVideosOfEveryKind();
        // Of the seven videos, the pending, the rejected, the other family's and the blocked one
        // are in neither grid. That leaves two free ones and one own.
        QCOMPARE(cardNames(*state().freeGrid()), (QStringList{"通过", "已缓存"}));
        QCOMPARE(cardNames(*state().rewardGrid()), QStringList{"自己的"});
        QVERIFY(state().hasFreeVideos());
        QVERIFY(state().hasOwnVideos());

        // Without a cache no web video is playable.
        fixture().owner.cacheOpen = false;
        // The flag is set directly on the owner, so the state has to be told to read it again.
        state().refresh();
        QCOMPARE(cardNames(*state().freeGrid()), QStringList{"通过"});
        // Without a library there is nothing to list.
        fixture().owner.open = false;
        // The cache is opened again so that the closed library alone accounts for the empty grid.
        fixture().owner.cacheOpen = true;
        state().refresh();
        QVERIFY(!state().libraryOpen());
        QCOMPARE(state().freeGrid()->rowCount(), 0);
        QVERIFY(state().historyVideoIDs().isEmpty());
    }

    void theModuleHallCountsThePlayableVideosAsTheLibraryChanges()
    {
        const TrainingViewState &window = fixture().window.state;
        // Only the beginning is compared here, as the number of websites after it comes from the
        // fixture's own rules. The status is passed on as the failure message.
        QVERIFY2(videosModuleStatus(window).startsWith(QStringLiteral("0 部视频 · ")), qPrintable(videosModuleStatus(window)));
        // Has to listen before the videos are added, or the signal they cause would be missed.
        QSignalSpy modules(&window, &TrainingViewState::modulesChanged);
        addVideosOfEveryKind();
        // The catalogue's change reaches the hall without a reload of the window.
        QVERIFY(!modules.isEmpty());
        // Free and own videos are counted together: "通过", "已缓存" and "自己的" make three.
        QVERIFY2(videosModuleStatus(window).startsWith(QStringLiteral("3 部视频 · ")), qPrintable(videosModuleStatus(window)));
        // Replaces the whole list of entries, so the website count is exactly one and the full
        // text can be compared from here on.
        fixture().editRules([](RewardCatalog &catalog) {
            catalog.entries = {VideoEntry::create(QStringLiteral("动画乐园"), QStringLiteral("https://cartoons.example/"),
                                                  {QStringLiteral("cartoons.example")}, QString())};
        });
        QCOMPARE(videosModuleStatus(window), QStringLiteral("3 部视频 · 1 个网站"));

        // Without a cache no web video counts; without a library none at all.
        fixture().owner.cacheOpen = false;
        // "已缓存" is the one playable web video, so the count falls from 3 to 2. The website count
        // does not depend on the cache.
        QCOMPARE(videosModuleStatus(window), QStringLiteral("2 部视频 · 1 个网站"));
        fixture().owner.open = false;
        // Opened again, so the count of 0 is due to the closed library and not to the cache.
        fixture().owner.cacheOpen = true;
        QCOMPARE(videosModuleStatus(window), QStringLiteral("0 部视频 · 1 个网站"));
    }

    void freeTagNamesSortNumbersByValueAndAFilterOnAGoneNameFallsBack()
    {
        // The two numbered names tell the sort orders apart: compared character by character,
        // "第10集" would come before "第2集", because 1 is less than 2.
        const QUuid second = fixture().addTag(QStringLiteral("第2集"));
        const QUuid tenth = fixture().addTag(QStringLiteral("第10集"));
        const QUuid animals = fixture().addTag(QStringLiteral("动物"));
        LibraryVideo a = reviewedVideo(QStringLiteral("甲"));
        a.tagIDs = {tenth, animals};
        LibraryVideo b = reviewedVideo(QStringLiteral("乙"));
        b.tagIDs = {second};
        LibraryVideo c = reviewedVideo(QStringLiteral("丙"));
        fixture().add({a, b, c});
        QCOMPARE(state().freeTagNames().indexOf(QStringLiteral("第2集")) < state().freeTagNames().indexOf(QStringLiteral("第10集")),
                 true);
        // All three names have to be there. A missing "第2集" would have index -1 and so would pass
        // the order check above.
        QCOMPARE(state().freeTagNames().size(), 3);

        // The free filter names a tag by its name, unlike the reward filter, which uses the tag's
        // id.
        state().setFreeFilter({{"kind", "tag"}, {"name", "第10集"}});
        QCOMPARE(cardNames(*state().freeGrid()), QStringList{"甲"});
        // Names differing in case are different names.
        fixture().library().addTag(QStringLiteral("Cat"));
        fixture().library().addTag(QStringLiteral("cat"));
        LibraryVideo d = reviewedVideo(QStringLiteral("丁"));
        // Tags are found by position: the three added at the start are 0 to 2, so "Cat" is 3 and
        // "cat" is 4. Another tag added before these would shift both.
        d.tagIDs = {fixture().library().tags().at(3).id};
        LibraryVideo e = reviewedVideo(QStringLiteral("戊"));
        e.tagIDs = {fixture().library().tags().at(4).id};
        fixture().add({d, e});
        state().setFreeFilter({{"kind", "tag"}, {"name", "cat"}});
        QCOMPARE(cardNames(*state().freeGrid()), QStringList{"戊"});
        // Takes the two extra videos away again, so the lists checked below hold 甲, 乙 and 丙 alone.
        fixture().library().removeVideo(d.id);
        fixture().library().removeVideo(e.id);
        state().setFreeFilter({{"kind", "untagged"}});
        QCOMPARE(cardNames(*state().freeGrid()), QStringList{"丙"});

        state().setFreeFilter({{"kind", "tag"}, {"name", "第2集"}});
        // Created after the filter was set, so it counts only the change that deleting the tag
        // brings about.
        QSignalSpy fallBack(&state(), &ChildVideoLibraryState::freeFilterChanged);
        // Removes the name the filter is on. The filter must go back to "all" by itself, with one
        // signal, and all three videos return in catalogue order.
        fixture().library().deleteTag(second);
        QCOMPARE(state().freeFilter().value("kind").toString(), QStringLiteral("all"));
        QCOMPARE(fallBack.count(), 1);
        QCOMPARE(cardNames(*state().freeGrid()), (QStringList{"甲", "乙", "丙"}));
        // An untagged filter stays whatever the tags do.
        state().setFreeFilter({{"kind", "untagged"}});
        // Deletes a tag that 甲 carries while the untagged filter is on. That filter names no tag,
        // so there is nothing for it to lose.
        fixture().library().deleteTag(animals);
        QCOMPARE(state().freeFilter().value("kind").toString(), QStringLiteral("untagged"));
    }

    void theRewardGridFiltersTheOwnVideosByTagId()
    {
        const QUuid animals = fixture().addTag(QStringLiteral("动物"));
        LibraryVideo cat = ownVaultVideo(QStringLiteral("小猫"), {animals});
        fixture().add({cat, ownVaultVideo(QStringLiteral("字母歌")), reviewedVideo(QStringLiteral("免费的"))});
        // The id is passed as text without braces, the same form in which historyVideoIDs() gives
        // its ids.
        state().setRewardFilter({{"kind", "tag"}, {"id", animals.toString(QUuid::WithoutBraces)}});
        QCOMPARE(cardNames(*state().rewardGrid()), QStringList{"小猫"});
        state().setRewardFilter({{"kind", "untagged"}});
        QCOMPARE(cardNames(*state().rewardGrid()), QStringList{"字母歌"});
        QCOMPARE(state().rewardTags().size(), 1);
        QCOMPARE(state().rewardTags().first().toMap().value("name").toString(), QStringLiteral("动物"));
        // The history lists the free video along with the two own ones and ignores the reward
        // filter, which is still on "untagged" and shows a single card.
        QCOMPARE(state().historyVideoIDs().size(), 3);
        QCOMPARE(state().historyVideoIDs().constLast(), fixture().library().videos().constLast().id.toString(QUuid::WithoutBraces));
    }

    // What has been watched is given in milliseconds, what remains in whole seconds. The rows also
    // fix which message wins when several reasons apply.
    void todaysFreeTime_data()
    {
        QTest::addColumn<qint64>("watched");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("restTime");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("canWatch");
        const qint64 hour = 3600000;
        QTest::newRow("a whole hour left") << qint64(0) << false << false << 3600 << QString() << true;
        // The remainder is rounded up: 3599999 ms watched leaves 1 ms, which counts as 1 second
        // and still allows watching. The watched seconds are rounded down to 3599, so the two add
        // up to 3600.
        QTest::newRow("1 ms left") << hour - 1 << false << false << 1 << QString() << true;
        QTest::newRow("none left") << hour << false << false << 0 << QStringLiteral("今天的免费视频时间已用完") << false;
        // Both reasons hold in this row, and the parent's pause is the one shown. The remaining
        // hour is still reported although nothing can be watched.
        QTest::newRow("paused before rest time") << qint64(0) << true << true << 3600 << QStringLiteral("家长暂停了观看") << false;
        QTest::newRow("rest time with time left") << qint64(0) << false << true << 3600 << QStringLiteral("现在是休息时间") << false;
    }

    void todaysFreeTime()
    {
        QFETCH(qint64, watched);
        QFETCH(bool, paused);
        QFETCH(bool, restTime);
        QFETCH(int, remaining);
        QFETCH(QString, message);
        QFETCH(bool, canWatch);
        QVERIFY(!fixture().model().rules().freeVideoLimitMinutes);   // unset: one hour
        if (restTime) {
            // Viewing hours of one minute, half a day from now.
            const int minute = (QTime::currentTime().hour() * 60 + 12 * 60) % (24 * 60);
            fixture().editRules([minute](RewardCatalog &catalog) {
                catalog.opens = minute;
                catalog.closes = minute + 1;
            });
        }
        if (paused) {
            // The pause is written to the training store, past the reward model, so the model has
            // to reload before the state can show it.
            fixture().window.store().setLocalViewingPause(true, Date::now());
            fixture().model().refreshRewards();
        }
        if (watched > 0)
            fixture().watchFree(watched);
        QVERIFY(state().freeUsageKnown());
        // Integer division drops the part of a second, in contrast to the remaining time in the
        // next check.
        QCOMPARE(state().freeWatchedSeconds(), int(watched / 1000));
        QCOMPARE(state().freeRemainingSeconds(), remaining);
        QCOMPARE(state().freeStatusMessage(), message);
        QCOMPARE(state().canWatchFree(), canWatch);
    }

    void aFreeUsageOfAnEarlierDayCountsAsNone()
    {
        // Starts at the present second and moves only through advance(), so the change of day
        // happens exactly where the test wants it.
        ManualClock clock(QDateTime::currentSecsSinceEpoch(), 1000, 1000);
        ScopedClock scope(clock);
        // The fixture was built before this clock was in place, so the usage is loaded once more
        // under it.
        fixture().model().refreshRewards();
        QVERIFY(state().freeUsageKnown());
        // The usage loaded above now belongs to yesterday. Until the next reload it counts as
        // unknown, which gives 0 seconds and no watching, not a fresh hour.
        clock.advance(86400);   // after midnight, before the next reload
        state().refresh();
        QVERIFY(!state().freeUsageKnown());
        QCOMPARE(state().freeRemainingSeconds(), 0);
        QVERIFY(!state().canWatchFree());
        fixture().model().refreshRewards();
        QVERIFY(state().freeUsageKnown());
        QVERIFY(state().canWatchFree());
    }

    void rewardTimeFollowsTheWalletAndItsBlocks()
    {
        // An empty wallet prevents watching without giving a blocking reason: the reason text is
        // for blocks such as a pause or missing websites.
        QVERIFY(!state().canWatchRewards());   // nothing banked
        QCOMPARE(state().blockingReason(), QString());
        fixture().bankMinutes(5);
        // Five banked minutes are 5 * 60 = 300 seconds.
        QCOMPARE(state().watchableSeconds(), 300);
        QVERIFY(state().canWatchRewards());
        QVERIFY(state().historyCanWatchRewards());

        // This pause reaches free and reward videos alike, with the same sentence for both. The
        // banked minutes stay in the wallet, so lifting it makes them watchable again.
        QVERIFY_THROWS_NO_EXCEPTION(fixture().window.store().setContinuousViewingPause(true, Date::now()));
        fixture().model().refreshRewards();
        QCOMPARE(state().blockingReason(), QStringLiteral("家长暂停了观看"));
        QCOMPARE(state().freeStatusMessage(), QStringLiteral("家长暂停了观看"));
        QVERIFY(!state().canWatchRewards());
        QVERIFY(!state().historyCanWatchRewards());
        QVERIFY_THROWS_NO_EXCEPTION(fixture().window.store().setContinuousViewingPause(false, Date::now()));
        fixture().model().refreshRewards();
        QVERIFY(state().canWatchRewards());

        // A reload that fails its wallet check: nothing can be watched, the history included.
        QVERIFY_THROWS_NO_EXCEPTION(fixture().alterLedger(true));
        fixture().model().refreshRewards();
        // The failed check shows as an error, and it closes the free videos too, although they
        // cost no reward time.
        QVERIFY(!state().overviewError().isEmpty());
        QVERIFY(!state().canWatchRewards());
        QVERIFY(!state().historyCanWatchRewards());
        QVERIFY(!state().canWatchFree());
    }

    void withoutSitesOrOwnVideosNothingIsWatchable()
    {
        // Minutes are banked first, so that an empty wallet cannot be what prevents watching.
        fixture().bankMinutes(5);
        fixture().editRules([](RewardCatalog &catalog) { catalog.entries.clear(); });
        QVERIFY(fixture().model().rules().allowedSites().isEmpty());
        QCOMPARE(state().blockingReason(), QStringLiteral("家长还没有添加视频网站"));
        // One own video is enough to lift the block while the list of websites is still empty. No
        // reload is needed in between.
        fixture().add({ownVaultVideo(QStringLiteral("自己的"))});
        QCOMPARE(state().blockingReason(), QString());
        QVERIFY(state().canWatchRewards());
    }

    // The rewards page sells minutes for the library's own videos as the library page lets
    // them be watched: without an allowed site, only while the library holds one.
    void theRewardsPageSellsMinutesForOwnVideosWithoutSites()
    {
        fixture().window.adjust(20, QStringLiteral("认真练字"));
        fixture().editRules([](RewardCatalog &catalog) { catalog.entries.clear(); });
        // A second reader of the same session, with the fixture's window state set on it, so it
        // learns of the library's videos through that window.
        RewardDashboardModel dashboard(fixture().window.session(),
                                       RewardRulesAssignment::onThisComputer(fixture().window.session()), nullptr);
        dashboard.setViewState(&fixture().window.state);
        QCOMPARE(dashboard.blockReasonText(), QStringLiteral("家长还没有添加视频网站"));

        fixture().add({ownVaultVideo(QStringLiteral("自己的"))});
        QCOMPARE(dashboard.blockReasonText(), QString());
        dashboard.pickMinutes(1);
        QVERIFY(dashboard.hasPurchase());
        dashboard.confirm();
        // confirm() may return before the purchase is finished, so the message and the ledger are
        // read only once the dashboard is no longer busy.
        QTRY_VERIFY(!dashboard.busy());
        QCOMPARE(dashboard.message(), QStringLiteral("已兑换 1 分钟观看时长。"));
        // The purchase is the newest event in the ledger, and its one minute is stored as 60
        // seconds.
        QCOMPARE(fixture().window.store().rewardReport().events.constLast().seconds, 60);
    }

    void cardsShowLengthProgressTagsAndNotes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("bookmark");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<bool>("resumeNote");
        // 3725 seconds are 1 * 3600 + 2 * 60 + 5, so the badge reads 1:02:05. Minutes and seconds
        // after an hour take two digits.
        QTest::newRow("length badge") << "long" << 0.0 << false << QStringLiteral("1:02:05") << QString() << false;
        QTest::newRow("no length") << "no length" << 0.0 << false << QString() << QString() << false;
        QTest::newRow("75 s watched") << "long" << 75.0 << false << QStringLiteral("1:02:05") << QStringLiteral("已看 1:15") << false;
        // The finished mark outweighs the position: the bookmark at 40 seconds is not shown as a
        // time.
        QTest::newRow("finished") << "long" << 40.0 << true << QStringLiteral("1:02:05") << QStringLiteral("已看完") << false;
        QTest::newRow("page that cannot resume") << "page" << 0.0 << false << QStringLiteral("1:00") << QString() << true;
        // The same page with a clear review carries no note, since it is then played from the
        // cache.
        QTest::newRow("cached page that cannot resume") << "reviewed page" << 0.0 << false << QStringLiteral("1:00")
                                                        << QString() << false;
    }

    void cardsShowLengthProgressTagsAndNotes()
    {
        QFETCH(QString, kind);
        QFETCH(double, bookmark);
        QFETCH(bool, finished);
        QFETCH(QString, length);
        QFETCH(QString, progress);
        QFETCH(bool, resumeNote);
        // The kind selects the video: a long one, one without a length, or a web page that cannot
        // resume, which both page rows share.
        LibraryVideo video = kind == "long" ? ownVaultVideo(QStringLiteral("长片"), {}, 3725)
                           : kind == "no length" ? ownVaultVideo(QStringLiteral("无时长"), {}, std::nullopt)
                                                 : ownWebVideo(QStringLiteral("网页"), false);
        if (kind == "reviewed page")
            video.localReview = VideoReview{QUuid::createUuid(), VideoReview::State::clear, {}};
        const QUuid tag = fixture().addTag(QStringLiteral("动物"));
        const QUuid second = fixture().addTag(QStringLiteral("自然"));
        video.tagIDs = {tag, second};
        fixture().add({video});
        // A row with position 0 saves no bookmark at all, so it shows the card of a video that was
        // never started.
        if (bookmark > 0)
            fixture().library().saveBookmark(fixture().child(), video.id, VideoBookmark{bookmark, finished, std::nullopt});
        // The card is made from the library's own entry and not from the local copy. The library
        // holds just this video, so the last entry is the one added.
        const LibraryVideoCard card = LibraryVideoCard::of(fixture().library(), fixture().library().videos().constLast(),
                                                           fixture().child(), fixture().owner.cache());
        QCOMPARE(card.lengthText, length);
        QCOMPARE(card.progressText, progress);
        QCOMPARE(card.resumeNote, resumeNote);
        QCOMPARE(card.tagText, QStringLiteral("动物 · 自然"));
        QVERIFY(!card.cacheStatus);   // only the cache's own store has transfers
    }

    void aGridKeepsItsRowsWhileTheSameVideosChange()
    {
        LibraryVideoGridModel grid;
        // Watches the model's signals and indexes throughout the test and reports a breach of the
        // model rules as a test failure.
        QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fixture().add({ownVaultVideo(QStringLiteral("一")), ownVaultVideo(QStringLiteral("二"))});
        // Makes every card anew from the library on each call, so the grid has to recognise a
        // video by what the card holds, not by the card object.
        auto cards = [this] {
            QList<LibraryVideoCard> made;
            for (const LibraryVideo &video : fixture().library().videos())
                made << LibraryVideoCard::of(fixture().library(), video, fixture().child(), nullptr);
            return made;
        };
        QSignalSpy resets(&grid, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&grid, &QAbstractItemModel::dataChanged);
        grid.setCards(cards());
        // Going from no rows to two changes which videos are listed, so it counts as a reset.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(grid.rowCount(), 2);

        const LibraryVideo second = fixture().library().videos().at(1);
        fixture().library().saveBookmark(fixture().child(), second.id, VideoBookmark{75, false, std::nullopt});
        grid.setCards(cards());
        // The same videos in the same order: the reset count stays at 1, and one dataChanged names
        // row 1, the card whose bookmark moved. A reset here would make the view build its cards
        // again.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(grid.data(grid.index(1), LibraryVideoGridModel::ProgressTextRole).toString(), QStringLiteral("已看 1:15"));
        QCOMPARE(grid.data(grid.index(0), LibraryVideoGridModel::NameRole).toString(), QStringLiteral("一"));

        fixture().add({ownVaultVideo(QStringLiteral("三"))});
        grid.setCards(cards());
        // A third video changes the list itself, so the grid resets a second time.
        QCOMPARE(resets.count(), 2);
        QCOMPARE(grid.rowCount(), 3);
        grid.setCards({});
        QCOMPARE(grid.rowCount(), 0);
    }
};

#include "LibraryPageStateTest.moc"
KIVORA_REGISTER_TEST(LibraryPageStateTest)
