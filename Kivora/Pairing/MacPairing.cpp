/*
 * Holds the observable state of the pairing, resolves the services it works with and decides when
 * a sync pass starts, is repeated or has become outdated. A request goes through startPass into
 * refresh() and ends in finishRefresh, which may start the one follow-up pass asked for meanwhile.
 * The version number doubles as the pass token: a token that no longer equals it belongs to
 * outdated work. The cloud service is made on first use, and a Hold keeps it alive across a wait
 * even if the model goes away.
 */
#include "Kivora/Pairing/MacPairing.h"

#include "KivoraCore/BoardTables/JunqiHosts.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/BindingLoss.h"
#include "KivoraCore/Household/InactiveDeviceBinding.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Files/MacFiles.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSysInfo>

namespace kivora {

Q_LOGGING_CATEGORY(lcMacPairing, "com.veltrin.kivora.MacPairing")

namespace {

/// The stored installation identifier, or a new one when none is stored or the stored text
/// is no UUID.
QString pairingInstallation(UserDefaults &defaults)
{
    const std::optional<QString> stored = defaults.optionalString(MacPairing::installationKey);
    // QUuid::fromString gives a null UUID for text it cannot parse. Text that passes is returned
    // exactly as stored, not rewritten through uuidText.
    if (stored && !QUuid::fromString(*stored).isNull())
        return *stored;
    if (stored)
        qCWarning(lcMacPairing) << "Stored installation identifier is no UUID; a new one replaces it";
    return uuidText(QUuid::createUuid());
}

/// The pretty host name of /etc/machine-info, else the host name.
QString systemMacName()
{
    QFile info(QStringLiteral("/etc/machine-info"));
    if (info.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!info.atEnd()) {
            const QString line = QString::fromUtf8(info.readLine()).trimmed();
            if (!line.startsWith(QStringLiteral("PRETTY_HOSTNAME=")))
                continue;
            // The key with its equals sign is 16 characters long. For PRETTY_HOSTNAME="Study Mac"
            // this leaves 11 characters including both quotes, and mid(1, 9) below then gives
            // Study Mac.
            QString name = line.mid(16);
            if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                name = name.mid(1, name.size() - 2);
            // A blank value does not end the search: later lines are still read, and the host name
            // is used when none of them gives a name.
            if (!name.trimmed().isEmpty())
                return name.trimmed();
        }
    }
    return QSysInfo::machineHostName();
}

} // namespace

MacPairing &MacPairing::shared()
{
    // The initialiser runs once, on the first call, and the instance is never deleted, so the
    // reference stays valid while other static objects are torn down. Only the file service is
    // named here; the PIN challenge and the reward player can be handed in later through their
    // setters.
    static MacPairing *pairing = [] {
        Services services;
        services.files = &MacFiles::shared();
        return new MacPairing(std::move(services));
    }();
    return *pairing;
}

