/*
 * Keeps one child's learning window in step: session, navigator, reading model, reward player and
 * timers all meet here and are turned into change signals for the interface. Setting the child's
 * id builds the model and subscribes to it; `shown()` must follow, because it connects the
 * navigator to the leave guard and to `applyRoute`. From then on a requested route passes the
 * guard, is applied as a page on the model, and the model's page signal leads back into
 * `pageChanged`, which updates history, wallet figures, refresh timer and presence. Before the
 * model exists, the public entry points return early or give defaults.
 */
#include "Kivora/Learning/TrainingViewState.h"

#include "Kivora/Learning/TypingLessonRow.h"
#include "KivoraCore/BoardTables/JunqiHost.h"
#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"
#include "KivoraCore/Video/VideoPlayability.h"

#include <QDateTime>

namespace kivora {

using Page = Trainer::Page;

namespace {

/// The page a route shows when the route does not name one itself.
std::optional<Page> pageOfModule(const AppRoute &route)
{
    // `page` and `typingLesson` give no page here because `applyRoute` settles both itself: one
    // names its own page, the other resumes or opens the course.
    switch (route.value()) {
    case AppRoute::Case::reading:
        return Page::reading;
    case AppRoute::Case::vocabulary:
        return Page::vocabulary;
    case AppRoute::Case::games:
        return Page::games;
    case AppRoute::Case::videos:
        return Page::videos;
    case AppRoute::Case::page:
    case AppRoute::Case::typingLesson:
        break;
    }
    return std::nullopt;
}

// Measured in local time up to the coming midnight: at 23:59:30 the result is 30000.
qint64 millisecondsToNextDay()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
}

} // namespace

TrainingViewState::TrainingViewState(QObject *parent)
    : TrainingViewState(ChildSession::shared(), parent)
{
}

// Runs before there is a child, so `m_model` is still null and `m_profileID` is a null id. The
// slots reached by session, family link and PIN signals therefore check for the model or work
// without it.
TrainingViewState::TrainingViewState(ChildSession &session, QObject *parent, MacActivityLog &journal,
                                     FamilyLink &familyLink)
    : QObject(parent)
    , m_session(session)
    , m_familyLink(familyLink)
    , m_presence(session, journal,
                 [](const QString &activity) { DeviceHealth::shared().setActivity(activity); })
    , m_navigator(new AppRouteNavigator(this))
{
    m_gameTabs = new GameTabs(this);
    m_sidebarPages = new LearningPageList(this);
    connect(this, &TrainingViewState::modulesChanged, this, &TrainingViewState::refreshSidebarPages);
    m_rewardRefresh.setInterval(rewardRefreshSeconds * 1000);
    // Uses the model without a check: the timer is started only in `followRewardRefresh`, which is
    // reached once a model exists.
    connect(&m_rewardRefresh, &QTimer::timeout, this, [this] { m_model->refreshRewards(); });
    // Single shot, because the distance to midnight is worked out afresh after each firing instead
    // of assuming days of equal length.
    m_dayChange.setSingleShot(true);
    connect(&m_dayChange, &QTimer::timeout, this, [this] {
        m_model->refreshRewards();
        scheduleDayChange();
    });
    connect(&m_session, &ChildSession::damagedWalletsChanged, this, &TrainingViewState::walletRepairsChanged);
    // A wallet change of another profile is ignored; only the selected child's figures are
    // reloaded.
    connect(&m_session, &ChildSession::walletChanged, this, [this](const QUuid &profileID) {
        if (m_model && m_session.selected() == profileID)
            m_model->refreshRewards();
    });
    // Direct connections run in the order they were made, so the reading model gets the new
    // settings before `announceProfileDetails` makes readers ask for the unlocks again. Keep this
    // one first.
    connect(&m_session, &ChildSession::profilesChanged, this, &TrainingViewState::applyLearningSettings);
    connect(&m_session, &ChildSession::profilesChanged, this, &TrainingViewState::childAvatarChanged);
    connect(&m_session, &ChildSession::profilesChanged, this, &TrainingViewState::announceProfileDetails);
    connect(m_navigator, &AppRouteNavigator::historyChanged, this, &TrainingViewState::readingStateChanged);
    followFamilyLink();
    // Fills the list once before a child is set, since the sidebar object is constant and its rows
    // otherwise change only on `modulesChanged`.
    refreshSidebarPages();
    connect(&PINChallenge::shared(), &PINChallenge::requestChanged, this,
            &TrainingViewState::parentVerificationStarted);
}

