#pragma once

#include "KivoraCore/FamilyCloud/CloudRetryWindow.h"
#include "KivoraCore/FamilyCloud/FamilyStatus.h"
#include "KivoraCore/FamilyCloud/FamilyVideoDeviceReport.h"
#include "KivoraCore/FamilyCloud/PINBinding.h"
#include "KivoraCore/FamilyCloud/PairedMacEndpoint.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Household/MacActivityBinding.h"
#include "KivoraCore/Household/MacAssignment.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraPlatform/Cloud/CloudShareMetadata.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kivora {

class ChildSession;
class CloudContainer;
class DeviceHealth;
class FamilyPINStore;
class FamilyPairing;
class JunqiHosts;
class MacActivityLog;
class MacVideoLibrary;
class PINChallenge;
class RewardPlayer;
struct PINVerifier;
class TrainingStore;
class UserDefaults;

/// This computer's link with the parents' household: the pairing status the pages show, the
/// device code, the outcome line of the last child-assignment step, and the sync pass that
/// makes the computer follow the household (every 15 s from the application's refresh loop,
/// and on request). Owns the FamilyPairing through which every cloud call of the pairing
/// goes.
///
/// Two epochs guard work that waits on the cloud: `version` moves at the start of every pass
/// and at a re-binding, `pinEpoch` at a re-binding and when a parent PIN change begins. Work
/// that finds either moved after an await drops its results; nothing is cancelled. Property
/// writes notify only real changes, except `state` and the epochs, which always notify.
///
/// GUI thread. One shared instance (`shared()`), which QML sees as the singleton `MacPairing`
/// (MacPairingRegistration); tests make their own with their services.
class MacFiles;

class MacPairing : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString installation READ installation CONSTANT)
    Q_PROPERTY(qint64 version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString deviceCode READ deviceCode NOTIFY deviceCodeChanged)
    Q_PROPERTY(QString assignmentMessage READ assignmentMessageText NOTIFY assignmentMessageChanged)
    Q_PROPERTY(bool hasAssignmentMessage READ hasAssignmentMessage NOTIFY assignmentMessageChanged)
    Q_PROPERTY(bool showing READ showing WRITE setShowing NOTIFY showingChanged)
    // The pairing status (`state`), field by field for the pages.
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY stateChanged)
    Q_PROPERTY(QString accountCode READ accountCode NOTIFY stateChanged)
    Q_PROPERTY(QString familyName READ familyName NOTIFY stateChanged)
    Q_PROPERTY(QString childName READ childName NOTIFY stateChanged)
    Q_PROPERTY(QString macName READ macName NOTIFY stateChanged)
    Q_PROPERTY(bool hasFamily READ hasFamily NOTIFY stateChanged)
    Q_PROPERTY(bool sameAccount READ sameAccount NOTIFY stateChanged)
    Q_PROPERTY(bool hasPINBinding READ hasPINBinding NOTIFY stateChanged)
    Q_PROPERTY(QDateTime receipt READ receiptTime NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool refreshAfterCurrent READ refreshAfterCurrent NOTIFY refreshAfterCurrentChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(QDateTime lastSync READ lastSyncTime NOTIFY lastSyncChanged)
    Q_PROPERTY(bool hasLastSync READ hasLastSync NOTIFY lastSyncChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool accepting READ accepting WRITE setAccepting NOTIFY acceptingChanged)
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY subscribedChanged)
    Q_PROPERTY(bool retryWaiting READ retryWaiting NOTIFY retryWindowChanged)
    Q_PROPERTY(QString pinProblem READ pinProblemText NOTIFY pinProblemChanged)
    Q_PROPERTY(qint64 pinEpoch READ pinEpoch NOTIFY pinEpochChanged)
    Q_PROPERTY(bool changingPIN READ changingPIN NOTIFY changingPINChanged)

