// The sync pass of MacPairing: status, PIN binding, device code, the household binding and
// the push subscription, each step re-checking the pass token after every wait.
#include "Kivora/Pairing/MacPairing.h"

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Diagnostics/DeviceHealth.h"
#include "KivoraCore/FamilyCloud/FamilyPairing.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Files/MacFiles.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <algorithm>

namespace kivora {

namespace {

// Runs one refresh from the cloud down to local state: refresh() issues a token, runPass() reads
// the status and the household binding, and bindHousehold() either brings the profiles, journal,
// files and videos in line or detaches them. After a wait, held.gone() has to be asked before any
// member is touched, and stale(token) before results are stored, because a newer refresh may have
// started. Caught failures are kept in an exception_ptr until those questions are answered.
const QString cloudRejectedText =
    QStringLiteral("iCloud 拒绝了共享区查询（CloudKit 15）。可粘贴家长的两份邀请直接接受，或稍后刷新。");
// Searched for inside failure texts by childProfilesFailed(), so it has to stay identical to the
// wording of the thrown error.
const QString signatureFailureMark = QStringLiteral("签名校验失败");
const QString signatureFailureEvent = QStringLiteral("账本签名校验失败，请检查已确认的云端记录");

// Rethrows to recover the type, so the failure must not be null. Errors that are not a CloudError
// give false.
bool isCloudCode(const std::exception_ptr &failure, CloudErrorCode code)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CloudError &error) {
        return error.code() == code;
    } catch (...) {
        return false;
    }
}

} // namespace

QString MacPairing::failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("未知错误。");
    }
}

// Local videos are reloaded even while the retry window blocks the cloud. In that case the version
// stays as it is, so a running pass is not made stale.
QCoro::Task<> MacPairing::refresh()
{
    videoLibrary().reload();
    if (m_retryWindow.isWaiting())
        co_return;
    setVersion(m_version + 1);
    const qint64 token = m_version;
    setRefreshing(true);
    const Hold held = hold();
    co_await runPass(token);
    if (!held.gone())
        finishRefresh(token);
}

QCoro::Task<> MacPairing::runPass(qint64 token)
{
    const Hold held = hold();
    QString receiveCode;
    std::exception_ptr statusFailure;
    std::optional<FamilyStatus> status;
    try {
        // Read before the status, so that when only the status request fails, statusFailed() can
        // still show the code. It stays empty if this call itself fails.
        receiveCode = co_await held.service->receiveCode();
        if (held.gone())
            co_return;
        const QString macName = currentMacName();
        status = co_await held.service->refreshChildStatus(m_installation, macName);
    } catch (...) {
        statusFailure = std::current_exception();
    }
    if (held.gone())
        co_return;
    // A failed status does not end the pass by itself; the household part below still runs unless
    // the failure opened the retry window or the token went stale.
    if (statusFailure) {
        if (stale(token))
            co_return;
        statusFailed(statusFailure, receiveCode);
    } else {
        if (stale(token))
            co_return;
        if (status->accountCode.isEmpty())
            status->accountCode = receiveCode;
        setState(*status);
        setOffline(false);
        setLastSync(Date::now());
        // A PIN failure is kept as a problem of its own and does not stop the pass; a later
        // success clears it. While the PIN is being changed here, the step is skipped.
        if (m_state.pinBinding && !m_changingPIN) {
            std::exception_ptr pinFailure;
            try {
                co_await applyPINBinding(*m_state.pinBinding, token);
            } catch (...) {
                pinFailure = std::current_exception();
            }
            if (held.gone())
                co_return;
            if (!stale(token))
                setPINProblem(pinFailure ? std::optional<QString>(failureText(pinFailure)) : std::nullopt);
        }
    }

    if (m_retryWindow.isWaiting() || stale(token))
        co_return;
    const QUuid installation = QUuid::fromString(m_installation);
    if (installation.isNull())
        co_return;

    std::exception_ptr failure;
    std::optional<MacActivityBinding> binding;
    try {
        const QString code = co_await held.service->deviceCode(installation);
        if (held.gone() || stale(token))
            co_return;
        setDeviceCode(code);
        binding = co_await held.service->macAssignments(installation);
    } catch (...) {
        failure = std::current_exception();
    }
    // Both requests above share this handling: whichever fails, the household is left as it was
    // unless the failure means that the binding is lost.
    if (passStopped(held, token, failure))
        co_return;
    co_await bindHousehold(token, installation, std::move(binding));
}