TrainingViewState::~TrainingViewState() = default;

QString TrainingViewState::profileIDText() const
{
    return m_profileID.isNull() ? QString() : uuidText(m_profileID);
}

// Text that is not a UUID parses to a null id and is dropped. Once a model exists every later id
// is dropped too, so another child needs another window state.
void TrainingViewState::setProfileID(const QString &id)
{
    const QUuid profileID = QUuid::fromString(id);
    if (profileID.isNull() || profileID == m_profileID || m_model)
        return;
    m_profileID = profileID;
    // The model and guard must exist before `profileChanged`, because the `model` and `leaveGuard`
    // properties are read again on that signal.
    makeModel();
    emit profileChanged();
    emit childAvatarChanged();
    // Grade, modules and lessons were read for no child until now.
    announceProfileDetails();
}

void TrainingViewState::announceProfileDetails()
{
    emit profileDetailsChanged();
    emit modulesChanged();
    emit lessonRowsChanged();
    emit ticketValuesChanged();
    emit familySyncChanged();
    emit readingStateChanged();
}

QString TrainingViewState::childName() const
{
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    return profile ? profile->name : QString();
}

void TrainingViewState::openVideoLibrary()
{
    // Only these two sections are turned away from; a child who last looked at the web sites or
    // the reward videos finds that section again.
    if (m_librarySection == VideoLibrarySection::Free || m_librarySection == VideoLibrarySection::History) {
        const bool sites = m_model && !m_model->rules().allowedSites().isEmpty();
        setLibrarySection(sites ? VideoLibrarySection::Websites : VideoLibrarySection::Rewards);
    }
    openPage(Page::videos);
}

void TrainingViewState::setLibrarySection(VideoLibrarySection section)
{
    if (section == m_librarySection)
        return;
    m_librarySection = section;
    emit librarySectionChanged();
}

void TrainingViewState::setOpenVideoIDs(const QList<QUuid> &ids)
{
    // List comparison includes the order, so the same videos in another order count as a change
    // and are announced.
    if (ids == m_openVideoIDs)
        return;
    m_openVideoIDs = ids;
    emit openVideoIDsChanged();
}

// Searches the session's current profiles on each call and returns a copy, so edits are seen at
// once and the result stays valid when the list changes. An unknown or null id gives no profile.
std::optional<ChildProfile> TrainingViewState::profileOf(const QUuid &id) const
{
    for (const ChildProfile &profile : m_session.profiles()) {
        if (profile.id == id)
            return profile;
    }
    return std::nullopt;
}

ChildAvatarValue TrainingViewState::childAvatar() const
{
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    return profile ? ChildAvatarValue(profile->displayAvatar()) : ChildAvatarValue();
}

// Needs `m_profileID` to be set. The model gets two callbacks: one finds the child's store when
// asked, the other tells whether the login this window was made under is still the current one.
void TrainingViewState::makeModel()
{
    ChildSession *session = &m_session;
    const QUuid id = m_profileID;
    // Taken by value now, so the second callback turns false as soon as the session's login
    // differs from the one at creation.
    const QUuid loginSession = m_session.loginSession();
    m_model = std::make_unique<Trainer>(
        [session, id] {
            // Without a catalogue there is no store to give, and the failure is thrown to whoever
            // asked the callback for it.
            if (!session->catalog())
                throw PairingFailure(QStringLiteral("此档案目前无法登录。"));
            return session->catalog()->store(id);
        },
        [session, loginSession] { return session->loginSession() == loginSession; });
    m_model->setLocalWalletCheck([this] { checkSelectedLocalWallet(); });
    m_guard = std::make_unique<LeaveGuard>(*m_model);
    // The starting point for `walletRepairsChanged`, which reacts only to a change from damaged to
    // sound.
    m_walletDamaged = isWalletDamaged();
    applyLearningSettings();
    followModel();
    followVideoLibrary();
    scheduleDayChange();
}

