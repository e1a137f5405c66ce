#pragma once

#include "KivoraCore/Activity/FamilyActivityEvent.h"
#include "KivoraCore/FamilyActivity/UnreadableActivityEvent.h"
#include "KivoraCore/FamilyCloud/FamilyStatus.h"
#include "KivoraCore/FamilyCloud/PairedMacEndpoint.h"
#include "KivoraCore/FamilyCloud/ZoneRecordIndex.h"
#include "KivoraCore/Household/ChildBackup.h"
#include "KivoraCore/Household/ChildEdit.h"
#include "KivoraCore/Household/Directory.h"
#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Household/Household.h"
#include "KivoraCore/Household/MacActivityBinding.h"
#include "KivoraCore/Household/MacAssignment.h"
#include "KivoraCore/Household/VideoShareDestination.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudShareMetadata.h"
#include "KivoraPlatform/Cloud/CloudShareParticipant.h"

#include <QCoroTask>

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

namespace kivora {

class ParentActivityArchive;
class UserDefaults;

/// The family side of the cloud: every household operation of this computer and of the
/// parents' side runs here, against one account's container.
///
/// Operations are coroutines on the thread that made the object. Like every actor here it
/// is re-entrant at each co_await: each operation re-reads what it needs after a wait and
/// holds nothing across it. Failures meant for a person are thrown as PairingFailure (or
/// InactiveDeviceBinding where a computer's binding no longer holds); cloud failures pass
/// through as CloudError unless an operation says otherwise.
class FamilyPairing : public QObject {
    Q_OBJECT

public:
    /// A map from user record name to the permission a zone share gives them.
    using Allowed = QMap<QString, CloudShareParticipant::Permission>;

    /// The household record as read, with its directory.
    struct ConfirmedHousehold {
        CloudRecord record;
        Directory directory;
    };

    /// The identifier of the program's cloud container.
    static inline const QString containerIdentifier = QStringLiteral("iCloud.com.veltrin.kivora");
    /// The parents' subscription to the computers' published activity events.
    static inline const QString auditEventSubscriptionID = QStringLiteral("kivora-parent-audit-events");

    /// Which of the two child-record subscriptions to make sure of.
    enum class ChildRecordSubscription {
        /// "KVTrainingBackup" under "kivora-parent-activity-v1".
        trainingBackup,
        /// "KVAssignedChild" under "kivora-mac-policy-v1".
        macPolicy,
    };

    FamilyPairing(CloudContainer &container, UserDefaults &defaults, QObject *parent = nullptr);

    CloudContainer &container() const { return m_container; }
    UserDefaults &defaults() const { return m_defaults; }

    // --- Transport services -------------------------------------------------------------

    /// The current user's record name. PairingFailure "此设备的 iCloud 账户暂不可用。…"
    /// unless the account is available.
    QCoro::Task<QString> accountRecordName();
    /// The whole record, or none when the record or its zone does not exist.
    QCoro::Task<std::optional<CloudRecord>> record(QString name, CloudZoneID zone, CloudDatabase database);
    /// Saves `record` (with `others` and `deletions`) in one atomic modification that only
    /// saves unchanged server records, after moving a "payload" larger than the inline limit
    /// into the asset "largePayload" (a file in a fresh private folder, removed afterwards).
    /// PairingFailure "云端记录刚被更新，请核对最新内容后重试。" when a server record changed,
    /// "iCloud 未确认保存。" when the answer lacks the record; other cloud errors pass through.
    QCoro::Task<CloudRecord> saveRecord(CloudRecord record, QList<CloudRecord> others = {},
                                        QList<CloudRecordID> deletions = {});

    /// "KV1." followed by the account's record name: how a parent's phone addresses this
    /// computer's cloud user. Throws what accountRecordName throws.
    QCoro::Task<QString> receiveCode();

    // --- Subscriptions ------------------------------------------------------------------

    /// Makes sure the silent database subscription `subscriptionID` for records of
    /// `recordType` exists in the shared (`shared`) or the private database. An existing one
    /// is left as it is; a missing one (11) is saved; any other failure passes through.
    QCoro::Task<void> ensureSubscription(QString recordType, QString subscriptionID, bool shared);
    QCoro::Task<void> ensureChildRecordSubscription(ChildRecordSubscription which, bool shared);
    /// "KVVideoLibraryReport" under "kivora-parent-video-reviews-v1".
    QCoro::Task<void> ensureVideoReviewSubscription(bool shared);
    /// "KVActivityEvent" under auditEventSubscriptionID.
    QCoro::Task<void> ensureAuditEventSubscription(bool shared);