// Replaces the whole state with a message, then puts the receive code back. Shared videos and
// files are dropped only when the binding is lost, so an ordinary outage keeps them.
void MacPairing::statusFailed(const std::exception_ptr &failure, const QString &receiveCode)
{
    setOffline(true);
    noteRetry(failure);
    if (isBindingLost(failure)) {
        videoLibrary().clearFamilySharing();
        if (m_services.files)
            m_services.files->reset();
    }
    FamilyStatus status = FamilyStatus::withMessage(isCloudCode(failure, CloudErrorCode::ServerRejectedRequest)
                                                        ? cloudRejectedText
                                                        : QStringLiteral("无法验证配对：") + failureText(failure));
    status.accountCode = receiveCode;
    setState(status);
}

// Does nothing for a stale pass, so an old failure cannot overwrite the message of a newer one. A
// lost binding also resets the journal and the session's household link, which statusFailed()
// leaves alone.
void MacPairing::childProfilesFailed(qint64 token, const std::exception_ptr &failure)
{
    if (stale(token))
        return;
    setOffline(true);
    noteRetry(failure);
    const QString text = failureText(failure);
    if (isBindingLost(failure)) {
        videoLibrary().clearFamilySharing();
        if (m_services.files)
            m_services.files->reset();
        journal().resetCloudBinding();
        session().resetHouseholdLink();
    }
    if (text.contains(signatureFailureMark))
        health().record(signatureFailureEvent);
    setAssignmentMessage(QStringLiteral("孩子档案同步：") + text);
}

// Asks gone() first because reporting the failure touches members. It returns false for a stale
// pass without a failure, so callers still have to check stale() themselves.
bool MacPairing::passStopped(const Hold &held, qint64 token, const std::exception_ptr &failure)
{
    if (held.gone())
        return true;
    if (failure)
        childProfilesFailed(token, failure);
    return bool(failure);
}

// MARK: The household binding