public:
    /// The user-defaults key of the installation identifier.
    static inline const QString installationKey = QStringLiteral("familyPairingInstallation");
    /// The pairing status before the first pass, and after an account change.
    static inline const QString checkingText = QStringLiteral("正在检查 iCloud…");
    static inline const QString accountChangedText = QStringLiteral("账户已变化，正在重新检查");
    static inline const QString invalidInvitationText = QStringLiteral("请输入完整的 iCloud 邀请链接。");
    /// The invitation behind a link cannot be found (a wrong, cut or withdrawn link, or one
    /// sent to another account), and the cloud cannot be reached just now.
    static inline const QString invitationNotFoundText =
        QStringLiteral("找不到这份 iCloud 邀请：链接可能不完整、已失效，或不是发给这台电脑的账户。请让家长重新发送邀请链接。");
    static inline const QString invitationUnreachableText = QStringLiteral("暂时无法连接 iCloud，请稍后再接受邀请。");
    static inline const QString notPairedText =
        QStringLiteral("请先在家长管理的「连接家人」中将这台电脑与家长 iPhone 配对。");
    /// The computer's name sent with the status when the system gives none.
    static inline const QString defaultMacName = QStringLiteral("孩子的电脑");

    /// The parent access a pairing is made with (anything with `followAdminPIN(bool)`): the
    /// pairing connects it to `adminPINChanged`, as the program's root connects its own.
    struct AdminPINListener {
        AdminPINListener() = default;
        /// Implicit, so that a parent access is given as `services.admin = &admin`.
        template <typename Admin>
        AdminPINListener(Admin *admin)
        {
            if (admin)
                follow = [admin](bool firstPIN) { admin->followAdminPIN(firstPIN); };
        }
        std::function<void(bool firstPIN)> follow;
    };

    /// What the model works with. Null members of this layer's own services (defaults,
    /// session, journal, health, board hosts, video library) mean the program's shared
    /// instance, looked up when first needed; the collaborators of the application's other
    /// areas (parent access, PIN challenge, reward player) are handed in, here or by the
    /// program's root, and a pairing without them leaves their steps out.
    struct Services {
        UserDefaults *defaults = nullptr;
        /// The cloud container of the family side; made from the settings when none.
        CloudContainer *container = nullptr;
        ChildSession *session = nullptr;
        MacActivityLog *journal = nullptr;
        DeviceHealth *health = nullptr;
        JunqiHosts *boardHosts = nullptr;
        AdminPINListener admin{};
        /// The PIN challenge whose phone approval a new family binding ends.
        PINChallenge *challenge = nullptr;
        MacVideoLibrary *videoLibrary = nullptr;
        /// The reward player whose viewing follows the household's rules and catalogue.
        RewardPlayer *rewardPlayer = nullptr;
        /// The study-file service each pass brings in line with the household; none keeps
        /// study files out of the pass (the program's model names the shared one).
        MacFiles *files = nullptr;
        /// The computer's user-visible name; the system's pretty host name when unset.
        std::function<QString()> macName{};
        /// The child session's reconciliation of the local profiles with the household
        /// (assignments, installation, status, pass token): the problem line of each child it
        /// skipped. ChildSession::syncHousehold when unset.
        std::function<QCoro::Task<QStringList>(QList<MacAssignment>, QUuid, FamilyStatus, qint64)> syncHousehold{};
    };

    /// What `assignment(for:)` finds in force for a child.
    struct Assignment {
        RewardRules rules;
        qint64 generation = 0;
        qint64 revision = 0;
        bool family = false;
    };

    static MacPairing &shared();

    /// Reads (or makes) the installation identifier and stores it again. A stored value
    /// that is no UUID is replaced by a new one: no household can hold it, so nothing of a
    /// pairing is lost, and every pass would otherwise end without a word.
    explicit MacPairing(Services services, QObject *parent = nullptr);
    /// The program's services.
    explicit MacPairing(QObject *parent = nullptr);
    ~MacPairing() override;

    /// The FamilyPairing of every cloud call of the pairing, made on first use.
    FamilyPairing &service();

    const QString &installation() const { return m_installation; }
    qint64 version() const { return m_version; }
    const QString &deviceCode() const { return m_deviceCode; }
    const std::optional<QString> &assignmentMessage() const { return m_assignmentMessage; }
    QString assignmentMessageText() const { return m_assignmentMessage.value_or(QString()); }
    bool hasAssignmentMessage() const { return m_assignmentMessage.has_value(); }
    bool showing() const { return m_showing; }
    void setShowing(bool showing);

    const FamilyStatus &state() const { return m_state; }
    /// Replaces the status as a whole; always notifies.
    void setState(const FamilyStatus &state);
    QString statusMessage() const { return m_state.message; }
    QString accountCode() const { return m_state.accountCode; }
    QString familyName() const { return m_state.family; }
    QString childName() const { return m_state.child; }
    QString macName() const { return m_state.mac; }
    bool hasFamily() const { return m_state.hasFamily; }
    bool sameAccount() const { return m_state.sameAccount; }
    bool hasPINBinding() const { return m_state.pinBinding.has_value(); }
    QDateTime receiptTime() const;

    bool refreshing() const { return m_refreshing; }
    bool refreshAfterCurrent() const { return m_refreshAfterCurrent; }
    bool offline() const { return m_offline; }
    const std::optional<Date> &lastSync() const { return m_lastSync; }
    QDateTime lastSyncTime() const;
    bool hasLastSync() const { return m_lastSync.has_value(); }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    void setError(const std::optional<QString> &error);
    /// The pairing page clears the last error before a pass it starts.
    Q_INVOKABLE void clearError() { setError(std::nullopt); }
    bool accepting() const { return m_accepting; }
    void setAccepting(bool accepting);
    bool subscribed() const { return m_subscribed; }
    /// The video library report last published to the parents; none after a re-binding.
    const std::optional<FamilyVideoDeviceReport> &lastVideoReport() const { return m_lastVideoReport; }
    const CloudRetryWindow &retryWindow() const { return m_retryWindow; }
    bool retryWaiting() const { return m_retryWindow.isWaiting(); }
    /// Notes a failure's retry-after delay in the window; always notifies.
    void noteRetry(const std::exception_ptr &failure);

    /// Why the family's PIN could not be applied in the last pass; none once it applied.
    const std::optional<QString> &pinProblem() const { return m_pinProblem; }
    QString pinProblemText() const { return m_pinProblem.value_or(QString()); }
    void setPINProblem(const std::optional<QString> &problem);
    qint64 pinEpoch() const { return m_pinEpoch; }
    /// Raises `pinEpoch` (a parent PIN change begins) and returns the new value.
    qint64 advancePINEpoch();
    /// A parent PIN change is running: the pass leaves the parent PIN record alone.
    bool changingPIN() const { return m_changingPIN; }
    void setChangingPIN(bool changing);

    /// The family admin PIN record that applies: the status's PIN binding.
    const std::optional<PINBinding> &pinBinding() const { return m_state.pinBinding; }
    /// Sets the status's PIN binding alone (tests of the parent-access model).
    void setPINBinding(const std::optional<PINBinding> &binding);
    /// The store of the family admin PIN: the family cloud actor, or one a test installed
    /// (not owned).
    FamilyPINStore *familyPINs();
    void setFamilyPINs(FamilyPINStore *store) { m_familyPINs = store; }

    // --- Passes ---------------------------------------------------------------------------

    /// One sync pass with the household. Never throws: every failure goes into the model.
    QCoro::Task<> refresh();
    /// Asks for one pass: at once when none runs, else exactly one more after the running
    /// one however often it is asked. Returns at once.
    Q_INVOKABLE void requestRefresh();
    /// Starts one pass at once without waiting for it (the pairing page's "刷新").
    Q_INVOKABLE void refreshNow();
    /// The end of the pass holding `token`: clears `refreshing` and runs the requested
    /// follow-up pass, unless a newer pass or a re-binding moved `version` since.
    void finishRefresh(qint64 token);
    /// After the cloud account changed: drops everything that belonged to the old binding
    /// and raises both epochs. The caller runs a pass next.
    void rebindProfiles();
    /// This computer's endpoint in the household. PairingFailure `notPairedText` when the
    /// computer is not paired; transport errors pass through.
    virtual QCoro::Task<PairedMacEndpoint> pairedEndpoint();

    /// Answers the parents' requests about single videos of the family's shared library that
    /// were not applied before (each remembered under "video-cache-receipts.<family>.<device>"
    /// once it succeeded), then publishes the library report when it changed or 90 s after the
    /// last one. Ends quietly without an open library, for a library of another family, or
    /// when `version` moved while the requests were read. Throws the failure of reading the
    /// requests, configuring the playback service or publishing the report; a request that
    /// fails is reported to the parents instead.
    QCoro::Task<> syncVideoRequests(MacActivityBinding binding, qint64 version);
    /// The user-defaults key of the applied requests of `family` on the computer `device`.
    static QString videoReceiptsKey(const QUuid &family, const QUuid &device);

    /// Whether `failure` means the computer's access to the family's zones is gone: an
    /// InactiveDeviceBinding, or a cloud error 9, 10 or 28.
    static bool isBindingLost(const std::exception_ptr &failure);

    // --- Child assignment and PIN checks ----------------------------------------------------

    /// The rules in force for the signed-in child `profileID` before wallet or game work: a
    /// local child's from its store; a family child's after the household's rules and
    /// commands were read again and applied to `store`. PairingFailure "请重新选择孩子档案。",
    /// "档案绑定已变化。", "请使用已配对的家庭孩子档案。", "等待家长设置或设备绑定更新。"; a
    /// rate-limit cloud error (7) inside the retry window; store and transport errors.
    QCoro::Task<Assignment> assignment(QUuid profileID, TrainingStore &store);
    /// Links the household child of the pending `assignment` to the local profile
    /// `profileID` (none: a profile of the child's own) after reading the computer's binding
    /// again; the child leaves `pending`. "家庭分配已变化，请刷新后重新选择。" when the
    /// assignment moved meanwhile; the profile store's errors pass through.
    QCoro::Task<> linkAssignment(MacAssignment assignment, std::optional<QUuid> profileID);
    /// Reconciles the local parent PIN with the family's record of `binding`: the family's
    /// wins when it exists, else the local one of the same scope is uploaded.
    QCoro::Task<> applyPINBinding(PINBinding binding, qint64 token);

    /// Accepts the family share that `metadata` describes (handed over by the system).
    QCoro::Task<> acceptShare(QJsonObject metadata);

    // --- Invitations (MacPairingInvitation.cpp) -----------------------------------------------

    /// The pairing page's "接受邀请" with the text as pasted: trimmed, it must be an https
    /// link with a host, else `error` becomes `invalidInvitationText` and nothing else
    /// happens. Otherwise `accepting` holds while the share's metadata is read and accepted
    /// (or, when the metadata cannot be read, `error` takes the failure's sentence) and one
    /// pass runs.
    /// Never throws.
    QCoro::Task<> acceptInvitation(QString text);
    /// Accepts the share of `metadata`: asks for the family connection to come forward, hands
    /// a share of the older family's "FamilyControl" or "ChildActivity" zone to the older
    /// acceptance and every other share to the household's (with this installation when it
    /// is a UUID), clears `error` or sets it to the failure, then runs one pass. Never throws.
    QCoro::Task<> accept(CloudShareMetadata metadata);

    /// Hands in the collaborators of a pairing made before them (the shared one, by the
    /// program's root at start-up); a null one keeps what the services gave.
    void setRewardPlayer(RewardPlayer *player);
    void setPINChallenge(PINChallenge *challenge);