    // --- Activity events ----------------------------------------------------------------

    /// Publishes the device audit events of `events` (the rest are dropped) into the
    /// binding's activity zone, one "KVActivityEvent" record "device-audit-<id>" each, and
    /// returns once every one exists on the server; an event already there unchanged counts
    /// as delivered, so a batch may be sent again. InactiveDeviceBinding
    /// "日志的设备或家庭绑定已变化。" when an event names another family or computer or the
    /// zone no longer holds the binding's family; PairingFailure "iCloud 尚未确认这批日志。"
    /// when an answer lacks a record; other failures pass through.
    QCoro::Task<void> uploadActivityEvents(QList<FamilyActivityEvent> events, MacActivityBinding binding);
    /// Reads every computer of `household` into `archive`, page by page from where the last
    /// download of that computer stopped. A computer whose activity zone is gone or holds
    /// another family is skipped; the failure of one computer does not stop the others and
    /// the first is thrown at the end; `cancel` stops before the next computer or page
    /// (OperationCancelled). PairingFailure "日志档案与当前家庭不一致。" for an archive of
    /// another family. Records that cannot be read are skipped and listed in the result.
    QCoro::Task<QList<UnreadableActivityEvent>> downloadActivityEvents(Household household, ParentActivityArchive &archive,
                                                                       CancellationToken cancel = {});
    /// One computer of that download: its activity zone's changes since the stored position,
    /// each page stored with its new position; an expired position is read again from the
    /// start once per call.
    QCoro::Task<QList<UnreadableActivityEvent>> downloadDeviceEvents(HouseholdDevice device, CloudZoneID zone,
                                                                     ParentActivityArchive &archive,
                                                                     CancellationToken cancel = {});

    // --- Zones and device binding -------------------------------------------------------

    /// The private database for the caller's own zones (owner name the placeholder, exact
    /// text), the shared database for every other owner name.
    CloudDatabase database(const CloudZoneID &zone) const;
    /// The record with only "payload", "largePayload" and `keys` (plus the system fields), or
    /// none when the record or its zone is missing. PairingFailure "iCloud 未返回所请求的记录。"
    /// when the answer has no entry for it.
    QCoro::Task<std::optional<CloudRecord>> record(QString name, CloudZoneID zone, QStringList keys);
    /// Succeeds when the zone's "household" record holds the household `id`; PairingFailure
    /// "家庭授权已变化，请刷新。" otherwise.
    QCoro::Task<void> checkHousehold(QUuid id, CloudZoneID zone);
    /// Makes the zone's zone-wide share have exactly the `allowing` participants besides its
    /// owner, with public permission none, saving only when something changed; its address,
    /// or none (no share is made for an empty map).
    QCoro::Task<std::optional<QUrl>> zoneShare(CloudZoneID zone, Allowed allowing);
    /// The assignment of `child` of household `family` to the computer `device`, read from
    /// the device zones of `owner`; InactiveDeviceBinding when the binding no longer holds.
    QCoro::Task<MacAssignment> macAssignment(QUuid device, QUuid family, QUuid child, QString owner);
    /// This computer's household endpoint, or none when it is not paired to a household.
    QCoro::Task<std::optional<PairedMacEndpoint>> pairedEndpoint(QUuid installation);

    // --- Household reads ----------------------------------------------------------------

    /// The one zone named `name` shared with this user, or none; PairingFailure
    /// "发现多个家庭邀请，请重新打开目标家庭的邀请。" when there are several.
    QCoro::Task<std::optional<CloudZoneID>> sharedZone(QString name);
    /// This account's household: its own zone "KivoraParents" (made from the older family
    /// of `status` when there is none yet), the household it joined as second parent, or
    /// none. Children come in summary form and list order; a child record that cannot be
    /// read is left out with a line in `problems`.
    QCoro::Task<std::optional<Household>> household(std::optional<FamilyStatus> status = std::nullopt);
    /// Every record of `type` in `zone`, fetched by the ids its zone index lists (child
    /// records with their payload fields only). PairingFailure "共享区记录读取不完整。" when
    /// an answer leaves an id out.
    QCoro::Task<QList<CloudRecord>> records(QString type, CloudZoneID zone);
    /// The household record and directory, when the household is still the one in its zone:
    /// PairingFailure "家庭授权已变化，请刷新。" when the record is gone, "家庭已变化，请刷新。"
    /// when it holds another household.
    QCoro::Task<ConfirmedHousehold> confirmHousehold(Household household);

