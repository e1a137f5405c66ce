/*
 * Keeps track of which child is signed in on this device and tells the rest of the program by
 * signals. `start` opens the profile catalogue, and `restart` tries again after a failure.
 * `signIn` checks the PIN, writes the journal and only then changes state, while `signOut` and
 * `reloadProfiles` lead back to no child. Changes of the signed-in profile and the selection go
 * through `changeSignIn`, which keeps both in step with the login session.
 */
#include "KivoraCore/Session/ChildSession.h"

#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

const QString cannotSignIn = QStringLiteral("此档案目前无法登录。");
const QString journalUnwritable = QStringLiteral("操作日志写入失败，请检查磁盘后重试。");

QString textOf(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

/// The family scope of the parent PIN; any failure to read it leaves it absent.
std::optional<QString> parentPINScope()
{
    try {
        return LocalPIN::load().familyScope;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

// Created on the first call and kept until the process ends.
ChildSession &ChildSession::shared()
{
    // The program configures isolated folders exactly when it was launched for the test.
    static ChildSession *session =
        new ChildSession(AppPaths::isIsolated() || QCoreApplication::arguments().contains(testingArgument));
    return *session;
}

ChildSession::ChildSession(bool testing, QObject *parent)
    : QObject(parent)
    , m_testing(testing)
{
    start();
}

ChildSession::~ChildSession() = default;

// `step` names the stage under way, so the single handler can tell which one failed. A failure
// leaves `m_catalog` null, which is the state `restart` looks for. The error and the problem are
// set here without their signals.
void ChildSession::start()
{
    QString root;
    std::optional<QString> scope;
    std::optional<QByteArray> walletKey;
    StartProblem step = StartProblem::dataFolder;
    try {
        root = dataRoot();
        // A test run leaves the family scope and the wallet key absent and so stays away from the
        // parent PIN and the device secret.
        if (!m_testing) {
            scope = parentPINScope();
            step = StartProblem::keychain;
            walletKey = DeviceSecret::walletKey();
        }
        step = StartProblem::profileStore;
        m_catalog = std::make_unique<ChildProfiles>(root, scope, walletKey, false);
    } catch (const std::exception &failure) {
        m_error = textOf(failure);
        m_startProblem = step;
        return;
    }
    m_startProblem = StartProblem::none;
    m_profiles = m_catalog->profiles();
    if (m_testing)
        addTestChild();
}

// Does nothing once a catalogue is open. The old error and problem are remembered because `start`
// sets both silently; if the same failure happens again, neither signal is sent.
void ChildSession::restart()
{
    if (m_catalog)
        return;
    const std::optional<QString> previousError = m_error;
    const StartProblem previousProblem = m_startProblem;
    m_error.reset();
    start();
    if (m_catalog)
        emit profilesChanged();
    if (m_startProblem != previousProblem)
        emit startProblemChanged();
    if (m_error != previousError)
        emit errorChanged();
}

QString ChildSession::dataRoot() const
{
    // A test run gets a new folder name on each call, so every start begins without earlier data.
    const QString root = m_testing
        ? QDir(AppPaths::privateTempDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces))
        : AppPaths::dataRoot();
    if (!AppPaths::ensurePrivateDirectory(root))
        throw KivoraError(QStringLiteral("无法创建数据文件夹 %1。").arg(root));
    return root;
}

void ChildSession::addTestChild()
{
    try {
        const ChildProfile child = m_catalog->create(testChildName);
        setProfiles(m_catalog->profiles());
        // Selects the child without a login, so `m_loggedInProfile` stays empty.
        setSelected(child.id);
    } catch (const std::exception &) {
        // The isolated test runs without its child rather than not at all.
    }
}

// The arguments are taken by value because the coroutine is suspended during the PIN check, when a
// caller's references might be gone. An empty `stillWanted` means the result is wanted in any
// case.
QCoro::Task<> ChildSession::signIn(QUuid profileID, QString pin, QString detail, std::function<bool()> stillWanted)
{
    if (!m_catalog || !m_catalog->canStartLearning(profileID))
        throw PairingFailure(cannotSignIn);
    // Copied before the suspension, so the steps after the check don't depend on the catalogue's
    // list staying unchanged.
    const std::optional<ChildProfile> profile = availableProfile(profileID);
    if (!profile)
        throw PairingFailure(cannotSignIn);

    const auto ended = [&stillWanted] { return stillWanted && !stillWanted(); };
    try {
        co_await m_catalog->login(profileID, pin);
    } catch (const std::exception &failure) {
        // A check that outlived its card neither journals nor reports.
        if (ended())
            co_return;
        // The inner handler keeps a journal failure from replacing the login failure, which is the
        // one rethrown to the caller.
        try {
            writeChildLine(*profile, QStringLiteral("孩子登录失败"), detail + QStringLiteral(" · ") + textOf(failure),
                           true);
        } catch (const std::exception &journalFailure) {
            MacActivityLog::shared().reportWriteFailure(journalFailure);
        }
        throw;
    }
    // The card may have closed during a successful check too; then the child isn't signed in.
    if (ended())
        co_return;

    if (!profile->family)
        checkIndependentWallet(*profile);
    // The journal line comes before the change of state: if it can't be written, the sign-in is
    // refused and nobody is signed in halfway.
    try {
        writeChildLine(*profile, QStringLiteral("孩子登录"), detail, false);
    } catch (const std::exception &failure) {
        MacActivityLog::shared().reportWriteFailure(failure);
        throw PairingFailure(journalUnwritable);
    }
    // One step: whoever hears of the new child finds its login session already made.
    changeSignIn(profile, profile->id, std::nullopt);
}

// A damaged wallet is only recorded here and doesn't stop the sign-in; the clock check runs in
// either case.
void ChildSession::checkIndependentWallet(const ChildProfile &profile)
{
    const std::shared_ptr<TrainingStore> store = m_catalog->store(profile.id);
    if (!store->isLocalWalletIntact())
        addDamagedWallet(profile.id);
    store->checkClock(Date::now(), Clock::current().uptime());
}

// A journal failure is reported but doesn't keep the child signed in. Without a signed-in child no
// line is written, and the selection is still cleared.
void ChildSession::signOut(const QString &reason)
{
    if (m_loggedInProfile) {
        try {
            writeChildLine(*m_loggedInProfile, QStringLiteral("孩子退出"), reason, false);
        } catch (const std::exception &failure) {
            MacActivityLog::shared().reportWriteFailure(failure);
        }
    }
    changeSignIn(std::nullopt, std::nullopt, m_error);
}

void ChildSession::reloadProfiles()
{
    // The list is updated before the check, so listeners already have the new profiles when a
    // vanished child is signed out.
    setProfiles(m_catalog ? m_catalog->profiles() : QList<ChildProfile>());
    if (m_selected && !availableProfile(*m_selected))
        signOut(QStringLiteral("档案已不可用"));
}

std::optional<ChildProfile> ChildSession::availableProfile(const QUuid &id) const
{
    const QList<ChildProfile> &profiles = m_catalog ? m_catalog->profiles() : m_profiles;
    for (const ChildProfile &profile : profiles) {
        if (profile.id == id && profile.available)
            return profile;
    }
    return std::nullopt;
}

void ChildSession::writeChildLine(const ChildProfile &profile, const QString &action, const QString &detail,
                                  bool refusal) const
{
    MacActivityLog &log = MacActivityLog::shared();
    log.append(log.entry(profile.name, action, detail, &profile,
                         refusal ? ActivityModule::security : ActivityModule::childSession));
}

void ChildSession::setProfiles(const QList<ChildProfile> &profiles)
{
    if (profiles == m_profiles)
        return;
    m_profiles = profiles;
    emit profilesChanged();
}

void ChildSession::setSelected(const std::optional<QUuid> &selected)
{
    changeSignIn(m_loggedInProfile, selected, m_error);
}

// All fields are compared first, then assigned, and only then are signals sent, so no listener
// sees a new child with the old session or error. Signing in the child already selected keeps the
// login session, because that depends on the selection alone.
void ChildSession::changeSignIn(const std::optional<ChildProfile> &profile, const std::optional<QUuid> &selected,
                                const std::optional<QString> &error)
{
    const bool profileChanged = profile != m_loggedInProfile;
    const bool selectionChanged = selected != m_selected;
    const bool problemChanged = error != m_error;
    const std::optional<QUuid> previous = m_selected;
    m_loggedInProfile = profile;
    m_selected = selected;
    m_error = error;
    if (selectionChanged) {
        m_loginSession = QUuid::createUuid();
        // Carries the child who is leaving, since `m_selected` already holds the new one. The
        // first selection has nobody before it and sends no stop.
        if (previous)
            emit boardTablesShouldStop(*previous);
        emit loginSessionChanged();
        emit libraryTabsShouldClose();
    }
    if (profileChanged)
        emit loggedInProfileChanged();
    if (selectionChanged)
        emit selectedChanged();
    if (problemChanged)
        emit errorChanged();
}

void ChildSession::setError(const std::optional<QString> &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

// Signals on every call, even for an equal list, unlike `setReported`.
void ChildSession::setPending(const QList<MacAssignment> &pending)
{
    m_pending = pending;
    emit pendingChanged();
}

void ChildSession::setReported(const QHash<QUuid, QByteArray> &reported)
{
    if (reported == m_reported)
        return;
    m_reported = reported;
    emit reportedChanged();
}

// The set holds a profile once, but the signal is sent even when it was already there.
void ChildSession::addDamagedWallet(const QUuid &profileID)
{
    m_damagedWallets.insert(profileID);
    emit damagedWalletsChanged();
}

void ChildSession::removeDamagedWallet(const QUuid &profileID)
{
    m_damagedWallets.remove(profileID);
    emit damagedWalletsChanged();
}

} // namespace kivora

#pragma GCC diagnostic pop