signals:
    /// This computer's admin PIN record changed (`firstPIN`: it holds a verifier for the first
    /// time): the parent access reads it again.
    void adminPINChanged(bool firstPIN);
    void versionChanged();
    void deviceCodeChanged();
    void assignmentMessageChanged();
    void showingChanged();
    void stateChanged();
    void refreshingChanged();
    void refreshAfterCurrentChanged();
    void offlineChanged();
    void lastSyncChanged();
    void errorChanged();
    void acceptingChanged();
    void subscribedChanged();
    void lastVideoReportChanged();
    void retryWindowChanged();
    void pinProblemChanged();
    void pinEpochChanged();
    void changingPINChanged();

private:
    ChildSession &session() const;
    MacActivityLog &journal() const;
    DeviceHealth &health() const;
    JunqiHosts &boardHosts() const;
    UserDefaults &defaults() const;
    MacVideoLibrary &videoLibrary() const;
    QString currentMacName() const;

    QCoro::Task<> runPass(qint64 token);
    QCoro::Task<> bindHousehold(qint64 token, QUuid installation, std::optional<MacActivityBinding> binding);
    void unbindHousehold(qint64 token);
    /// Hands each applied assignment of a local child profile to the reward player.
    void applyToRewardPlayer(const QList<MacAssignment> &assignments);
    /// ChildSession::syncHousehold (or the services' hook, given everything but `unreadable`).
    QCoro::Task<QStringList> syncHousehold(QList<MacAssignment> assignments, QList<QUuid> unreadable,
                                           QUuid installation, FamilyStatus status, qint64 token);
    QCoro::Task<> syncFamilyVideos(qint64 token, MacActivityBinding binding);
    bool freeVideoFailed(qint64 token, const std::exception_ptr &failure);
    struct VideoRun;
    QCoro::Task<> publishVideoReport(VideoRun run);
    QCoro::Task<> ensurePolicySubscription(MacActivityBinding binding);
    void statusFailed(const std::exception_ptr &failure, const QString &receiveCode);
    void childProfilesFailed(qint64 token, const std::exception_ptr &failure);
    void adoptDeviceAdminPIN(const QUuid &household, const PINVerifier &verifier);
    bool stale(qint64 token) const { return token != m_version; }
    /// The failure's sentence, unchanged.
    static QString failureText(const std::exception_ptr &failure);
    /// The sentence for a failed acceptance: a Chinese one for a cloud error (a share that is
    /// not there, a cloud that cannot be reached, any other code), the failure's own sentence
    /// otherwise. (MacPairingInvitation.cpp)
    static QString invitationFailureText(const std::exception_ptr &failure);
    void startPass();

    void setVersion(qint64 version);
    void setDeviceCode(const QString &code);
    void setAssignmentMessage(const std::optional<QString> &message);
    void setRefreshing(bool refreshing);
    void setRefreshAfterCurrent(bool again);
    void setOffline(bool offline);
    void setLastSync(const std::optional<Date> &date);
    void setSubscribed(bool subscribed);
    void setLastVideoReport(const std::optional<FamilyVideoDeviceReport> &report);
    void resetRetryWindow();
    void setPINEpoch(qint64 epoch);

    /// What a running coroutine of the model keeps: whether the model still exists, and the
    /// cloud objects its pending call resumes in (a test's model may go away mid-pass).
    struct Hold {
        std::shared_ptr<const bool> alive;
        std::shared_ptr<CloudContainer> container;
        std::shared_ptr<FamilyPairing> service;

        bool gone() const { return !*alive; }
    };
    Hold hold();
    /// Whether a pass stops after a step: the model is gone, or the step failed (reported).
    bool passStopped(const Hold &held, qint64 token, const std::exception_ptr &failure);

    Services m_services;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<CloudContainer> m_ownContainer;
    std::shared_ptr<FamilyPairing> m_service;
    QString m_installation;
    qint64 m_version = 0;
    QString m_deviceCode;
    std::optional<QString> m_assignmentMessage;
    bool m_showing = false;
    FamilyStatus m_state;
    bool m_refreshing = false;
    bool m_refreshAfterCurrent = false;
    bool m_offline = false;
    std::optional<Date> m_lastSync;
    std::optional<QString> m_error;
    bool m_accepting = false;
    bool m_subscribed = false;
    std::optional<FamilyVideoDeviceReport> m_lastVideoReport;
    CloudRetryWindow m_retryWindow;
    std::optional<QString> m_pinProblem;
    qint64 m_pinEpoch = 0;
    bool m_changingPIN = false;
    FamilyPINStore *m_familyPINs = nullptr;
};

} // namespace kivora