void TrainingViewState::followVideoLibrary()
{
    MacVideoLibrary &owner = MacVideoLibrary::shared();
    m_videoLibrary = std::make_unique<FollowedLibrary>(*this, [this] { emit modulesChanged(); });
    m_videoLibrary->adopt(owner);
    // Only an owner of this type announces changes. With another kind of owner the library is
    // adopted once, above, and not followed further.
    if (auto *libraryOwner = dynamic_cast<VideoLibraryOwner *>(&owner)) {
        connect(libraryOwner, &VideoLibraryOwner::stateChanged, this, [this, &owner] {
            m_videoLibrary->adopt(owner);
            emit modulesChanged();
        });
    }
}

bool TrainingViewState::hasOwnLibraryVideos() const
{
    const std::shared_ptr<VideoLibrary> library = MacVideoLibrary::shared().library();
    return library && !library->uncachedVideos().isEmpty();
}

int TrainingViewState::playableVideos() const
{
    // Read from the owner each time: what it holds now, not what was last followed.
    MacVideoLibrary &owner = MacVideoLibrary::shared();
    const std::shared_ptr<VideoLibrary> library = owner.library();
    if (!library)
        return 0;
    // A child without a profile is counted as one without a family; without a library the count is
    // 0.
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    return playableVideoCount(*library, profile ? profile->family : std::nullopt, owner.cache());
}

// Called once, from `makeModel`, so each connection to the model exists a single time.
void TrainingViewState::followModel()
{
    connect(m_model.get(), &Trainer::pageChanged, this, [this] {
        const Page old = m_shownPage;
        // The new page is stored before the signal, because `highlightedPage` is computed from
        // `m_shownPage` when listeners read it. A page signal that leaves the page as it was does
        // nothing.
        m_shownPage = m_model->page();
        if (old != m_shownPage) {
            emit shownPageChanged();
            pageChanged(old, m_shownPage);
        }
    });
    // Takes over the model's starting page silently; `shown()` later runs the page-change work for
    // it.
    m_shownPage = m_model->page();
    followModelFigures();
    followReadingSession();
    // The child's open friends' tables are hosted again as soon as the child's store is
    // open (after a restart or a change of child), not only once the game's tab is shown:
    // a friend's saved link keeps reaching the table.
    connect(m_model.get(), &Trainer::storeChanged, this, &TrainingViewState::resumeBoardTables);
    resumeBoardTables();
}

void TrainingViewState::resumeBoardTables()
{
    // Runs both directly and on `storeChanged`, so it has to accept a model whose store is not
    // open yet.
    if (m_model && m_model->store() && !m_profileID.isNull())
        JunqiHosts::shared().host(m_profileID, m_model->store()).resumeNetworkTables();
}

void TrainingViewState::followReadingSession()
{
    ReadingLibrary *reading = &m_model->reading();
    connect(m_model.get(), &Trainer::progressChanged, this, &TrainingViewState::readingStateChanged);
    connect(reading, &ReadingLibrary::languageFilterChanged, this, &TrainingViewState::readingStateChanged);
    // Queued: a session closed on the way out of its route ends after the move it allowed.
    connect(reading, &ReadingLibrary::currentChanged, this, [this, reading] {
        // Read when the queued call arrives, not when the signal was sent. If several changes were
        // queued, the first call sees the final session and the others find the same id and stop.
        const std::optional<QUuid> id = reading->current() ? std::optional(reading->current()->id) : std::nullopt;
        if (id == m_readingSession)
            return;
        m_readingSession = id;
        const std::optional<ReadingRoute> route = m_navigator->current().readingRoute();
        const bool running = route && route->value() == ReadingRoute::Case::run;
        // A session that ended while its run route is still current leads back to the catalogue.
        // If the child has already moved to another route, nothing is navigated.
        if (!id && running)
            m_navigator->leaveTransient(AppRoute::reading(ReadingRoute::catalog()));
        else if (id && m_model->page() == Page::reading)
            m_navigator->record(AppRoute::reading(ReadingRoute::run()));
    }, Qt::QueuedConnection);
}

void TrainingViewState::followModelFigures()
{
    const Trainer *model = m_model.get();
    // `modulesChanged` also rebuilds the sidebar rows, so each of these figures reaches both the
    // module groups and the side column.
    for (auto figure : {&Trainer::progressChanged, &Trainer::totalsChanged, &Trainer::rulesChanged})
        connect(model, figure, this, &TrainingViewState::modulesChanged);
    for (auto figure : {&Trainer::progressChanged, &Trainer::levelChanged, &Trainer::clearedFinalLessonChanged})
        connect(model, figure, this, &TrainingViewState::lessonRowsChanged);
    connect(model, &Trainer::rulesChanged, this, &TrainingViewState::ticketValuesChanged);
}

