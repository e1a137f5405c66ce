/*
 * Works out which screen the home shows from the session, the parent access, the pairing and the
 * welcome history. A change in who may learn goes through refreshReady(), which judges the
 * profiles, stores the accepted ones by generation and then calls publish(); a change that only
 * affects the display calls publish() directly. screen() keeps no state of its own and is computed
 * on demand. Signing in, opening the parent centre and opening the pairing sheet run as coroutines
 * nobody awaits, so their outcome shows up as a session error or as changed state.
 */
#include "Kivora/App/ChildHomeState.h"

#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace kivora {

// Braces run the shared services' starts in order: the session reads the keychain first.
ChildHomeState::ChildHomeState(QObject *parent)
    : ChildHomeState{ChildSession::shared(), MacActivityLog::shared(), parent}
{
}

// The delegated constructor has already run refreshReady() without an admin, which accepts nobody;
// setAdmin() runs it again, and that is the first pass able to judge the profiles.
ChildHomeState::ChildHomeState(ChildSession &session, MacAdmin &admin, PINChallengeHost &challenge,
                               MacActivityLog &journal, MacPairing *pairing, QObject *parent)
    : ChildHomeState{session, journal, parent}
{
    setChallengeHost(&challenge);
    setAdmin(&admin);
    setPairing(pairing);
}