QCoro::Task<> MacPairing::bindHousehold(qint64 token, QUuid installation, std::optional<MacActivityBinding> binding)
{
    const Hold held = hold();
    std::exception_ptr failure;
    // Without a binding, a receipt from a different account gets one more chance: its upgrade
    // links are accepted and the assignments read again.
    if (!binding && m_state.receipt && !m_state.sameAccount) {
        try {
            co_await held.service->acceptUpgradeLinks(m_state, installation);
            binding = co_await held.service->macAssignments(installation);
        } catch (...) {
            failure = std::current_exception();
        }
        if (passStopped(held, token, failure))
            co_return;
    }
    if (stale(token))
        co_return;

    MacVideoLibrary &videos = videoLibrary();
    // Clears sharing on any difference: videos shared with family A are cleared when the binding
    // names B or is absent. When both are empty nothing happens.
    if (videos.sharedFamily() != (binding ? std::optional<QUuid>(binding->family) : std::nullopt))
        videos.clearFamilySharing();
    if (!binding) {
        unbindHousehold(token);
        co_return;
    }

    journal().startCloudSync(*binding, service());
    QStringList problems;
    try {
        // The device's admin PIN is asked for only when the status carries no PIN binding, so one
        // pass never applies both sources.
        if (!m_state.pinBinding) {
            const std::optional<FamilyPairing::HouseholdAdminPIN> adminPIN =
                co_await held.service->deviceAdminPIN(installation);
            if (held.gone())
                co_return;
            if (adminPIN) {
                if (stale(token))
                    co_return;
                adoptDeviceAdminPIN(adminPIN->household, adminPIN->verifier);
            }
        }
        problems = binding->problems;
        problems += co_await syncHousehold(binding->assignments, binding->unreadableChildren(), installation, m_state,
                                           token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (passStopped(held, token, failure))
        co_return;
    if (stale(token))
        co_return;
    // Placed after the sync, so the player is matched against the profiles as the sync left them.
    applyToRewardPlayer(binding->assignments);
    // A child that could not be brought in line is skipped with its own line; the others and
    // the rest of the pass go on. A child whose record does not read is still on this computer.
    const qsizetype assigned = binding->assignments.size() + binding->unreadableChildren().size();
    setAssignmentMessage(problems.isEmpty()
                             ? QStringLiteral("本机已加入家庭，已分配 %1 个孩子档案。").arg(assigned)
                             : QStringLiteral("孩子档案同步：") + problems.join(QStringLiteral("；")));
    setLastSync(Date::now());
    if (m_services.files)
        m_services.files->sync(*binding, service());
    // Moves the binding away, so this has to remain its last use.
    co_await syncFamilyVideos(token, std::move(*binding));
}

void MacPairing::applyToRewardPlayer(const QList<MacAssignment> &assignments)
{
    // A watching child's new rules and the parents' end-of-viewing commands reach its viewing.
    RewardPlayer *player = m_services.rewardPlayer;
    if (!player)
        return;
    // A local list keeps the loop independent of changes the player may cause in the session. A
    // profile without a family or child never matches, since an empty optional differs from every
    // id.
    const QList<ChildProfile> profiles = session().profiles();
    for (const MacAssignment &assignment : assignments) {
        for (const ChildProfile &profile : profiles) {
            if (profile.family == assignment.family && profile.child == assignment.child.id)
                player->applyHouseholdChange(profile.id, assignment);
        }
    }
}

void MacPairing::unbindHousehold(qint64 token)
{
    journal().resetCloudBinding();
    if (m_services.files)
        m_services.files->reset();
    // No family table stays bound to a household this computer no longer belongs to.
    boardHosts().apply({});
    if (ChildProfiles *catalog = session().catalog()) {
        try {
            // An empty list leaves no household child allowed. If this throws, the early return
            // keept the reported failure from being erased by the message reset below.
            catalog->restrict({});
        } catch (...) {
            childProfilesFailed(token, std::current_exception());
            return;
        }
    }
    session().reloadProfiles();
    setAssignmentMessage(std::nullopt);
}

// The scope ties the verifier to one household, so the same verifier under another household is
// saved again. An identical record returns early, without a write or a signal.
void MacPairing::adoptDeviceAdminPIN(const QUuid &household, const PINVerifier &verifier)
{
    LocalPIN record = LocalPIN::load();
    const QString scope = QStringLiteral("admin-") + uuidText(household);
    if (record.familyScope == scope && record.verifier == verifier)
        return;
    record.setVerifier(verifier, scope);
    record.save();
    emit adminPINChanged(false);
}

QCoro::Task<QStringList> MacPairing::syncHousehold(QList<MacAssignment> assignments, QList<QUuid> unreadable,
                                                   QUuid installation, FamilyStatus status, qint64 token)
{
    // A supplied function replaces the session's sync entirely and is not given the unreadable
    // children.
    if (m_services.syncHousehold)
        co_return co_await m_services.syncHousehold(std::move(assignments), installation, std::move(status), token);
    // Built before the await: a lambda made inside a co_await expression is destroyed twice
    // by g++ 12.
    std::function<int()> currentVersion = [this, alive = std::shared_ptr<const bool>(m_alive)] {
        return *alive ? int(m_version) : -1;
    };
    FamilyPairing &cloud = service();
    co_return co_await session().syncHousehold(std::move(assignments), installation, std::move(status), cloud,
                                               int(token), std::move(currentVersion), std::move(unreadable));
}

// MARK: Push subscription

QCoro::Task<> MacPairing::ensurePolicySubscription(MacActivityBinding binding)
{
    // One success is enough for the life of this object. After a failure m_subscribed stays unset,
    // so a later call tries again.
    if (m_subscribed)
        co_return;
    // Without an assignment in a shared zone no subscription is requested, and the flag stays
    // unset in case one is added later.
    const bool shared = std::any_of(binding.assignments.cbegin(), binding.assignments.cend(),
                                    [](const MacAssignment &assignment) { return assignment.isSharedZone(); });
    if (!shared)
        co_return;
    const Hold held = hold();
    std::exception_ptr failure;
    try {
        co_await held.service->ensureChildRecordSubscription(FamilyPairing::ChildRecordSubscription::macPolicy, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (held.gone())
        co_return;
    if (failure)
        setAssignmentMessage(QStringLiteral("设备已连接，推送待重试：") + failureText(failure));
    else
        setSubscribed(true);
}

} // namespace kivora