// Does nothing until a child is set, so it has to be called after `setProfileID` for the guard and
// the routes to take effect.
void TrainingViewState::shown()
{
    if (!m_model)
        return;
    // The move goes on only when the guard calls `proceed`; until then the route is not applied.
    m_navigator->setIntercept([this](const AppRoute &from, const AppRoute &, AppRouteNavigator::Proceed proceed) {
        m_guard->guardLeave(from, LeaveGuard::Kind::page, std::move(proceed));
    });
    m_navigator->setApply([this](const AppRoute &route) { applyRoute(route); });
    openStoreIfMissing();
    // The first showing counts as a change to the page shown.
    pageChanged(m_shownPage, m_shownPage);
}

void TrainingViewState::pageChanged(Page old, Page page)
{
    // The next visit to the games page starts on the shelf with the same open tabs.
    if (old == Page::games && page != Page::games)
        m_gameTabs->showShelf();
    // All lesson pages share one route, so history does not tell apart the steps within a lesson;
    // `applyRoute` continues a running lesson when that route comes back.
    if (Trainer::lessonPages().contains(page))
        m_navigator->record(AppRoute::typingLesson());
    openStoreIfMissing();
    m_model->refreshRewards();
    // Passes false because the wallet was reloaded on the line before.
    followRewardRefresh(false);
    m_presence.writePresence(page, readingChinese());
}

void TrainingViewState::applyRoute(const AppRoute &route)
{
    if (route.value() == AppRoute::Case::typingLesson) {
        // A lesson already under way goes on; otherwise the course starts at the warm-up
        // (the finger tutorial the first time).
        if (!m_model->onLessonPage())
            m_model->openCourse(false);
        return;
    }
    // The tab is opened before the page is set, so the games page already has the game when it
    // shows. A games route without a kind leaves the tabs alone.
    if (route.value() == AppRoute::Case::games) {
        if (const auto kind = route.gameKind())
            m_gameTabs->open(kind->id());
    }
    std::optional<Page> target = pageOfModule(route);
    // Only a route of the `page` case may name its page directly; the page for the other cases
    // comes from `pageOfModule`.
    if (const std::optional<Page> page = route.trainerPage(); page && route.value() == AppRoute::Case::page)
        target = page;
    if (!target)
        return;
    ReadingLibrary &reading = m_model->reading();
    // A child who may type Chinese only through the input method arrives on the Chinese side.
    if (*target == Page::reading && m_model->page() != Page::reading && !readingUnlock() && inputMethodUnlock())
        reading.setLanguageFilter(ReadingLibrary::LanguageFilter::chinese);
    // Must be read before `setPage`, since `applyVideoRoute` needs to know whether the videos page
    // was already showing.
    const Page earlier = m_model->page();
    m_model->setPage(*target);
    // Has to follow `setPage`, as it does nothing while the model is on another page.
    syncReadingMode();
    if (route.value() == AppRoute::Case::videos)
        applyVideoRoute(route.videoSelection(), earlier == Page::videos);
}

void TrainingViewState::applyVideoRoute(const std::optional<RewardPlayerSelectionID> &selection, bool wasOnVideos)
{
    // Shows the video only when the player still holds it. With no player lent, or with the tab
    // closed, the route falls back to the plain catalogue route.
    if (selection && m_videoRoutePlayer && m_videoRoutePlayer->canShowVideo(*selection)) {
        m_videoRoutePlayer->showVideoTab();
        return;
    }
    // The route names the catalogue before the player turns to it, so the player's report of
    // its catalogue tab finds the history already there and adds no entry.
    if (selection)
        m_navigator->replaceCurrent(AppRoute::videos());
    // When the child arrives from another page the player's tab is left as it is.
    if (wasOnVideos && m_videoRoutePlayer)
        m_videoRoutePlayer->showCatalogTab();
}