    // --- Children and computers of the household (the parents' side) --------------------

    using ChildEdit = ::kivora::ChildEdit;

    /// Creates a child named `name` (trimmed; PairingFailure "请填写孩子昵称。" when blank) with
    /// grade 3 and the default rules, not yet on any computer.
    QCoro::Task<void> addChild(QString name, Household household);
    /// Applies `edit` to the child as stored now, quoting the revision of `child` (the copy
    /// the parent last saw). Taking the child off its computer carries the computer's last
    /// full backup of this generation along in the child record's "backup".
    QCoro::Task<void> editChild(HouseholdChild child, Household household, ChildEdit edit);
    /// Adds the computer whose device code the parent pasted, under the name given.
    QCoro::Task<void> addMac(QString code, QString name, Household household);
    /// Enters `device` in the household directory; an id already there under the same account
    /// is left as it is, under another account refused ("设备绑定的账户已变化。").
    QCoro::Task<void> registerDevice(HouseholdDevice device, Household household);
    /// This computer's device code: "KV2." + installation + "." + the account's record name.
    QCoro::Task<QString> deviceCode(QUuid installation);
    /// Saves `record` with `backup` (when given) as its asset "backup", written to a file in a
    /// fresh private folder that is removed whatever the save's outcome.
    QCoro::Task<CloudRecord> save(CloudRecord record, std::optional<ChildBackup> backup);

    // --- Household invitations -------------------------------------------------------------

    /// Accepts (unless already accepted) a household invitation of the expected kind and
    /// remembers its owner under "household.parentOwner." (second parent) or
    /// "household.deviceOwner." (a computer's device invitation) + this account's record
    /// name. PairingFailure "请选择第二位家长的邀请。" for a second parent given another
    /// invitation, "邀请和这台电脑的安装标识不匹配。" for a computer given an invitation that
    /// is not one of its two zones, "邀请权限不符。" for another container, a share that is
    /// not zone-wide or is public, or an invitee who is no private user or has the wrong
    /// permission (a computer's control zone may be read-write too). Nothing is accepted or
    /// stored then; acceptance and account failures pass through.
    QCoro::Task<void> acceptHouseholdShare(CloudShareMetadata metadata, bool secondParent,
                                           std::optional<QUuid> installation);
    /// Fetches the invitation's metadata, then acceptHouseholdShare.
    QCoro::Task<void> acceptHouseholdInvitation(QUrl url, bool secondParent, std::optional<QUuid> installation);

    // --- Video share destinations -------------------------------------------------------

    /// `household` named as a video's destination by the current account. Throws what
    /// accountRecordName throws.
    QCoro::Task<VideoShareDestination> videoShareDestination(Household household);
    /// The household `destination` names, without children, share link or second parent.
    /// PairingFailure "iCloud 账户已更改，请在 Kivora 中确认当前家庭。" under another account
    /// (before any fetch), "当前账户已无法访问这个家庭。" when its household record cannot be
    /// found, "家庭已更改，请在 Kivora 中确认。" when the zone holds another household.
    QCoro::Task<Household> household(VideoShareDestination destination);

private:
    QCoro::Task<Household> assembleHousehold(CloudZoneID zone, Directory directory, QString account);
    QCoro::Task<Directory> upgradeOlderFamily(FamilyStatus status, CloudZoneID zone);
    ZoneRecordIndex &zoneIndex(const QString &account, const QString &type, const CloudZoneID &zone);

    CloudContainer &m_container;
    UserDefaults &m_defaults;
    /// One index per account, zone and record type, kept for the object's life.
    QHash<QString, std::shared_ptr<ZoneRecordIndex>> m_zoneIndices;
};

} // namespace kivora
