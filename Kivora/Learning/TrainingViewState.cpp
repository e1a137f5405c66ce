#include "Kivora/Learning/TrainingViewState.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"

#include <QDateTime>

namespace kivora {

using Page = Trainer::Page;

namespace {

/// The page a route shows when the route does not name one itself.
std::optional<Page> pageOfModule(const AppRoute &route)
{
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

TrainingViewState::TrainingViewState(ChildSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_navigator(new AppRouteNavigator(this))
{
    m_rewardRefresh.setInterval(rewardRefreshSeconds * 1000);
    connect(&m_rewardRefresh, &QTimer::timeout, this, [this] { m_model->refreshRewards(); });
    m_dayChange.setSingleShot(true);
    connect(&m_dayChange, &QTimer::timeout, this, [this] {
        m_model->refreshRewards();
        scheduleDayChange();
    });
    connect(&m_session, &ChildSession::damagedWalletsChanged, this, &TrainingViewState::walletRepairsChanged);
    connect(&m_session, &ChildSession::profilesChanged, this, &TrainingViewState::applyLearningSettings);
    connect(&m_session, &ChildSession::profilesChanged, this, &TrainingViewState::childAvatarChanged);
    connect(&PINChallenge::shared(), &PINChallenge::requestChanged, this,
            &TrainingViewState::parentVerificationStarted);
}

TrainingViewState::~TrainingViewState() = default;

QString TrainingViewState::profileIDText() const
{
    return m_profileID.isNull() ? QString() : m_profileID.toString(QUuid::WithoutBraces).toUpper();
}

void TrainingViewState::setProfileID(const QString &id)
{
    const QUuid profileID = QUuid::fromString(id);
    if (profileID.isNull() || profileID == m_profileID || m_model)
        return;
    m_profileID = profileID;
    makeModel();
    emit profileChanged();
    emit childAvatarChanged();
}

QString TrainingViewState::childName() const
{
    const std::optional<ChildProfile> profile = profileOf(m_profileID);
    return profile ? profile->name : QString();
}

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

void TrainingViewState::makeModel()
{
    ChildSession *session = &m_session;
    const QUuid id = m_profileID;
    const QUuid loginSession = m_session.loginSession();
    m_model = std::make_unique<Trainer>(
        [session, id] {
            if (!session->catalog())
                throw PairingFailure(QStringLiteral("此档案目前无法登录。"));
            return session->catalog()->store(id);
        },
        [session, loginSession] { return session->loginSession() == loginSession; });
    m_model->setLocalWalletCheck([this] { checkSelectedLocalWallet(); });
    m_guard = std::make_unique<LeaveGuard>(*m_model);
    m_walletDamaged = isWalletDamaged();
    applyLearningSettings();
    followModel();
    scheduleDayChange();
}

void TrainingViewState::followModel()
{
    connect(m_model.get(), &Trainer::pageChanged, this, [this] {
        const Page old = m_shownPage;
        m_shownPage = m_model->page();
        if (old != m_shownPage)
            pageChanged(old, m_shownPage);
    });
    m_shownPage = m_model->page();
}

void TrainingViewState::shown()
{
    if (!m_model)
        return;
    m_navigator->setIntercept([this](const AppRoute &from, const AppRoute &, AppRouteNavigator::Proceed proceed) {
        m_guard->guardLeave(from, LeaveGuard::Kind::page, std::move(proceed));
    });
    m_navigator->setApply([this](const AppRoute &route) { applyRoute(route); });
    openStoreIfMissing();
    // The first showing counts as a change to the page shown.
    pageChanged(m_shownPage, m_shownPage);
}

void TrainingViewState::pageChanged(Page, Page page)
{
    if (Trainer::lessonPages().contains(page))
        m_navigator->record(AppRoute::typingLesson());
    openStoreIfMissing();
    m_model->refreshRewards();
    followRewardRefresh();
}

void TrainingViewState::applyRoute(const AppRoute &route)
{
    if (const std::optional<Page> page = route.trainerPage()) {
        if (route.value() == AppRoute::Case::page)
            m_model->setPage(*page);
    } else if (const std::optional<Page> module = pageOfModule(route)) {
        m_model->setPage(*module);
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
    m_model->openStore();
    m_model->refreshRewards();
}

void TrainingViewState::dismissFailure()
{
    if (m_model)
        m_model->setError(std::nullopt);
}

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
    // Until the reading pages keep their own, the course takes the grade from the profile.
    if (m_model && profile)
        m_model->reading().setSettings(profile->learning.value_or(LearningSettings()));
}

void TrainingViewState::checkSelectedLocalWallet()
{
    const std::optional<ChildProfile> selected = m_session.selected() ? profileOf(*m_session.selected()) : std::nullopt;
    // A wallet a family manages is checked against the family's copy instead.
    if (selected && !selected->family)
        m_session.checkWallet(selected->id);
}

void TrainingViewState::walletRepairsChanged()
{
    const bool damaged = isWalletDamaged();
    const bool repaired = m_walletDamaged && !damaged;
    m_walletDamaged = damaged;
    if (repaired && m_model)
        m_model->refreshRewards();
}

void TrainingViewState::parentVerificationStarted()
{
    if (!m_model || !PINChallenge::shared().hasRequest())
        return;
    if (m_model->page() == Page::practice)
        m_model->pauseRound();
}

void TrainingViewState::followRewardRefresh()
{
    if (m_model->page() == Page::rewards)
        m_rewardRefresh.start();
    else
        m_rewardRefresh.stop();
}

void TrainingViewState::scheduleDayChange()
{
    m_dayChange.start(int(std::min<qint64>(millisecondsToNextDay() + 1000, std::numeric_limits<int>::max())));
}

} // namespace kivora