void TrainingViewState::followVideoTabs(const std::optional<RewardPlayerSelectionID> &shown,
                                        const QSet<RewardPlayerSelectionID> &open, bool catalogShown)
{
    // The shown video is remembered on any page, but enters the history only while the videos page
    // is current.
    if (shown != m_shownVideo) {
        m_shownVideo = shown;
        if (m_model && m_model->page() == Page::videos)
            m_navigator->record(AppRoute::videos(shown));
    }
    if (open != m_openVideoTabs) {
        m_openVideoTabs = open;
        // With tabs A and B open and B then closed, entries naming B are removed, while entries
        // for A and routes without a video stay.
        m_navigator->remove([&open](const AppRoute &route) {
            const std::optional<RewardPlayerSelectionID> selection = route.videoSelection();
            return selection && !open.contains(*selection);
        });
    }
    if (catalogShown != m_videoCatalogShown) {
        // Asks for an immediate reload, because a switch of tab, unlike a change of page, has not
        // refreshed the wallet.
        m_videoCatalogShown = catalogShown;
        if (m_model)
            followRewardRefresh(true);
    }
}

void TrainingViewState::syncReadingMode()
{
    if (!m_model || m_model->page() != Page::reading)
        return;
    ReadingLibrary &reading = m_model->reading();
    const bool chinese = reading.languageFilter() == ReadingLibrary::LanguageFilter::chinese;
    // Without the reading unlock, Chinese is open only through the input method, so the mode is
    // switched and a session of the other kind is closed.
    if (chinese && !readingUnlock() && inputMethodUnlock()) {
        reading.setUseChineseInputMethod(true);
        if (reading.current() && !reading.current()->usesInputMethod())
            reading.closeSession();
    } else if (readingFilterUnavailable() && reading.hasCurrentSession()) {
        reading.closeSession();
    }
}

bool TrainingViewState::readingChinese() const
{
    return m_model && m_model->reading().languageFilter() == ReadingLibrary::LanguageFilter::chinese;
}

// With reading unlocked neither language is locked. Without it English is locked, and Chinese is
// locked only if the input method is closed as well.
bool TrainingViewState::readingFilterUnavailable() const
{
    if (readingChinese())
        return !readingUnlock() && !inputMethodUnlock();
    return !readingUnlock();
}

int TrainingViewState::readingRouteKind() const
{
    const std::optional<ReadingRoute> route = m_navigator->current().readingRoute();
    return int(route ? route->value() : ReadingRoute::Case::catalog);
}

QString TrainingViewState::readingRouteWorkID() const
{
    const std::optional<ReadingRoute> route = m_navigator->current().readingRoute();
    return route ? route->workID() : QString();
}

void TrainingViewState::setPracticeLanguage(bool chinese)
{
    if (!m_model || chinese == readingChinese())
        return;
    ReadingLibrary &reading = m_model->reading();
    if (reading.hasCurrentSession()) {
        reading.closeSession();
        // An error after closing stops the change here, before route, language or presence have
        // been touched.
        if (reading.error())
            return;
    }
    const std::optional<ReadingRoute> route = m_navigator->current().readingRoute();
    if (route && route->value() != ReadingRoute::Case::catalog)
        m_navigator->replaceCurrent(AppRoute::reading(ReadingRoute::catalog()));
    reading.setLanguageFilter(chinese ? ReadingLibrary::LanguageFilter::chinese : ReadingLibrary::LanguageFilter::english);
    syncReadingMode();
    m_presence.writePresence(m_model->page(), chinese);
}

// The number comes from QML and is cast unchecked; a value outside the three cases requests
// nothing.
void TrainingViewState::navigateReading(int kind, const QString &workID)
{
    if (!m_model)
        return;
    switch (ReadingRoute::Case(kind)) {
    case ReadingRoute::Case::catalog:
        m_navigator->request(AppRoute::reading(ReadingRoute::catalog()));
        break;
    case ReadingRoute::Case::work:
        m_navigator->request(AppRoute::reading(ReadingRoute::work(workID)));
        break;
    case ReadingRoute::Case::run:
        m_navigator->request(AppRoute::reading(ReadingRoute::run()));
        break;
    }
}

void TrainingViewState::openPage(Page page)
{
    if (m_model)
        m_navigator->request(AppRoute::forPage(page));
}

void TrainingViewState::requestLeave(LeaveGuard::Kind kind)
{
    if (!m_model)
        return;
    // The callback runs only if the guard lets the child go. For the `page` kind it emits nothing.
    m_guard->guardLeave(m_navigator->current(), kind, [this, kind] {
        if (kind == LeaveGuard::Kind::childPicker)
            emit switchChildRequested();
        else if (kind == LeaveGuard::Kind::parentCenter)
            emit parentCenterRequested();
    });
}