ChildHomeState::ChildHomeState(ChildSession &session, MacActivityLog &journal, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_journal(journal)
    , m_welcome(new WelcomeNavigator(this))
{
    // A changed profile list needs a new judgement; the signals connected next leave readiness as
    // it is and only need publishing.
    connect(&session, &ChildSession::profilesChanged, this, &ChildHomeState::refreshReady);
    for (auto change : {&ChildSession::selectedChanged, &ChildSession::loginSessionChanged, &ChildSession::errorChanged})
        connect(&session, change, this, &ChildHomeState::publish);
    connect(m_welcome, &HistoryNavigation::historyChanged, this, [this] {
        // Going to the trial uses up the automatic sign-in.
        if (m_welcome->practicing())
            m_mayAutoEnter = false;
        publish();
    });
    refreshReady();
}

void ChildHomeState::setAdmin(MacAdmin *admin)
{
    if (admin == m_admin)
        return;
    // Drops the old admin's connections to this object, so that its later signals cannot trigger a
    // refresh. The early return above keeps a repeated call from connecting the same admin twice.
    if (m_admin)
        disconnect(m_admin, nullptr, this, nullptr);
    m_admin = admin;
    if (admin) {
        connect(admin, &MacAdmin::configuredChanged, this, &ChildHomeState::refreshReady);
        connect(admin, &MacAdmin::problemChanged, this, &ChildHomeState::refreshReady);
    }
    emit adminChanged();
    refreshReady();
}

void ChildHomeState::setChallengeHost(PINChallengeHost *host)
{
    if (host == m_challenge)
        return;
    m_challenge = host;
    emit challengeHostChanged();
}

void ChildHomeState::setPairing(MacPairing *pairing)
{
    if (pairing == m_pairing)
        return;
    if (m_pairing)
        disconnect(m_pairing, nullptr, this, nullptr);
    m_pairing = pairing;
    if (pairing) {
        // A sync pass may apply new reward rules, which decide whether a profile is ready.
        connect(pairing, &MacPairing::refreshingChanged, this, [this, pairing] {
            // The signal fires at both ends of a pass; only its end can have brought new rules.
            if (!pairing->refreshing())
                refreshReady();
        });
        connect(pairing, &MacPairing::showingChanged, this, &ChildHomeState::handlePairingRequest);
        // A request made before the window was there is handled once it is.
        QMetaObject::invokeMethod(this, &ChildHomeState::handlePairingRequest, Qt::QueuedConnection);
    }
    emit pairingChanged();
}

// Without an admin, with no PIN configured or with a problem reported, no profile is judged and
// screen() stays on Warmup unless the parent centre is open.
bool ChildHomeState::parentReady() const
{
    return m_admin && m_admin->configured() && m_admin->problemText().isEmpty();
}

// A judgement holds only for the generation it was made for: a profile accepted at generation 3
// drops out once it reaches 4, until refreshReady() judges it again. A testing session skips the
// judgement, but not the availability check.
QList<ChildProfile> ChildHomeState::readyProfiles() const
{
    QList<ChildProfile> ready;
    for (const ChildProfile &profile : m_session.profiles()) {
        const auto found = m_readyGenerations.constFind(profile.id);
        const bool current = found != m_readyGenerations.cend() && *found == profile.generation;
        if (profile.available && (current || m_session.testing()))
            ready.append(profile);
    }
    return ready;
}

// The order of the checks is the priority. A ready, selected child gets Learning even while
// practicing, because the trial only holds back the Chooser: with one ready profile, nobody
// selected and the trial open, the result is Warmup.
ChildHomeState::Screen ChildHomeState::screen() const
{
    if (parentCenterOpen())
        return Screen::ParentCenter;
    if (!parentReady())
        return Screen::Warmup;
    const QList<ChildProfile> ready = readyProfiles();
    const std::optional<QUuid> &selected = m_session.selected();
    const bool selectedIsReady = selected && std::any_of(ready.cbegin(), ready.cend(), [&](const ChildProfile &p) {
        return p.id == *selected;
    });
    if (selectedIsReady && m_session.catalog())
        return Screen::Learning;
    if (!ready.isEmpty() && !practicing())
        return Screen::Chooser;
    return Screen::Warmup;
}

QString ChildHomeState::returnTitle() const
{
    return readyToLearn() ? QStringLiteral("返回学习") : QStringLiteral("返回试练");
}

QString ChildHomeState::learnerID() const
{
    // Learning is returned only when a child is selected, so the optional holds a value wherever
    // it is dereferenced.
    return screen() == Screen::Learning ? uuidText(*m_session.selected()) : QString();
}

QString ChildHomeState::learningKey() const
{
    return m_learningKey;
}

QString ChildHomeState::error() const
{
    return m_session.errorText();
}

void ChildHomeState::setPracticing(bool practicing)
{
    // Nothing is published here: the navigator's historyChanged does that, and also spends the
    // automatic sign-in when the trial opens.
    m_welcome->request(practicing ? WelcomeRoute::trial() : WelcomeRoute::home());
}

// Builds the new map aside and swaps it in after the loop, so a profile that is no longer accepted
// disappears and readers never see a half-filled map.
void ChildHomeState::refreshReady()
{
    ChildProfiles *catalog = m_session.catalog();
    QHash<QUuid, qint64> ready;
    const bool evaluate = parentReady() && catalog;
    if (evaluate) {
        for (const ChildProfile &profile : m_session.profiles()) {
            if (!profile.available)
                continue;
            try {
                if (catalog->canStartLearning(profile.id))
                    ready.insert(profile.id, profile.generation);
            } catch (const std::exception &failure) {
                // One profile that cannot be judged keeps none of the others from learning.
                m_session.setError(QString::fromUtf8(failure.what()));
            }
        }
    }
    m_readyGenerations = ready;
    publish();
    // Comes after the swap because autoSignIn() reads the new map through readyProfiles().
    if (evaluate)
        autoSignIn();
}

// Works at most once. The chance is kept while nobody is ready, and also during the trial or in
// the parent centre.
void ChildHomeState::autoSignIn()
{
    if (!m_mayAutoEnter || parentCenterOpen() || practicing())
        return;
    const QList<ChildProfile> ready = readyProfiles();
    if (ready.isEmpty())
        return;
    // Spent before the count is looked at: if two children are ready now and only one later, that
    // one is not signed in automatically.
    m_mayAutoEnter = false;
    if (ready.size() != 1 || ready.constFirst().isProtected() || m_session.selected())
        return;
    pick(uuidText(ready.constFirst().id), true);
}

std::optional<ChildProfile> ChildHomeState::profileOf(const QUuid &id) const
{
    for (const ChildProfile &profile : m_session.profiles()) {
        if (profile.id == id)
            return profile;
    }
    return std::nullopt;
}

void ChildHomeState::pick(const QString &profileID, bool automatic)
{
    // Text that is not a UUID parses to the null id, which ends here as long as no profile carries
    // that id.
    const std::optional<ChildProfile> profile = profileOf(QUuid(profileID));
    if (!profile)
        return;
    if (profile->isProtected()) {
        askForChildPIN(*profile);
        return;
    }
    // Runs on by itself; its failure becomes the chooser's problem text.
    QCoro::Task<> signingIn = signInWithoutPIN(*profile, automatic ? automaticReason : tapReason);
    Q_UNUSED(signingIn)
}

// Both parameters are taken by value because the coroutine outlives the caller's copies once it
// suspends.
QCoro::Task<> ChildHomeState::signInWithoutPIN(ChildProfile profile, QString reason)
{
    try {
        QCoro::Task<> signIn = m_session.signIn(profile.id, QString(), reason);
        co_await signIn;
    } catch (const std::exception &failure) {
        // With no awaiting caller, an exception leaving this coroutine would reach nobody, so it
        // is turned into the session's error text here.
        m_session.setError(QString::fromUtf8(failure.what()));
    }
}

void ChildHomeState::askForChildPIN(const ChildProfile &profile)
{
    if (!m_challenge)
        return;
    // The callbacks capture these pointers and copies instead of this object, since they run
    // later, while the PIN card is up or when it ends.
    ChildSession *session = &m_session;
    MacActivityLog *journal = &m_journal;
    const QUuid id = profile.id;
    // A check still running when the card ends (screen sleep, user switch) signs nobody in.
    auto ended = std::make_shared<bool>(false);
    m_challenge->challenge().present(
        QStringLiteral("登录") + profile.name + QStringLiteral("的档案"), childPINPrompt, nullptr,
        PINChallenge::Method::pinPad([session, id, ended](QString pin) {
            // The session gets a condition to ask, not a fixed value: both callbacks share one
            // flag, so an ending card is seen by a check already under way.
            return session->signIn(id, pin, pinReason, [ended] { return !*ended; });
        }),
        [journal, profile, ended](bool verified) {
            *ended = true;
            // A verified PIN has signed the child in already.
            if (!verified)
                journal->record(profile.name, QStringLiteral("孩子登录取消"), QString(), &profile,
                                ActivityModule::security);
        });
}

void ChildHomeState::switchChild()
{
    m_session.signOut(switchReason);
}

void ChildHomeState::openParentCenter()
{
    // Runs on by itself while the parent answers the verification.
    QCoro::Task<> opening = openParentCenterTask();
    Q_UNUSED(opening)
}

QCoro::Task<> ChildHomeState::openParentCenterTask()
{
    if (!m_admin)
        co_return;
    QCoro::Task<std::optional<kivora::ParentCenterAccess>> unlocking = m_admin->unlockParentCenter();
    const std::optional<kivora::ParentCenterAccess> access = co_await unlocking;
    // No access means the parent was not verified, and the state stays untouched.
    if (!access)
        co_return;
    // A visit to the parent centre uses up the automatic sign-in, so leaving it does not sign a
    // child in; the trial is replaced by the home route as well.
    m_mayAutoEnter = false;
    m_welcome->replaceCurrent(WelcomeRoute::home());
    m_parentSetup = *access == kivora::ParentCenterAccess::Authorized ? ParentCenterAccess::Authorized
                                                                       : ParentCenterAccess::Setup;
    publish();
}

void ChildHomeState::leaveParentCenter()
{
    // Closes the centre and the pairing sheet together; with both already closed nothing is
    // emitted.
    if (m_parentSetup == ParentCenterAccess::Closed && !m_showPairing)
        return;
    m_showPairing = false;
    m_parentSetup = ParentCenterAccess::Closed;
    publish();
}

void ChildHomeState::setShowPairing(bool shown)
{
    if (m_showPairing == shown)
        return;
    m_showPairing = shown;
    emit homeChanged();
}

void ChildHomeState::handlePairingRequest()
{
    if (!m_pairing || !m_pairing->showing())
        return;
    // The request is consumed before anything else, even if it is then dropped because a share is
    // being accepted or the sheet is already open. A showingChanged caused by this reset finds
    // showing() false and returns above.
    m_pairing->setShowing(false);
    if (m_pairing->accepting() || m_showPairing)
        return;
    QCoro::Task<> opening = openPairingAfterVerification();
    Q_UNUSED(opening)
}

QCoro::Task<> ChildHomeState::openPairingAfterVerification()
{
    if (!m_admin)
        co_return;
    QCoro::Task<std::optional<kivora::ParentCenterAccess>> unlocking = m_admin->unlockParentCenter();
    // Only the sheet opens; the parent centre stays as it is.
    if (co_await unlocking)
        setShowPairing(true);
}

// The ready list is updated before homeChanged, so its handlers read the new profiles, while
// learningKey() changes only after that signal.
void ChildHomeState::publish()
{
    m_readyList.setProfiles(readyProfiles());
    // Joins child and login session, so the same child signing in under a new login session gets a
    // new key; off the Learning screen the key is empty.
    const QString key = screen() == Screen::Learning ? learnerID() + u'/' + uuidText(m_session.loginSession()) : QString();
    emit homeChanged();
    if (key != m_learningKey) {
        m_learningKey = key;
        emit learningKeyChanged();
    }
}

} // namespace kivora