MacPairing::MacPairing(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_state(FamilyStatus::withMessage(checkingText))
{
    m_installation = pairingInstallation(defaults());
    // Without this write a newly made identifier would be lost, and the next start would make a
    // different one.
    defaults().set(installationKey, m_installation);
    // The hook made from a parent access holds a bare pointer to it, and the connection lasts as
    // long as this object, so the parent access must outlive the pairing.
    if (m_services.admin.follow)
        connect(this, &MacPairing::adminPINChanged, this, m_services.admin.follow);
}

MacPairing::MacPairing(QObject *parent)
    : MacPairing(Services(), parent)
{
}

MacPairing::~MacPairing()
{
    *m_alive = false;
}

FamilyPairing &MacPairing::service()
{
    // Later calls return the same object, so followFamilyAccess runs once for each model. A
    // container from the services is used by reference and must outlive the service; one made from
    // the settings is shared through m_ownContainer.
    if (!m_service) {
        if (m_services.container) {
            m_service = std::make_shared<FamilyPairing>(*m_services.container, defaults());
        } else {
            m_ownContainer = CloudContainer::fromSettings(defaults());
            m_service = std::make_shared<FamilyPairing>(m_ownContainer, defaults());
        }
        m_service->followFamilyAccess();
    }
    return *m_service;
}

FamilyPINStore *MacPairing::familyPINs()
{
    // An installed store takes precedence and keeps the cloud service from being made here.
    if (m_familyPINs)
        return m_familyPINs;
    return &service();
}

MacPairing::Hold MacPairing::hold()
{
    // Makes the service first, so that the Hold never carries a null one. Its container stays null
    // when the services supplied their own.
    service();
    return {m_alive, m_ownContainer, m_service};
}

// MARK: Services

UserDefaults &MacPairing::defaults() const
{
    // Like the accessors below, this asks for the shared instance at each use and leaves the entry
    // in m_services null.
    return m_services.defaults ? *m_services.defaults : UserDefaults::standard();
}

ChildSession &MacPairing::session() const
{
    return m_services.session ? *m_services.session : ChildSession::shared();
}

MacActivityLog &MacPairing::journal() const
{
    return m_services.journal ? *m_services.journal : MacActivityLog::shared();
}

DeviceHealth &MacPairing::health() const
{
    return m_services.health ? *m_services.health : DeviceHealth::shared();
}

JunqiHosts &MacPairing::boardHosts() const
{
    return m_services.boardHosts ? *m_services.boardHosts : JunqiHosts::shared();
}

MacVideoLibrary &MacPairing::videoLibrary() const
{
    return m_services.videoLibrary ? *m_services.videoLibrary : MacVideoLibrary::shared();
}

void MacPairing::setRewardPlayer(RewardPlayer *player)
{
    if (player)
        m_services.rewardPlayer = player;
}

void MacPairing::setPINChallenge(PINChallenge *challenge)
{
    if (challenge)
        m_services.challenge = challenge;
}

QString MacPairing::currentMacName() const
{
    // Trimming comes before the test, so a name of blanks alone also gives way to the default.
    const QString name = (m_services.macName ? m_services.macName() : systemMacName()).trimmed();
    return name.isEmpty() ? defaultMacName : name;
}

// MARK: Observable state

void MacPairing::setVersion(qint64 version)
{
    m_version = version;
    emit versionChanged();
}

void MacPairing::setDeviceCode(const QString &code)
{
    // As in the similar setters below, an equal value returns early, so a pass that writes the
    // same result again wakes no binding.
    if (code == m_deviceCode)
        return;
    m_deviceCode = code;
    emit deviceCodeChanged();
}

void MacPairing::setAssignmentMessage(const std::optional<QString> &message)
{
    if (message == m_assignmentMessage)
        return;
    m_assignmentMessage = message;
    emit assignmentMessageChanged();
}

void MacPairing::setShowing(bool showing)
{
    if (showing == m_showing)
        return;
    m_showing = showing;
    emit showingChanged();
}

void MacPairing::setState(const FamilyStatus &state)
{
    m_state = state;
    emit stateChanged();
}

void MacPairing::setPINBinding(const std::optional<PINBinding> &binding)
{
    // Changes a copy and passes it through setState, which keeps the other status fields and
    // notifies even when the binding is the same.
    FamilyStatus state = m_state;
    state.pinBinding = binding;
    setState(state);
}

QDateTime MacPairing::receiptTime() const
{
    // An invalid QDateTime stands for a missing receipt, because the property's type cannot be
    // empty; lastSyncTime does the same.
    return m_state.receipt ? m_state.receipt->toDateTime() : QDateTime();
}

void MacPairing::setRefreshing(bool refreshing)
{
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
}

void MacPairing::setRefreshAfterCurrent(bool again)
{
    if (again == m_refreshAfterCurrent)
        return;
    m_refreshAfterCurrent = again;
    emit refreshAfterCurrentChanged();
}

void MacPairing::setOffline(bool offline)
{
    if (offline == m_offline)
        return;
    m_offline = offline;
    emit offlineChanged();
}

void MacPairing::setLastSync(const std::optional<Date> &date)
{
    if (date == m_lastSync)
        return;
    m_lastSync = date;
    emit lastSyncChanged();
}

QDateTime MacPairing::lastSyncTime() const
{
    return m_lastSync ? m_lastSync->toDateTime() : QDateTime();
}

void MacPairing::setError(const std::optional<QString> &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void MacPairing::setAccepting(bool accepting)
{
    if (accepting == m_accepting)
        return;
    m_accepting = accepting;
    emit acceptingChanged();
}

void MacPairing::setSubscribed(bool subscribed)
{
    if (subscribed == m_subscribed)
        return;
    m_subscribed = subscribed;
    emit subscribedChanged();
}

void MacPairing::setLastVideoReport(const std::optional<FamilyVideoDeviceReport> &report)
{
    if (report == m_lastVideoReport)
        return;
    m_lastVideoReport = report;
    emit lastVideoReportChanged();
}

void MacPairing::noteRetry(const std::exception_ptr &failure)
{
    m_retryWindow.note(failure);
    emit retryWindowChanged();
}

void MacPairing::resetRetryWindow()
{
    // A fresh window forgets the delays that earlier failures left in the old one.
    m_retryWindow = CloudRetryWindow();
    emit retryWindowChanged();
}

void MacPairing::setPINProblem(const std::optional<QString> &problem)
{
    if (problem == m_pinProblem)
        return;
    m_pinProblem = problem;
    emit pinProblemChanged();
}

void MacPairing::setPINEpoch(qint64 epoch)
{
    m_pinEpoch = epoch;
    emit pinEpochChanged();
}

qint64 MacPairing::advancePINEpoch()
{
    // A caller can keep the returned number and compare it after a wait: if it got 4 and the epoch
    // is now 5, another PIN change or a re-binding came in between.
    setPINEpoch(m_pinEpoch + 1);
    return m_pinEpoch;
}

void MacPairing::setChangingPIN(bool changing)
{
    if (changing == m_changingPIN)
        return;
    m_changingPIN = changing;
    emit changingPINChanged();
}

// MARK: Pass requests

void MacPairing::startPass()
{
    // Fire and forget: the pass reports into the model and ends through finishRefresh.
    [[maybe_unused]] QCoro::Task<> pass = refresh();
}

void MacPairing::requestRefresh()
{
    // The request is a flag, not a counter: three requests during one pass lead to a single
    // follow-up.
    if (m_refreshing) {
        setRefreshAfterCurrent(true);
        return;
    }
    startPass();
}

void MacPairing::refreshNow()
{
    // Does not look at `refreshing`, so this pass can begin while another is still waiting on the
    // cloud.
    startPass();
}

void MacPairing::finishRefresh(qint64 token)
{
    // An outdated pass must leave both flags alone, since they now belong to the newer one. With
    // token 7 and version 8 nothing happens here, and a requested follow-up waits for the pass
    // that holds 8.
    if (token != m_version)
        return;
    setRefreshing(false);
    if (!m_refreshAfterCurrent)
        return;
    // Cleared before the pass starts, so a request made during the new pass is kept for another
    // one instead of being wiped.
    setRefreshAfterCurrent(false);
    startPass();
}

void MacPairing::rebindProfiles()
{
    // Study files have no service on this computer yet: nothing of theirs is bound to the
    // household.
    PINChallenge *challenge = m_services.challenge;
    // Only a request to the phone is ended, as not approved; any other kind of challenge stays
    // open.
    if (challenge && challenge->request() && challenge->request()->isPhone())
        challenge->finish(false);
    // The caller runs a pass next, so a follow-up requested under the old binding is no longer
    // needed.
    setRefreshAfterCurrent(false);
    setLastVideoReport(std::nullopt);
    videoLibrary().clearFamilySharing();
    journal().resetCloudBinding();
    setSubscribed(false);
    resetRetryWindow();
    // From here on a pass begun under the old binding counts as stale, and finishRefresh ignores
    // its token.
    setVersion(m_version + 1);
    // PIN work that waits on the cloud is guarded by its own number, so it has to be raised
    // separately from the version.
    setPINEpoch(m_pinEpoch + 1);
    setPINProblem(std::nullopt);
    session().resetHouseholdLink();
    setDeviceCode(QString());
    setAssignmentMessage(std::nullopt);
    setState(FamilyStatus::withMessage(accountChangedText));
    setLastSync(std::nullopt);
    setError(std::nullopt);
}

QCoro::Task<PairedMacEndpoint> MacPairing::pairedEndpoint()
{
    const QUuid installation = QUuid::fromString(m_installation);
    // Ends before any cloud call, and before the service is made, when the identifier does not
    // parse.
    if (installation.isNull())
        throw PairingFailure(notPairedText);
    // The Hold lives in the coroutine's frame and keeps the service alive while the call is
    // pending. After the wait no member of this object is touched, so the model may be gone by
    // then.
    const Hold held = hold();
    const std::optional<PairedMacEndpoint> endpoint = co_await held.service->pairedEndpoint(installation);
    if (!endpoint)
        throw PairingFailure(notPairedText);
    co_return *endpoint;
}

bool MacPairing::isBindingLost(const std::exception_ptr &failure)
{
    return BindingLoss::isBindingLost(failure);
}

QCoro::Task<> MacPairing::acceptShare(QJsonObject)
{
    // Accepting a share handed over by the system is built with the invitation page.
    co_return;
}

} // namespace kivora