void TrainingViewState::retryAfterFailure()
{
    if (!m_model)
        return;
    if (m_model->page() == Page::result) {
        m_model->saveResult();
        return;
    }
    // Opens the store unconditionally, unlike `openStoreIfMissing`, and only then reloads the
    // wallet.
    m_model->openStore();
    m_model->refreshRewards();
}

void TrainingViewState::dismissFailure()
{
    if (m_model)
        m_model->setError(std::nullopt);
}

const QSet<Page> &TrainingViewState::openablePages()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Pages that are also lesson pages appear once, since this is a set union.
    static const QSet<Page> pages = QSet<Page>{Page::today, Page::typing, Page::rewards, Page::games, Page::map, Page::assistant, Page::reading, Page::vocabulary, Page::dictionary, Page::connectFamily, Page::messages, Page::files, Page::videos} + Trainer::lessonPages();
    return pages;
}

int TrainingViewState::grade() const
{
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    return profile && profile->learning ? int(profile->learning->grade) : 1;
}

int TrainingViewState::assistantGrade() const
{
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    return profile && profile->learning ? int(profile->learning->grade) : 3;
}

bool TrainingViewState::readingUnlock() const
{
    if (!m_model)
        return false;
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    // A missing profile or missing settings count as default settings, so progress alone can still
    // open reading; `inputMethodUnlock` answers false in the same situation.
    const LearningSettings settings = profile ? profile->learning.value_or(LearningSettings()) : LearningSettings();
    return m_model->progress().canRead(settings);
}

bool TrainingViewState::inputMethodUnlock() const
{
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    if (!profile || !profile->learning)
        return false;
    // An explicit choice wins over the grade, also when it is false: grade 4 with false stays
    // closed. With no choice, grade 2 is closed and grade 3 open.
    return profile->learning->inputMethod.value_or(profile->learning->grade >= 3);
}

Page TrainingViewState::highlightedPageFor(Page page)
{
    if (Trainer::lessonPages().contains(page))
        return Page::typing;
    return page == Page::messages ? Page::connectFamily : page;
}

// Gathers everything afresh on each call. Without a model the unlocked lesson, balance and site
// count keep the defaults of `ModuleInputs`.
QList<Module> TrainingViewState::modules(ModuleGroup group) const
{
    ModuleInputs inputs;
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    inputs.grade = grade();
    inputs.hasFamily = profile && profile->family;
    inputs.readingUnlock = readingUnlock();
    inputs.inputMethodUnlock = inputMethodUnlock();
    inputs.canShow = [](Page page) { return openablePages().contains(page); };
    if (m_model) {
        inputs.unlocked = m_model->progress().unlocked;
        inputs.balance = m_model->totals().balance;
        inputs.allowedSites = int(m_model->rules().allowedSites().size());
    }
    inputs.unreadMessages = unreadMessages();
    inputs.playableVideos = playableVideos();
    return Module::modules(group, inputs);
}

QVariantList TrainingViewState::moduleGroups() const
{
    QVariantList groups;
    for (const ModuleGroup group : Module::allGroups()) {
        QVariantList modules;
        for (const Module &module : this->modules(group))
            modules.append(QVariant::fromValue(module));
        groups.append(QVariantMap{{QStringLiteral("title"), Module::groupTitle(group)},
                                  {QStringLiteral("modules"), modules}});
    }
    return groups;
}

void TrainingViewState::refreshSidebarPages()
{
    QList<QList<Module>> groups;
    for (const ModuleGroup group : Module::allGroups())
        groups.append(modules(group));
    // Updates the rows of the one list object, so views keep their binding. `openablePages` holds
    // the dictionary, so the second argument is false.
    m_sidebarPages->setRows(LearningPageList::rowsOf(groups, !canShow(Page::dictionary)));
}

QVariantList TrainingViewState::lessonRows() const
{
    QVariantList rows;
    if (!m_model)
        return rows;
    for (const TypingLessonRow &row : TypingLessonRow::rows(*m_model, grade()))
        rows.append(QVariant::fromValue(row));
    return rows;
}

