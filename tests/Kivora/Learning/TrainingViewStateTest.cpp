#include "Kivora/Learning/TrainingViewState.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "KivoraCore/BoardTables/JunqiLAN.h"
#include "KivoraCore/Training/BoardRoomStore.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "tests/Kivora/Learning/FamilyAssignment.h"
#include "tests/Kivora/Learning/LearningTestMetatypes.h"
#include "tests/support/TestPINChallengeWindows.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Keychain/Keychain.h"
#include "KivoraPlatform/Keychain/MemoryKeychainBackend.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/KivoraCore/Profiles/ProfileTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Page = Trainer::Page;

QString routeKind(TrainingViewState &state)
{
    return state.navigator()->current().kindName();
}

} // namespace

namespace {

class TrainingViewStateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppPaths::configure(true); }

    void init()
    {
        m_session = std::make_unique<ChildSession>(true);
        showWindow();
    }

    void cleanup()
    {
        m_state.reset();
        QDir(m_session->catalog()->folder()).removeRecursively();
        m_session.reset();
    }

    void firstShowingOpensTheStoreOnToday()
    {
        QVERIFY(model().hasStore());
        QCOMPARE(model().page(), Page::today);
        QCOMPARE(m_state->navigator()->current(), AppRoute::page(Page::today));
        QCOMPARE(m_state->childName(), ChildSession::testChildName);
    }

    // From the rewards page the library opens on what reward time buys: the web sites, or the
    // reward videos while the family allows no site; those two sections stay as they are.
    void theRewardsPageOpensTheLibraryOnWhatRewardTimeBuys_data()
    {
        QTest::addColumn<VideoLibrarySection>("before");
        QTest::addColumn<bool>("sites");
        QTest::addColumn<VideoLibrarySection>("after");
        using S = VideoLibrarySection;
        QTest::newRow("free, with sites") << S::Free << true << S::Websites;
        QTest::newRow("history, with sites") << S::History << true << S::Websites;
        QTest::newRow("free, no site") << S::Free << false << S::Rewards;
        QTest::newRow("history, no site") << S::History << false << S::Rewards;
        QTest::newRow("rewards stays") << S::Rewards << true << S::Rewards;
        QTest::newRow("websites stays") << S::Websites << false << S::Websites;
    }
    void theRewardsPageOpensTheLibraryOnWhatRewardTimeBuys()
    {
        QFETCH(VideoLibrarySection, before);
        QFETCH(bool, sites);
        QFETCH(VideoLibrarySection, after);
        TrainingStore &store = *model().store();
        if (!sites) {
            RewardCatalog catalog = store.appliedRules().catalog();
            catalog.entries.clear();
            store.saveCatalogEdit(RewardCatalogEdit::between(store.appliedRules().catalog(), catalog));
        }
        model().refreshRewards();
        QCOMPARE(model().rules().allowedSites().isEmpty(), !sites);
        m_state->setLibrarySection(before);
        m_state->openVideoLibrary();
        QCOMPARE(m_state->librarySection(), after);
        QCOMPARE(model().page(), Page::videos);
    }

    // The result page's companion is the child's display avatar, and follows a change.
    void childAvatarIsTheProfilesDisplayAvatar()
    {
        const QUuid id = *m_session->selected();
        // The test child has no avatar of its own: the rabbit.
        QCOMPARE(m_state->childAvatar(), ChildAvatarValue());
        QSignalSpy changed(m_state.get(), &TrainingViewState::childAvatarChanged);
        const ChildAvatar fox = ChildAvatar::preset(ChildAvatar::Preset::fox);
        m_session->catalog()->setAvatar(fox, id);
        m_session->reloadProfiles();
        QVERIFY(!changed.isEmpty());
        QCOMPARE(m_state->childAvatar().avatar(), fox);
        QCOMPARE(m_state->childAvatar().presetRawValue(), 2);
    }

    void pagesAndTheLessonFlowAreRoutes()
    {
        m_state->openPage(Page::typing);
        QCOMPARE(model().page(), Page::typing);
        model().openCourse(false);
        QCOMPARE(model().page(), Page::tutorial);
        QCOMPARE(routeKind(*m_state), QStringLiteral("typingLesson"));
        // The running lesson is never a back target: back returns to the typing page.
        m_state->navigator()->back();
        QCOMPARE(model().page(), Page::typing);
        QVERIFY(m_state->navigator()->canGoBack());
    }

    void leavingARoundWithKeystrokesAsksAndDropsIt()
    {
        reachPracticeWithOneKey();
        m_state->openPage(Page::today);
        QVERIFY(m_state->leaveGuard()->isPending());
        QCOMPARE(m_state->leaveGuard()->confirmText(), QStringLiteral("结束本轮并离开"));
        QCOMPARE(model().page(), Page::practice);

        m_state->leaveGuard()->confirm();
        QCOMPARE(model().page(), Page::today);
        QCOMPARE(m_state->navigator()->current(), AppRoute::page(Page::today));
    }

    void childSwitchGoesThroughTheGuard()
    {
        QSignalSpy switched(m_state.get(), &TrainingViewState::switchChildRequested);
        QSignalSpy parentCentre(m_state.get(), &TrainingViewState::parentCenterRequested);
        m_state->requestParentCenter();
        QCOMPARE(parentCentre.size(), 1);

        reachPracticeWithOneKey();
        m_state->requestChildSwitch();
        QCOMPARE(switched.size(), 0);
        QCOMPARE(m_state->leaveGuard()->confirmText(), QStringLiteral("放弃本轮并切换"));
        m_state->leaveGuard()->confirm();
        QCOMPARE(switched.size(), 1);
    }

    void parentVerificationPausesTheRound()
    {
        reachPracticeWithOneKey();
        QCOMPARE(model().roundState(), LearningStates::Round::Running);
        test::TestPINChallengeWindows::installShared();
        PINChallenge::shared().present("退出 Kivora", QString(), nullptr, test::TestPINChallengeWindows::anyPIN(),
                                       [](bool) {});
        QCOMPARE(model().roundState(), LearningStates::Round::Paused);
        PINChallenge::shared().finish(false);
    }

    void parentCentreConfirmedEndsTheRoundUnsaved()
    {
        QSignalSpy parentCentre(m_state.get(), &TrainingViewState::parentCenterRequested);
        reachPracticeWithOneKey();
        m_state->requestParentCenter();
        QCOMPARE(m_state->leaveGuard()->confirmText(), QStringLiteral("结束本轮，进入家长管理"));
        m_state->leaveGuard()->confirm();
        QCOMPARE(parentCentre.size(), 1);

        // Whatever the parent does, the child finds no round to resume or finish.
        QCOMPARE(model().round(), std::nullopt);
        QCOMPARE(model().page(), Page::ready);
        model().resumeRound();
        m_clock.advance(200);
        model().tick();
        QCOMPARE(model().page(), Page::ready);
        QCOMPARE(storedRounds(), 0);
    }

    void lessonFiveFollowsTheChildsGrade_data()
    {
        QTest::addColumn<bool>("beforeTheWindow");
        QTest::newRow("grade set before the window") << true;
        QTest::newRow("grade changed while it shows") << false;
    }

    void lessonFiveFollowsTheChildsGrade()
    {
        QFETCH(bool, beforeTheWindow);
        m_session->catalog()->setGrade(4, *m_session->selected());
        m_session->reloadProfiles();
        if (beforeTheWindow)
            showWindow();
        model().setLevel(5);
        model().openCourse(false);
        QCOMPARE(model().lessonGrade(), 4);
        const Lesson &graded = Lesson::all().at(Lesson::gradedLessonID - 1);
        QCOMPARE(model().lesson(), graded.adapted(4));
        QVERIFY(model().lesson().patterns != graded.adapted(1).patterns);
    }

    // QML reads these before the child is known: naming the child announces each of them.
    void namingTheChildAnnouncesWhatItsProfileDecides_data()
    {
        QTest::addColumn<QByteArray>("property");
        for (const char *name : {"grade", "moduleGroups", "lessonRows", "familySyncText", "childName"})
            QTest::newRow(name) << QByteArray(name);
    }

    void namingTheChildAnnouncesWhatItsProfileDecides()
    {
        QFETCH(QByteArray, property);
        m_session->catalog()->setGrade(3, *m_session->selected());
        m_session->reloadProfiles();
        TrainingViewState window(*m_session, nullptr, m_journal);
        QCOMPARE(window.grade(), 1);
        const QMetaObject &meta = *window.metaObject();
        QSignalSpy announced(&window, meta.property(meta.indexOfProperty(property)).notifySignal());
        window.setProfileID(m_session->selected()->toString());
        QVERIFY(!announced.isEmpty());
        QCOMPARE(window.grade(), 3);
    }

    // A family child's sync line follows the pairing: never synced, a pass running, a pass
    // that went through, then a pass that could not reach the family.
    void familySyncLineFollowsThePairing()
    {
        m_session->catalog()->apply(test::firstFamilyAssignment(QStringLiteral("小明")), *m_session->selected());
        m_session->reloadProfiles();
        showWindow();
        QCOMPARE(m_state->familySyncText(), QStringLiteral("离线学习中"));

        QSignalSpy changed(m_state.get(), &TrainingViewState::familySyncChanged);
        const auto set = [this](bool refreshing, bool offline, bool hasLastSync) {
            m_familyLink.setRefreshing(refreshing);
            m_familyLink.setOffline(offline);
            m_familyLink.setHasLastSync(hasLastSync);
        };
        set(true, false, false);
        QCOMPARE(m_state->familySyncText(), QStringLiteral("正在同步…"));
        set(false, false, true);
        QCOMPARE(m_state->familySyncText(), QStringLiteral("家庭已同步"));
        QVERIFY(m_state->familySynced());
        set(false, true, true);
        QCOMPARE(m_state->familySyncText(), QStringLiteral("离线学习中"));
        // One announcement per change of the link's state: the pass, its end with a first sync, offline.
        QCOMPARE(changed.count(), 4);
    }

    void dismissingTheAlertClearsTheError()
    {
        model().setError(QStringLiteral("磁盘已满。"));
        m_state->dismissFailure();
        QCOMPARE(model().error(), std::nullopt);
    }

    // A booking made elsewhere (the parent centre, a round's award, the family's command)
    // reaches the side column's "我的奖励" badge while the page stays where it is.
    void rewardsBadgeFollowsEveryWalletChange()
    {
        QCOMPARE(rewardsBadge(), QStringLiteral("0 张"));
        QSignalSpy modules(m_state.get(), &TrainingViewState::modulesChanged);
        model().store()->localAdjustment(5, QStringLiteral("整理房间"), QUuid::createUuid(), Date::now());
        QTRY_COMPARE(rewardsBadge(), QStringLiteral("5 张"));
        QVERIFY(!modules.isEmpty());
        QCOMPARE(model().page(), Page::today);
    }

    // The journal hears of each page change once: the first showing, then every change,
    // never a refresh or a request for the page already shown.
    void presenceLineOncePerPageChange()
    {
        const qsizetype before = journalLines();
        m_state->openPage(Page::typing);
        QCOMPARE(journalLines(), before + 1);
        model().refreshRewards();
        m_state->openPage(Page::typing);
        QCOMPARE(journalLines(), before + 1);
        QCOMPARE(DeviceHealth::shared().activity(), QStringLiteral("正在查看键盘指法"));
        m_state->navigator()->back();
        QCOMPARE(journalLines(), before + 2);
        QCOMPARE(DeviceHealth::shared().activity(), QStringLiteral("空闲"));
    }

    // Asking for the lesson starts the course once; a lesson under way is not restarted.
    void lessonRouteOpensTheCourseOnce()
    {
        m_state->openPage(Page::tutorial);
        QCOMPARE(model().page(), Page::tutorial);
        model().handleKey(model().expectedKey(), false);
        QCOMPARE(model().index(), 1);
        m_state->navigator()->request(AppRoute::typingLesson());
        QCOMPARE(model().index(), 1);
        QCOMPARE(model().page(), Page::tutorial);
    }

    void highlightedRow_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<Page>("row");
        QTest::newRow("today") << Page::today << Page::today;
        QTest::newRow("tutorial") << Page::tutorial << Page::typing;
        QTest::newRow("practice") << Page::practice << Page::typing;
        QTest::newRow("result") << Page::result << Page::typing;
        QTest::newRow("messages") << Page::messages << Page::connectFamily;
        QTest::newRow("dictionary") << Page::dictionary << Page::dictionary;
        QTest::newRow("games") << Page::games << Page::games;
    }

    void highlightedRow()
    {
        QFETCH(Page, page);
        QFETCH(Page, row);
        QCOMPARE(TrainingViewState::highlightedPageFor(page), row);
    }

    void unlocksFollowTheLearningSettings_data()
    {
        QTest::addColumn<std::optional<LearningSettings>>("settings");
        QTest::addColumn<int>("unlocked");
        QTest::addColumn<bool>("readingUnlock");
        QTest::addColumn<bool>("inputMethodUnlock");
        const auto settings = [](qint64 grade, std::optional<bool> reading, std::optional<bool> inputMethod) {
            LearningSettings value = LearningSettings::make(grade, inputMethod);
            value.readingUnlocked = reading;
            return std::optional<LearningSettings>(value);
        };
        QTest::newRow("no settings") << std::optional<LearningSettings>() << 1 << false << false;
        QTest::newRow("no settings, lesson 5") << std::optional<LearningSettings>() << 5 << true << false;
        QTest::newRow("grade 3 decides") << settings(3, std::nullopt, std::nullopt) << 1 << false << true;
        QTest::newRow("grade 2 decides") << settings(2, std::nullopt, std::nullopt) << 1 << false << false;
        QTest::newRow("input method refused") << settings(5, std::nullopt, false) << 1 << false << false;
        QTest::newRow("reading refused below 5") << settings(1, false, std::nullopt) << 4 << false << false;
        QTest::newRow("reading refused at 5") << settings(1, false, std::nullopt) << 5 << true << false;
        QTest::newRow("reading allowed") << settings(1, true, true) << 1 << true << true;
    }

    void unlocksFollowTheLearningSettings()
    {
        QFETCH(std::optional<LearningSettings>, settings);
        QFETCH(int, unlocked);
        QFETCH(bool, readingUnlock);
        QFETCH(bool, inputMethodUnlock);
        if (settings) {
            m_session->catalog()->setLearning(*settings, *m_session->selected());
            m_session->reloadProfiles();
        }
        ProgressSnapshot progress;
        progress.unlocked = unlocked;
        model().setProgress(progress);
        QCOMPARE(m_state->readingUnlock(), readingUnlock);
        QCOMPARE(m_state->inputMethodUnlock(), inputMethodUnlock);
        QCOMPARE(m_state->grade(), settings ? int(settings->grade) : 1);
    }

    // A child who may type Chinese only through the input method arrives on the Chinese
    // side, with the input method chosen; English stays locked for that child.
    void readingOpensOnTheSideTheChildMayType()
    {
        setLearning(LearningSettings::make(3, std::nullopt));
        ReadingLibrary &reading = model().reading();
        QVERIFY(m_state->readingFilterUnavailable());
        m_state->openPage(Page::reading);
        QCOMPARE(model().page(), Page::reading);
        QCOMPARE(reading.languageFilter(), ReadingLibrary::LanguageFilter::chinese);
        QVERIFY(reading.useChineseInputMethod());
        QVERIFY(!m_state->readingFilterUnavailable());
        m_state->setPracticeLanguage(false);
        QVERIFY(m_state->readingFilterUnavailable());
    }

    // A started session puts the window on the running route; leaving the route closes it,
    // and a session that ends on its route goes back to where the child came from.
    void readingRoutesFollowTheSession()
    {
        LearningSettings settings = LearningSettings::make(2, std::nullopt);
        settings.readingUnlocked = true;
        setLearning(settings);
        ReadingLibrary &reading = model().reading();
        m_state->openPage(Page::reading);
        reading.start(reading.languageWorks().first());
        QCoreApplication::processEvents();
        QCOMPARE(m_state->readingRouteKind(), int(ReadingRoute::Case::run));

        reading.closeSession();
        QCoreApplication::processEvents();
        QCOMPARE(m_state->navigator()->current(), AppRoute::forPage(Page::reading));

        reading.start(reading.languageWorks().first());
        QCoreApplication::processEvents();
        m_state->openPage(Page::today);
        QCoreApplication::processEvents();
        QVERIFY(!reading.hasCurrentSession());
        QCOMPARE(model().page(), Page::today);
        QCOMPARE(m_state->navigator()->current(), AppRoute::page(Page::today));
    }

    // Switching the language closes an open session and leaves a work's route for the
    // catalogue without a history entry of its own.
    void languageSwitchLeavesTheWorkForTheCatalogue()
    {
        LearningSettings settings = LearningSettings::make(2, std::nullopt);
        settings.readingUnlocked = true;
        setLearning(settings);
        ReadingLibrary &reading = model().reading();
        m_state->openPage(Page::reading);
        const ReadingWork work = reading.languageWorks().first();
        m_state->navigateReading(int(ReadingRoute::Case::work), work.id);
        QCOMPARE(m_state->readingRouteWorkID(), work.id);
        m_state->setPracticeLanguage(true);
        QCOMPARE(reading.languageFilter(), ReadingLibrary::LanguageFilter::chinese);
        QCOMPARE(m_state->navigator()->current(), AppRoute::reading(ReadingRoute::catalog()));
        m_state->navigator()->back();
        QCOMPARE(m_state->navigator()->current(), AppRoute::page(Page::today));

        reading.start(reading.languageWorks().first());
        QVERIFY(reading.hasCurrentSession());
        m_state->setPracticeLanguage(false);
        QVERIFY(!reading.hasCurrentSession());
        QCOMPARE(reading.languageFilter(), ReadingLibrary::LanguageFilter::english);
    }

    // The module list is rebuilt from the window's state: the child's grade and the
    // wallet; pages this program has no view for are locked.
    // A child's open friends' table is hosted again as soon as the child's learning window
    // opens its store, at the program's start or when the computer switches to that child,
    // before the games page or the game's tab is shown: the friend's saved link reaches it.
    void aFriendsTableIsHostedAgainBeforeItsTabOpens_data()
    {
        QTest::addColumn<bool>("afterASwitch");
        QTest::newRow("the child signed in at the start") << false;
        QTest::newRow("the child the computer switched to") << true;
    }

    void aFriendsTableIsHostedAgainBeforeItsTabOpens()
    {
        QFETCH(bool, afterASwitch);
        // The tables host for the program's signed-in child on loopback.
        ChildSession &session = ChildSession::shared();
        QVERIFY(session.catalog() && session.selected());
        QVERIFY(JunqiLAN::useLinkHostForTests(QStringLiteral("127.0.0.1")));
        const auto restore = qScopeGuard([&, first = *session.selected()] {
            m_state.reset();
            JunqiHosts::shared().stopAll();
            JunqiLAN::useLinkHostForTests(std::nullopt);
            session.setSelected(first);
        });
        const QUuid child = afterASwitch ? session.catalog()->create(QStringLiteral("小林")).id : *session.selected();
        session.reloadProfiles();
        BoardRoomStore::openBoardRoom(*session.catalog()->store(child), BoardGameKind::gomoku, JunqiMode::browser,
                                      std::nullopt, std::nullopt, GoBoardSize::nineteen);
        if (afterASwitch) {
            // The first child's window, then the switch: the new child's window is made anew.
            m_state = std::make_unique<TrainingViewState>(session, nullptr, m_journal);
            m_state->setProfileID(session.selected()->toString());
            m_state->shown();
            QVERIFY(!JunqiHosts::shared().hosts().contains(child));
            m_state.reset();
            session.setSelected(child);
        }
        m_state = std::make_unique<TrainingViewState>(session, nullptr, m_journal);
        m_state->setProfileID(child.toString());
        m_state->shown();
        QCOMPARE(model().page(), Page::today);

        QVERIFY(JunqiHosts::shared().hosts().contains(child));
        JunqiTable &table = JunqiHosts::shared().hosts().value(child)->table(BoardGameKind::gomoku);
        QVERIFY(table.room().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(table.link().has_value(), 10000);
        // The friend's link answers.
        QTcpSocket friendSocket;
        friendSocket.connectToHost(table.link()->host(), quint16(table.link()->port()));
        QVERIFY2(friendSocket.waitForConnected(5000), qPrintable(table.link()->toString()));
    }

    void moduleListFollowsTheWindow()
    {
        QSignalSpy changed(m_state.get(), &TrainingViewState::modulesChanged);
        m_session->catalog()->setGrade(4, *m_session->selected());
        m_session->reloadProfiles();
        QVERIFY(!changed.isEmpty());
        const QList<Module> study = m_state->modules(ModuleGroup::study);
        QCOMPARE(study.at(2).status, QStringLiteral("4 年级"));
        QVERIFY(!study.at(0).locked);
        QVERIFY(!study.at(2).locked);
        // The AI chat opens for every child; the parents switch the assistant on in its settings.
        QVERIFY(!study.at(3).locked);
        QCOMPARE(m_state->modules(ModuleGroup::play).at(0).badge, QStringLiteral("0 张"));
        changed.clear();
        model().setProgress(ProgressSnapshot());
        QVERIFY(!changed.isEmpty());
    }

private:
    Trainer &model() { return *m_state->model(); }

    void setLearning(const LearningSettings &settings)
    {
        m_session->catalog()->setLearning(settings, *m_session->selected());
        m_session->reloadProfiles();
    }

    static qsizetype journalLines()
    {
        QFile file(AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }

    QString rewardsBadge() const
    {
        for (const ModuleGroup group : Module::allGroups()) {
            for (const Module &module : m_state->modules(group)) {
                if (module.id == Page::rewards)
                    return module.badge;
            }
        }
        return {};
    }

    /// A new learning window for the selected child, shown.
    void showWindow()
    {
        m_state = std::make_unique<TrainingViewState>(*m_session, nullptr, m_journal, m_familyLink);
        m_state->setProfileID(m_session->selected()->toString());
        m_state->shown();
    }

    qint64 storedRounds()
    {
        return model().store()->queue().read(
            [](Database &database) { return database.fetchScalar<qint64>("SELECT count(*) FROM rounds"); });
    }

    void reachPracticeWithOneKey()
    {
        model().openCourse(false);
        while (model().page() == Page::tutorial || model().page() == Page::introduction)
            model().handleKey(model().expectedKey(), false);
        model().startRound();
        m_clock.advance(1);
        model().handleKey(model().expectedKey(), false);
    }

    ManualClock m_clock;
    ScopedClock m_scope{m_clock};
    // The windows' own journal: the program's one would stay bound to this class's data
    // folder after the next class moved to another.
    QTemporaryDir m_defaultsFolder;
    UserDefaults m_defaults{m_defaultsFolder.filePath(QStringLiteral("defaults.json"))};
    MacActivityLog m_journal{m_defaults};
    FamilyLink m_familyLink;
    std::unique_ptr<ChildSession> m_session;
    std::unique_ptr<TrainingViewState> m_state;
};

} // namespace

KIVORA_REGISTER_TEST(TrainingViewStateTest)
#include "TrainingViewStateTest.moc"