LearningRewards TrainingViewState::learningValues() const
{
    // Without a model the default values apply, so both ticket figures can be shown before a child
    // is set.
    return m_model ? m_model->rules().effectiveLearningValues() : LearningRewards();
}

int TrainingViewState::ticketsPerRound() const
{
    return int(learningValues().round);
}

int TrainingViewState::speedTickets() const
{
    return int(learningValues().speed);
}

FamilySyncStatus TrainingViewState::familySync() const
{
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    return FamilySyncStatus::of(profile && profile->family, m_familyLink.refreshing(), m_familyLink.offline(),
                                m_familyLink.hasLastSync());
}

void TrainingViewState::followFamilyLink()
{
    connect(&m_familyLink, &FamilyLink::syncStateChanged, this, &TrainingViewState::familySyncChanged);
    // The unread count is announced through `modulesChanged`, which covers the `unreadMessages`
    // property and the rebuilt sidebar rows together.
    connect(&m_familyLink, &FamilyLink::unreadChanged, this, &TrainingViewState::modulesChanged);
}

int TrainingViewState::unreadMessages() const
{
    return m_familyLink.unreadMessagesFor(m_profileID);
}

// Requires a model. Its callers are `shown()`, which checks for one, and `pageChanged`, which runs
// only once there is one.
void TrainingViewState::openStoreIfMissing()
{
    if (!m_model->hasStore())
        m_model->openStore();
}

bool TrainingViewState::isWalletDamaged() const
{
    return m_session.damagedWallets().contains(m_profileID);
}

void TrainingViewState::applyLearningSettings()
{
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    // If the profile has gone from the session, the reading model keeps the settings it last
    // received.
    if (m_model && profile)
        m_model->reading().setSettings(profile->learning.value_or(LearningSettings()));
    // New settings can close a language or mode that is in use, so an open session on the reading
    // page is checked at once.
    syncReadingMode();
}

void TrainingViewState::checkSelectedLocalWallet()
{
    // Goes by the session's selected child, not by `m_profileID`.
    const std::optional<ChildProfile> selected = m_session.selected() ? profileOf(*m_session.selected()) : std::nullopt;
    // A wallet a family manages is checked against the family's copy instead.
    if (selected && !selected->family)
        m_session.checkWallet(selected->id);
}

void TrainingViewState::walletRepairsChanged()
{
    const bool damaged = isWalletDamaged();
    // True only on the change from damaged to sound. The stored flag is updated before the reload,
    // so a further signal with the same state does not reload again.
    const bool repaired = m_walletDamaged && !damaged;
    m_walletDamaged = damaged;
    if (repaired && m_model)
        m_model->refreshRewards();
}

void TrainingViewState::parentVerificationStarted()
{
    // The signal also comes when a request ends; only a pending request pauses anything.
    if (!m_model || !PINChallenge::shared().hasRequest())
        return;
    // Nothing runs on the child's time while a parent types the PIN over the window.
    if (m_model->page() == Page::practice)
        m_model->pauseRound();
    m_model->reading().advanceCurrentSession();
    if (m_videoRoutePlayer)
        m_videoRoutePlayer->pauseViewing(parentVerificationPauseText);
}

// Requires a model. On the videos page the wallet is polled only while the catalogue tab shows,
// not while a video does.
bool TrainingViewState::rewardRefreshActive() const
{
    const Page page = m_model->page();
    return page == Page::rewards || (page == Page::videos && m_videoCatalogShown);
}

void TrainingViewState::followRewardRefresh(bool refreshNow)
{
    const bool active = rewardRefreshActive();
    // Leaves a timer in the right state alone: going from the rewards page to the videos catalogue
    // keeps the running interval instead of starting it again.
    if (active == m_rewardRefresh.isActive())
        return;
    if (!active) {
        m_rewardRefresh.stop();
        return;
    }
    if (refreshNow)
        m_model->refreshRewards();
    m_rewardRefresh.start();
}

void TrainingViewState::scheduleDayChange()
{
    // One second is added so that the timer fires after midnight, on the new day: at 23:59:30 it
    // is set to 31000. The upper bound keeps the 64-bit distance within the `int` a timer takes.
    // Starting again replaces a pending shot.
    m_dayChange.start(int(std::min<qint64>(millisecondsToNextDay() + 1000, std::numeric_limits<int>::max())));
}

} // namespace kivora
