#pragma once

#include "KivoraCore/Activity/FamilyActivityEvent.h"
#include "KivoraCore/Chat/ChatAccess.h"
#include "KivoraCore/Chat/ChatTransport.h"
#include "KivoraCore/FamilyActivity/UnreadableActivityEvent.h"
#include "KivoraCore/FamilyCloud/AdminAccessRequest.h"
#include "KivoraCore/FamilyCloud/FamilyVideoCatalog.h"
#include "KivoraCore/FamilyCloud/DeviceCacheRequests.h"
#include "KivoraCore/FamilyCloud/FamilyVideoDeviceReport.h"
#include "KivoraCore/FamilyCloud/ParentVideoCatalog.h"
#include "KivoraCore/FamilyCloud/SharedCacheRequest.h"
#include "KivoraCore/FamilyCloud/FamilyPINStore.h"
#include "KivoraCore/FamilyCloud/FamilyStatus.h"
#include "KivoraCore/FamilyCloud/PairedMacEndpoint.h"
#include "KivoraCore/FamilyCloud/ZoneRecordIndex.h"
#include "KivoraCore/Files/FileIndex.h"
#include "KivoraCore/Files/FileIndexChanges.h"
#include "KivoraCore/Files/FileRecipient.h"
#include "KivoraCore/Files/FileShelf.h"
#include "KivoraCore/Files/LibraryAccess.h"
#include "KivoraCore/Files/StudyFile.h"
#include "KivoraCore/Household/ChildBackup.h"
#include "KivoraCore/Household/ChildEdit.h"
#include "KivoraCore/Household/Directory.h"
#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Household/Household.h"
#include "KivoraCore/Household/HouseholdAccessFollowers.h"
#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Household/MacActivityBinding.h"
#include "KivoraCore/Household/MacAssignment.h"
#include "KivoraCore/Household/VideoShareDestination.h"
#include "KivoraCore/ParentAccess/PINVerifier.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"
#include "KivoraPlatform/Cloud/CloudDate.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "KivoraPlatform/Cloud/CloudShareMetadata.h"
#include "KivoraPlatform/Cloud/CloudShareParticipant.h"

#include <QCoroTask>

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLoggingCategory;
class QTemporaryDir;

namespace kivora {

class ParentActivityArchive;
class UserDefaults;
struct VaultInput;
// The family board tables' values (KivoraCore/BoardTables), named only by the operations
// that carry them, so that every user of this header does not take in the board games.
struct Command;
struct FamilyJunqiInput;
struct FamilyJunqiState;
struct JunqiBinding;
struct JunqiRoom;

/// The family side of the cloud: every household operation of this computer and of the
/// parents' side runs here, against one account's container.
///
/// Operations are coroutines on the thread that made the object. Like every actor here it
/// is re-entrant at each co_await: each operation re-reads what it needs after a wait and
/// holds nothing across it. Failures meant for a person are thrown as PairingFailure (or
/// InactiveDeviceBinding where a computer's binding no longer holds); cloud failures pass
/// through as CloudError unless an operation says otherwise.
class FamilyPairing : public QObject,
                      public FamilyPINStore,
                      public ChatTransport,
                      public std::enable_shared_from_this<FamilyPairing> {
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
    /// The parents' subscription to the computers' parent-access requests.
    static inline const QString adminAccessSubscriptionID = QStringLiteral("kivora-admin-access-requests");
    static inline const QString adminAccessRequestType = QStringLiteral("KVAdminAccessRequest");
    static inline const QString adminAccessReplyType = QStringLiteral("KVAdminAccessReply");

    /// Which of the two child-record subscriptions to make sure of.
    enum class ChildRecordSubscription {
        /// "KVTrainingBackup" under "kivora-parent-activity-v1".
        trainingBackup,
        /// "KVAssignedChild" under "kivora-mac-policy-v1".
        macPolicy,
    };

    FamilyPairing(CloudContainer &container, UserDefaults &defaults, QObject *parent = nullptr);
    /// The same, keeping `container` for as long as the service lives.
    FamilyPairing(std::shared_ptr<CloudContainer> container, UserDefaults &defaults, QObject *parent = nullptr);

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
    /// The outcome is `record`'s own result: PairingFailure "云端记录刚被更新，请核对最新内容后重试。"
    /// when its server copy changed, "iCloud 未确认保存。" when the answer lacks it; its other
    /// errors (BatchRequestFailed when only a further record failed) pass through unchanged.
    QCoro::Task<CloudRecord> saveRecord(CloudRecord record, QList<CloudRecord> others = {},
                                        QList<CloudRecordID> deletions = {});

    /// "KV1." followed by the account's record name: how a parent's phone addresses this
    /// computer's cloud user. Throws what accountRecordName throws.
    QCoro::Task<QString> receiveCode();

    // --- The older single-child family: creation and invitations (parents' side) ----------

    /// Creates the family in this account's "FamilyControl" zone and invites the child's
    /// computer (inviteMac). `receiveCode` is the computer's "KV1." receive code, its "KV2."
    /// device code or the e-mail address of the child's account; none makes a family of one
    /// account. A family that exists for the same child account is left as it is and only
    /// invited again. PairingFailure for a grade outside 1 to 6, rules that do not validate, an
    /// incomplete code, an address of no account, the parent's own account, empty names, and
    /// "已有家庭，请使用原来的孩子账户。" for a family of another child account.
    QCoro::Task<void> createFamily(QString familyName, QString childName, std::optional<QString> receiveCode,
                                   LearningSettings learning, RewardRules rules);
    /// Prepares the "ChildActivity" zone with its copy of the family's ids and makes both
    /// zones' shares give the child's account (and no one else) its permission; checks before
    /// each write, so it completes what an earlier call left undone. PairingFailure
    /// "请先创建家庭。", "两个共享区的家庭信息不一致。", "共享区含有其他参与者，请先核对共享权限。".
    QCoro::Task<void> inviteMac();

    // --- The older single-child family: accepting the invitations (computer's side) -------

    /// Fetches the invitation's metadata, then accept.
    QCoro::Task<void> acceptInvitation(QUrl url);
    /// Accepts (unless already accepted) an invitation to "FamilyControl" (read only) or
    /// "ChildActivity" (read-write) and remembers its owner under
    /// "familyPairing.acceptedZones." + this account's record name. Both zones must come from
    /// one parent. PairingFailure "这份邀请与孩子账户或 Kivora 共享区权限不符。",
    /// "邀请须来自另一位 iCloud 用户。", "两份邀请必须来自同一位家长。" (nothing accepted) and
    /// "另一份邀请来自不同的家长。" (accepted, not remembered).
    QCoro::Task<void> accept(CloudShareMetadata metadata);
    /// The older family's zones `account` accepted, with their owners: from the remembered
    /// ones when there are any, else from the shared database's zone list.
    QCoro::Task<QSet<CloudZoneID>> acceptedZones(QString account);
    /// The family the computer `installation` is bound to: its household, or the older
    /// family this account sees with both family records agreeing; none when there is none.
    QCoro::Task<std::optional<QUuid>> familyID(QUuid installation);

    /// The three ids of a family record (or a request or receipt). PairingFailure
    /// "家庭记录不完整，请家长检查邀请。" when one is missing, not text or malformed.
    static FamilyIdentity readFamilyIdentity(const CloudRecord &record);
    /// readFamilyIdentity, none where it fails.
    static std::optional<FamilyIdentity> readableFamilyIdentity(const CloudRecord &record);
    /// How `record` binds the computer `installation`. PairingFailure
    /// "家庭当前绑定了其他 Mac 或绑定代次无效。" when it names another computer, or this one
    /// without a positive generation.
    static FamilyBinding checkBinding(const CloudRecord &record, const QString &installation);
    /// Binds `record` (in memory) to `installation` under the next generation; false, and
    /// nothing changed, when it is bound to it already. PairingFailure "此家庭已绑定另一台 Mac。".
    static bool bindFamilyRecord(CloudRecord &record, const QString &installation, const QString &macName);
    /// Whether a record made by `creator` comes from the child's account `childAccount`, read
    /// by the account `account` (which sees its own records under the placeholder).
    static bool isCreator(const std::optional<QString> &creator, const QString &childAccount, const QString &account);
    /// Whether `share` gives exactly the child's account the permission of `zone`, and no
    /// one else any, with no public access.
    static bool isShareReady(const CloudShare &share, FamilyZone zone, const QString &childAccount);

    // --- The older single-child family: pairing status and confirmation -----------------

    /// The binding of the admin PIN record of `family` bound to `installation` under
    /// `generation`: the record "pin-<familyID>-<childID>-<installation>-<generation>" in the
    /// family's activity zone `activity`.
    static PINBinding legacyPINBinding(const FamilyIdentity &family, const QString &installation, qint64 generation,
                                       const CloudZoneID &activity);

    /// The parents' status built from the family record alone (no cloud call).
    static FamilyStatus parentStatus(const CloudRecord &family);
    /// How far the pairing has come, as the parents see it: invitations, their acceptance,
    /// the computers waiting for confirmation, the receipt of the bound computer and then
    /// the admin PIN binding. PairingFailure "两个配对区的家庭信息不一致。" and the binding
    /// check's sentence; cloud failures pass through.
    QCoro::Task<FamilyStatus> refreshParentStatus();
    /// Binds the family to the computer whose request is "request-<installation>", under the
    /// next generation. Nothing is saved when it is bound to it already. PairingFailure
    /// "未找到有效的 Mac 请求。", "孩子需要先接受两份有效邀请。", "此家庭已绑定另一台 Mac。".
    QCoro::Task<void> confirmMacRequest(QString installation);
    /// How far this computer (`installation`, named `macName`) has come in the pairing: it
    /// files its request while the family is unbound, and its receipt once the parents bound
    /// it, which gives the status its admin PIN binding. Stages that wait for a person are
    /// statuses; everything else is a PairingFailure with a sentence to show, or the cloud
    /// failure.
    QCoro::Task<FamilyStatus> refreshChildStatus(QString installation, QString macName);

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


    // --- Family chat ----------------------------------------------------------------------

    /// A chat zone's access record as read, with its payload.
    struct ChatAccessRecord {
        ChatAccess access;
        CloudRecord record;
    };

    /// Validates `endpoint` against the household records (joining the shared chat zone when
    /// this account cannot see it yet) and gives the zone's access. InactiveDeviceBinding
    /// "孩子的 Mac 已更换。", "这部手机的收件身份已变更。", "会话邀请与当前家庭不符。",
    /// "聊天的家庭绑定已变化。", "这台电脑的聊天分配已变化。"; PairingFailure "正在同步收件手机。"
    /// and the two "请先在家长 iPhone 的「家庭 → 消息」…" sentences; other failures pass through.
    QCoro::Task<ChatAccessRecord> chatAccess(ChatEndpoint endpoint);
    /// Makes sure this account sees the chat zone `zone` owned by another user, accepting the
    /// share the link record "chat-link-<child>" of `linkZone` names.
    QCoro::Task<void> joinChatZone(CloudZoneID zone, CloudZoneID linkZone, QUuid child);

    QCoro::Task<Contacts> chatContacts(ChatEndpoint endpoint) override;
    /// Saves the message record (with its voice asset) and the access record naming it as
    /// "lastMessage", in one operation; a failed save whose identical message is already
    /// stored counts as sent. The access is validated once and kept (see m_keptChatAccess),
    /// so a message costs that one operation.
    /// InactiveDeviceBinding "收件人已变化。", PairingFailure "语音文件缺失。".
    QCoro::Task<void> sendChat(ChatMessage message, std::optional<QByteArray> audio, ChatEndpoint endpoint) override;
    /// Keeps only the messages of the endpoint's family and child whose record name is their
    /// id and whose record was created by the account the message claims: the parent's
    /// contact's account, or for the child's side the zone's owner or a computer the access
    /// names (any account when the access names none). A record that does not decode or
    /// breaks a bound is left out with a line in the page's `skipped`.
    QCoro::Task<ChatPage> chatPage(ChatEndpoint endpoint, std::optional<QByteArray> token) override;
    /// PairingFailure "这条语音暂时无法下载。" when the message is not the endpoint's, its
    /// record differs or has no voice; "这条语音超出长度上限，无法播放。" for a clip larger
    /// than ChatMessage::maximumVoiceBytes, refused before it is read.
    QCoro::Task<QByteArray> chatVoice(ChatMessage message, ChatEndpoint endpoint) override;
    /// The silent subscription for "KVChatMessage" of the parent's or the child's side.
    QCoro::Task<void> ensureChatSubscription(bool parent, bool shared);

    /// The phone directory record of `household` (a new unsaved one with an empty directory
    /// when there is none) and its directory.
    struct ChatPhones {
        CloudRecord record;
        ChatDirectory directory;
    };
    QCoro::Task<ChatPhones> chatPhones(Household household);
    /// The current account and the household's phone directory.
    QCoro::Task<std::pair<QString, ChatDirectory>> chatPhoneDirectory(Household household);
    /// Registers (or renames) this phone in the household's phone directory.
    QCoro::Task<void> registerChatPhone(QUuid phone, QString name, std::optional<ChatContact> replacing,
                                        std::optional<ChatContact> expected, Household household);
    /// Brings every child's chat zone, share, links and access record in line with the
    /// household's parents and phones (creator), or copies the directory into them (second
    /// parent). Nothing at all while no phone has registered.
    QCoro::Task<void> updateChatAccess(Household household);
    /// Saves `access` into `record` (a new record without one) unless it equals the stored
    /// access or would lower its revision or directory version.
    QCoro::Task<void> saveChatAccess(ChatAccess access, std::optional<CloudRecord> record, CloudZoneID zone);
    /// Saves the share address `url` as "chat-link-<child>" of `zone` unless it holds it already.
    QCoro::Task<void> saveChatLink(QUrl url, QUuid child, CloudZoneID zone);


    // --- Family study files ---------------------------------------------------------------

    /// The file zone of a child: "KVFiles-" + family + "-" + child, owned by `owner`.
    static CloudZoneID fileZone(const QUuid &family, const QUuid &child, const QString &owner);
    /// The access record "access" of a child's file zone; none when there is no record or the
    /// zone does not exist for this account.
    QCoro::Task<std::optional<LibraryAccess>> libraryAccess(CloudZoneID zone);
    /// Makes sure this account reaches the file zone `zone` of another user, accepting the
    /// zone-wide share that the link record "files-link-<child>" of `link` names.
    /// PairingFailure "正在等待家庭创建者同步文件库邀请。", "文件库邀请与家庭不匹配。".
    QCoro::Task<void> joinFileLibrary(CloudZoneID zone, CloudZoneID link, QUuid child);
    /// The creator's side: brings the child's file zone, its share (the child's computer
    /// read-only, the second parent read-write), the link records and the access record in
    /// line with the household, with a new transfer key whenever the computer, the child's
    /// generation or the second parent changed; gives the child's recipient.
    /// PairingFailure "找不到孩子档案。" and the household check's sentence.
    QCoro::Task<FileRecipient> updateFileLibraryAccess(Household household, QUuid child);
    /// This computer's side: joins the child's file zone and accepts its access record only
    /// when it names this family, child, computer and generation with a 32-byte key.
    /// InactiveDeviceBinding "家庭文件库尚未准备好，请在家长手机上打开 Kivora。",
    /// "文件库的电脑绑定已变化。".
    QCoro::Task<FileRecipient> fileRecipient(MacAssignment assignment, MacActivityBinding binding);
    /// The child's index with the file zone's changes since its cursor folded in, read in
    /// pages of 200; an expired cursor starts over from an empty index once. A study-file
    /// record that does not decode, breaks a bound or names another id ("文件目录标识不匹配。")
    /// is left out and reported in `skipped`; OperationCancelled between pages.
    QCoro::Task<FileIndexChanges> fetchFileChanges(FileRecipient recipient, FileIndex index, CancellationToken cancel = {});
    /// Fetches the "original" asset of a file below the local-network size and files it on
    /// `shelf` once its size and digest match (copy and check on the thread pool).
    /// PairingFailure "原件暂时无法下载。", "文件校验失败，请重新传输。".
    QCoro::Task<void> downloadOriginal(StudyFile file, FileRecipient recipient, FileShelf shelf);
    /// Writes the ids of the child's files this computer holds into "file-receipts-<child>"
    /// of its activity zone, unless the stored receipt of this generation and family says the same.
    QCoro::Task<void> saveFileReceipts(QSet<QUuid> received, FileRecipient recipient);
    /// The ids of that receipt; empty when there is none of the recipient's generation and family.
    QCoro::Task<QSet<QUuid>> fileReceipts(FileRecipient recipient);
    /// The parents' side: publishes `file` into the child's file zone, with the bytes of
    /// `original` as its asset below the local-network size; an existing record (removed or
    /// not) is left as it is.
    QCoro::Task<void> publishFile(StudyFile file, QString original, FileRecipient recipient);
    /// Replaces the tags of a published file (normalised), or with none marks it removed. A
    /// missing or already removed record is left alone.
    QCoro::Task<void> updateStudyFile(QUuid file, std::optional<QStringList> tags, FileRecipient recipient);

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

    // --- The family's admin PIN record ---------------------------------------------------

    /// The "KVAdminPIN" record the binding names, read with its change tag; no verifier and
    /// no tag when there is no record. PairingFailure "家庭 PIN 数据无效，请检查 iCloud。" for a
    /// record of another type or without a well-formed verifier; cloud errors pass through.
    QCoro::Task<FamilyPIN> familyPIN(PINBinding binding) override;
    /// Writes `verifier` into the record `read` came from, changing only its "verifier",
    /// after checking the binding again: the household's record for a household binding, a
    /// fresh pairing status (parents' or computer's side, by the zone's owner) for an older
    /// family's. PairingFailure "家庭绑定已变化，请刷新。" when the status no longer has this
    /// binding, "家庭 PIN 已更新，请使用最新 PIN 重试。" when the record is not the copy read
    /// (or the cloud refuses it as changed), "iCloud 尚未确认 PIN 修改，请刷新后重试。" when the
    /// answer lacks the record; the failures of the checks and of the cloud pass through.
    QCoro::Task<void> updateFamilyPIN(PINVerifier verifier, FamilyPIN read) override;

    // --- Parent access approved on a parent's phone -----------------------------------------

    /// This computer's side: writes `request` into the record "admin-access-request" of the
    /// endpoint's activity zone, replacing whatever request it held. OperationCancelled when
    /// `cancel` fired before the write; PairingFailure "管理申请已失效，请重新申请。" for a request
    /// of another family or computer, withdrawn or expired.
    QCoro::Task<void> submitAdminAccessRequest(AdminAccessRequest request, PairedMacEndpoint endpoint,
                                               CancellationToken cancel = {});
    /// The valid answer to `request` from the record "admin-access-reply" of the computer's
    /// control zone; none while there is none. Once an answer is found, InactiveDeviceBinding
    /// "管理申请或家庭配对已变化，请重新申请。" when the computer's pairing no longer names the
    /// request's family and zone, or the request record no longer holds this request.
    QCoro::Task<std::optional<bool>> adminAccessReply(AdminAccessRequest request, PairedMacEndpoint endpoint);
    /// Marks the stored request withdrawn while it is still `request`; a missing or newer
    /// request is left alone without failing.
    QCoro::Task<void> withdrawAdminAccessRequest(AdminAccessRequest request, PairedMacEndpoint endpoint);
    /// The parents' side: the silent subscription adminAccessSubscriptionID for request
    /// records, in the shared (`shared`) or private database.
    QCoro::Task<void> ensureAdminAccessSubscription(bool shared);
    /// The request of the household's computer `device` that is live and not yet answered.
    QCoro::Task<std::optional<AdminAccessRequest>> pendingAdminAccessRequest(QUuid device, Household household);
    /// Writes the parents' answer to exactly `request`. The failure of checkHousehold;
    /// InactiveDeviceBinding "这台电脑的家庭配对已变化。" when the request is not of this
    /// household or the computer's control zone names another family; PairingFailure
    /// "这条管理申请已结束，请查看最新申请。" when the request was replaced, withdrawn, expired
    /// or answered already.
    QCoro::Task<void> answerAdminAccessRequest(AdminAccessRequest request, bool approved, Household household);

    // --- Zones and device binding -------------------------------------------------------

    /// The private database for the caller's own zones (owner name the placeholder, exact
    /// text), the shared database for every other owner name.
    CloudDatabase database(const CloudZoneID &zone) const;
    /// The record with only "payload", "largePayload" and `keys` (plus the system fields), or
    /// none when the record or its zone is missing. PairingFailure "iCloud 未返回所请求的记录。"
    /// when the answer has no entry for it.
    QCoro::Task<std::optional<CloudRecord>> record(QString name, CloudZoneID zone, QStringList keys);
    /// The records of `ids`, all of one database, read in one request (whole records unless
    /// `desiredKeys` names the fields); none when the request found their zones missing.
    /// Each is taken out with answeredRecord.
    QCoro::Task<std::optional<CloudRecordResults>> recordsByID(QList<CloudRecordID> ids, CloudDatabase database,
                                                               std::optional<QStringList> desiredKeys = std::nullopt);
    /// The record of `id` in an answer of recordsByID, as a read of that record alone gives
    /// it: none when it or its zone is missing; PairingFailure "iCloud 未返回所请求的记录。"
    /// when the answer has no entry for it; its other failure thrown.
    static std::optional<CloudRecord> answeredRecord(const std::optional<CloudRecordResults> &answer,
                                                     const CloudRecordID &id);
    /// The record of `id` in `answer`, as fetchRecord() of it alone gives it: none when it
    /// or its zone is missing; cloudDatabaseMissingResult() when the answer has no entry for
    /// it; its other failure thrown.
    static std::optional<CloudRecord> fetchedRecord(const CloudRecordResults &answer, const CloudRecordID &id);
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
    /// The records macAssignment reads: both zones' markers, the child's record and, in
    /// zones of another owner, both shares.
    static QList<CloudRecordID> macAssignmentIDs(const QUuid &device, const QUuid &child, const QString &owner);
    /// macAssignment's checks of its answer (none when the zones were not found), in order,
    /// and the assignment they leave; uses nothing but its arguments, so any thread may run it.
    static MacAssignment checkedMacAssignment(const std::optional<CloudRecordResults> &answer, const QUuid &device,
                                              const QUuid &family, const QUuid &child, const QString &owner);
    /// Whether a read's failure means that the record or its zone is not there.
    static bool meansAbsentRecord(const CloudError &error);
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
    /// fresh private folder that is removed whatever the save's outcome, and the file's digest
    /// as "backupDigest" (see BackupAsset). The file is not signed: only the receipt's backup
    /// (saveTrainingBackup) is one a computer restores from.
    QCoro::Task<CloudRecord> save(CloudRecord record, std::optional<ChildBackup> backup);

    // --- Assignment and hand-over of a child between computers ----------------------------

    /// The parents' side, for one child as read with `household` (`device` its computer
    /// there): withdraws the computer it left, folds its computer's receipt into the child
    /// (completing a hand-over with that computer's backup) and keeps the computer's
    /// assigned-child record in step (one that does not decode is written again). At most one
    /// step of a hand-over per call; a stale copy of the child changes nothing. PairingFailure "换机备份尚未就绪。" and
    /// "正在等待换机备份。" while a backup is missing; records saved before a failure stay saved.
    QCoro::Task<void> reconcileAssignment(HouseholdChild child, std::optional<QUuid> device, Household household);
    /// This computer's children, read from its control zone: one assignment per live
    /// assigned-child record, with the backup to start the child's generation from. None when
    /// the computer is not paired. InactiveDeviceBinding "设备分配数据不一致。" for a record of
    /// another computer or child, PairingFailure "训练备份尚未下载。" while a backup file is on
    /// its way. A backup file that is not the one its record was saved with is offered to
    /// nobody: that child waits for a confirmed backup, with a line in `problems`; so is one
    /// whose signature does not verify (BackupAsset::readSigned): a seed of the control zone
    /// under the key the parents' side put beside it, in a record this computer's account
    /// did not write, for the generation before the child's; this computer's own confirmed
    /// receipt under its own key, for the child's generation. A live
    /// record that does not decode is set aside in `unreadable` with the child its name gives
    /// (that child stays on this computer as it was) and gives a line in `problems` (and the
    /// log) the first time this object reads that version of it.
    QCoro::Task<std::optional<MacActivityBinding>> macAssignments(QUuid installation);
    /// macAssignments' reading of the listed records and the children's receipts (none when
    /// their zone was not found): the binding, or none when a child's own seed needs this
    /// computer's public key and `ownKey` has none to give. Uses nothing but its arguments
    /// (and `ownKey`), so any thread may run it.
    static std::optional<MacActivityBinding>
    listedAssignments(const PairedMacEndpoint &endpoint, const QList<CloudRecord> &listed,
                      const std::optional<CloudRecordResults> &receipts,
                      const std::function<std::optional<QByteArray>()> &ownKey);
    /// The assignments of macAssignments, or none when that gives none.
    QCoro::Task<std::optional<QList<MacAssignment>>> macAssignmentList(QUuid installation);

    // --- Training backups and late wallet events (this computer's reports) ---------------

    /// Saves the child's receipt record in the assignment's activity zone, with `backup`
    /// attached, answering the revision the assigned-child record holds, and releasing the
    /// child while it is being handed over. The saved record's modification date; none when
    /// the release of this revision is on record already. PairingFailure "设备分配已变化。",
    /// "孩子设置已变化，请刷新。", "设备绑定已变化。" and "设备分配已更新。".
    QCoro::Task<std::optional<CloudDate>> saveTrainingBackup(ChildBackup backup, MacAssignment assignment);
    /// Once per child and generation after this computer was withdrawn from the child:
    /// reports the wallet events of `backup` that the backup the child continued from lacks.
    /// Stops quietly when the computer is not in household `family`, was not withdrawn from
    /// `generation`, has reported already or has nothing late. PairingFailure
    /// "训练备份尚未下载。" while the withdrawal backup is on its way.
    QCoro::Task<void> lateWallet(ChildBackup backup, QUuid family, QUuid child, QUuid installation, qint64 generation);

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

    // --- Second parent and device links (the household creator's side) -----------------

    /// The parts of the program outside the household that follow who the parents are (the
    /// study files, the chat, the video playback key); none by default. Not owned.
    void setAccessFollowers(HouseholdAccessFollowers *followers) { m_accessFollowers = followers; }
    /// Installs the program's own followers (FamilyAccessFollowers), owned by this object.
    void followFamilyAccess();
    HouseholdAccessFollowers *accessFollowers() const { return m_accessFollowers; }

    /// Adds the second parent by their cloud e-mail address (used exactly as given), or
    /// removes them when `email` is none, then brings the device zones' shares and the
    /// followers up to date. PairingFailure "只有家庭创建者可以管理家长成员。" for a caller who
    /// did not create the household (nothing is read), "请使用另一位家长的 iCloud 邮箱。" for an
    /// address of no account, of the caller, or of another user than the current second
    /// parent, "家长成员已变化，请刷新后重新确认。" when the household share's participant and
    /// `household.secondParent` disagree. Steps already done stay done on a later failure.
    QCoro::Task<void> setSecondParent(std::optional<QString> email, Household household);
    /// Makes every computer's two device zones, markers and shares (the computer's account,
    /// unless it is `me`, and the second parent) true, keeps the followers' playback key, writes
    /// the upgrade-links record of each older computer on another account, and saves the
    /// directory once at the end when links changed. PairingFailure "家长成员已更新，正在重新同步。"
    /// when `secondParent` is no longer the household share's participant.
    QCoro::Task<void> refreshDeviceLinks(Household household, QString me, std::optional<QString> secondParent);

    /// The parents' pass over the household's computers: on the creator's device the older
    /// computer's take-over or the device-link refresh, on the second parent's device the
    /// acceptance of every device share ("家长的设备访问权限尚未就绪。" when one is not a
    /// private read-write share of the creator); then the admin PIN copies and each placed
    /// child's assignment pass. One child that cannot be passed (its record does not decode,
    /// a step that keeps being refused, its computer's zone gone) does not stop the others:
    /// it is left as it is and gets a problem line "<name>：<reason>"; the lines are returned
    /// in list order. Failures of the connection or the account (CloudError 3, 4, 6, 7, 9,
    /// 23, 25) and of the steps before the children are thrown.
    QCoro::Task<QStringList> maintainDevices(Household household, std::optional<FamilyStatus> status);

    // --- Admin PIN verifiers ------------------------------------------------------------

    /// The household id and admin PIN verifier this computer's control zone carries.
    struct HouseholdAdminPIN {
        QUuid household;
        PINVerifier verifier;
    };

    /// Carries a PIN change between the household admin PIN record and the older family's
    /// record (creator only, when `status` has a binding), then copies the household verifier
    /// into every computer's control-zone marker that does not hold it yet.
    QCoro::Task<void> syncAdminPINVerifiers(Household household, std::optional<FamilyStatus> status);
    /// The admin PIN copy of this computer's control zone: the own zone first, then the zone
    /// of the remembered household owner; none when neither marker has a household id and a
    /// verifier. PairingFailure "家庭管理员 PIN 数据无效。" for a verifier that is not well-formed.
    QCoro::Task<std::optional<HouseholdAdminPIN>> deviceAdminPIN(QUuid installation);

    // --- Upgrade invitations ------------------------------------------------------------

    /// On an older computer under another account than the parent: accepts every invitation
    /// the parent left in "upgrade-<installation>" of their "FamilyControl" zone, in order;
    /// the first failure is thrown. Nothing is read for a computer on the parent's account,
    /// without a receipt or without a PIN binding.
    QCoro::Task<void> acceptUpgradeLinks(FamilyStatus status, QUuid installation);

    // --- Video share destinations -------------------------------------------------------

    /// `household` named as a video's destination by the current account. Throws what
    /// accountRecordName throws.
    QCoro::Task<VideoShareDestination> videoShareDestination(Household household);
    /// The household `destination` names, without children, share link or second parent.
    /// PairingFailure "iCloud 账户已更改，请在 Kivora 中确认当前家庭。" under another account
    /// (before any fetch), "当前账户已无法访问这个家庭。" when its household record cannot be
    /// found, "家庭已更改，请在 Kivora 中确认。" when the zone holds another household.
    QCoro::Task<Household> household(VideoShareDestination destination);

    // --- Family videos (this computer's side) ----------------------------------------------

    /// The parents' requests for this computer's family videos, and the family's playback key.
    struct VideoRequests {
        /// Video id → request.
        QMap<QUuid, SharedCacheRequest> requests;
        std::optional<QByteArray> playbackKey;
    };
    /// Reads the cover image of a cover id; may throw.
    using CoverLoader = std::function<QByteArray(QUuid)>;

    /// The family's free-video catalogue for the computer of `binding`: the record
    /// "videos-<family>" of its control zone; an empty catalogue of the binding's family when
    /// there is none. PairingFailure "视频库与当前家庭不匹配。" for a catalogue of another
    /// family; cloud failures pass through.
    QCoro::Task<FamilyVideoCatalog> familyVideoCatalog(MacActivityBinding binding);
    /// The requests record "video-cache-requests-<family>" of the computer's control zone,
    /// never written here: no requests and no key when there is none, the key as stored (of
    /// any length). PairingFailure "视频缓存请求与设备不匹配。" for a record of another family
    /// or computer.
    QCoro::Task<VideoRequests> videoCacheRequests(MacActivityBinding binding);
    /// Writes `report` into "video-library-<family>" of the binding's activity zone, with the
    /// thumbnail records (VideoThumbnail::recordName, the JPEG in "jpeg") of the covers whose
    /// wanted version (`report.thumbnailVersions`) differs from the published one, 32 to a
    /// save; a replaced version's record is deleted. A cover that cannot be read through
    /// `covers` or made into a JPEG of at most 160 (else 96) pixels and 6144 bytes is skipped
    /// and tried again next time; the written report names the published versions. Before
    /// that, the review previews of the versions the stored report had waiting for a
    /// decision and this one no longer has are removed. A stored report with a later time
    /// (this computer's clock went back) is replaced all the same: only this computer writes
    /// the record, so the report in hand is its current state. PairingFailure
    /// "视频上报的设备绑定已变化。" when the report is not of the binding's family and computer,
    /// or the zone's "household" record names another family.
    QCoro::Task<void> publishVideoReport(FamilyVideoDeviceReport report, MacActivityBinding binding,
                                         CoverLoader covers);
    /// Uploads `file` as the preview of the review `version` in the binding's activity zone:
    /// the manifest "video-review-<version>" and the parts "…-part-<n>" of 16 MiB. The size is
    /// read once and exactly that many bytes are uploaded; an interrupted upload resumes on the
    /// parts already stored. PairingFailure "家庭绑定已变化。" when the zone's household is not
    /// the binding's, "审核文件为空。" for a missing or empty file, "审核文件版本不符。" when a
    /// stored manifest is of another family or part count, "审核文件长度已变化。" when the file
    /// ends before its size.
    QCoro::Task<void> uploadReviewPreview(QString file, QUuid version, MacActivityBinding binding);
    /// The same from the sealed copy `sealed`, of the size it records: each part is decrypted
    /// chunk by chunk straight into that part's upload file, which is removed once the part is
    /// saved or has failed, so no whole plain copy of the video is ever written. Also the
    /// reader's failures for a sealed copy that does not open or authenticate.
    QCoro::Task<void> uploadReviewPreview(VaultInput sealed, QUuid version, MacActivityBinding binding);
    /// Deletes every part of the preview of `version` in `zone` (a part already gone is
    /// skipped), then its manifest; nothing when there is no manifest.
    QCoro::Task<void> removeReviewPreview(QUuid version, CloudZoneID zone);

    // --- Family videos (the parents' side) ----------------------------------------------------

    /// What one computer reports of its video library, with the parents' requests to it.
    struct DeviceVideoStatus {
        /// None when the computer published none or is not bound to this household.
        std::optional<FamilyVideoDeviceReport> report;
        QMap<QUuid, SharedCacheRequest> requests;
        std::optional<QByteArray> playbackKey;
    };
    /// A computer's requests record as stored, or a new unsaved one with a blank value.
    struct CacheRequestsRecord {
        CloudRecord record;
        DeviceCacheRequests value;
    };
    /// The household's master catalogue as stored, or a new unsaved record with an empty one.
    struct LoadedParentCatalog {
        ParentVideoCatalog value;
        CloudRecord record;
    };

    /// Makes the requests record of computer `device` in its control zone `zone` carry a
    /// 32-byte key made for exactly `members` (in order), making a new key otherwise; the
    /// requests stay as they are. PairingFailure "视频缓存请求与设备不匹配。" for a record of
    /// another family or computer.
    QCoro::Task<void> ensurePlaybackKey(QUuid family, QUuid device, CloudZoneID zone, QStringList members);
    /// The report of computer `device` with the parents' requests and playback key. Nothing
    /// (and no failure) when its activity zone is not bound to the household.
    /// PairingFailure "请重新选择家庭设备。" for a computer the household does not list,
    /// "视频状态与家庭设备不匹配。" for a report of another family or computer.
    QCoro::Task<DeviceVideoStatus> videoStatusWithKey(QUuid device, Household household);
    /// The same read without the key.
    QCoro::Task<DeviceVideoStatus> videoStatus(QUuid device, Household household);
    /// The JPEG of a published thumbnail. PairingFailure "封面与家庭设备不匹配。" for a
    /// thumbnail of another family or of a computer not in the household (before any cloud
    /// access), "视频封面已更新。" when that version's record is gone.
    QCoro::Task<QByteArray> thumbnailJPEG(VideoThumbnail thumbnail, Household household);
    /// The record "video-library-<household>" of `zone`, undecoded; none when missing.
    QCoro::Task<std::optional<CloudRecord>> videoLibraryRecord(Household household, CloudZoneID zone);
    /// The requests record of `device` in `zone` with its value. PairingFailure
    /// "视频缓存请求与设备不匹配。" for a record of another family or computer.
    QCoro::Task<CacheRequestsRecord> cacheRequestsRecord(QUuid family, QUuid device, CloudZoneID zone);
    /// Stores `request` as the one request about `video` in the requests record of computer
    /// `device`, after checking that it still makes sense. PairingFailure "设备已移除。",
    /// "审核状态已变化。" (a review action whose version no longer waits for a decision),
    /// "分享视频已移除。" (a cache action for a video not in the family catalogue),
    /// "这台电脑的家庭绑定已变化。" (control zone not bound to the household) or
    /// "视频缓存请求与设备不匹配。"; nothing is written then.
    QCoro::Task<void> sendCacheRequest(SharedCacheRequest request, QUuid video, QUuid device, Household household);
    /// Joins the parts of the ready preview of `version` from computer `device` into a new
    /// file only this user can read (".mp4" in the temporary folder), which the caller owns;
    /// none while there is no ready preview. PairingFailure "设备已移除。",
    /// "审核文件不属于此家庭。", "无法创建审核预览。", "审核文件不完整，请稍后重试。";
    /// `cancel` is looked at before the first part and between parts (OperationCancelled).
    /// No file is left behind by a failure.
    QCoro::Task<std::optional<QString>> downloadReviewPreview(QUuid version, QUuid device, Household household,
                                                              CancellationToken cancel = {});

    /// Copies `catalog` into the record "videos-<household>" ("KVFreeVideos") of every
    /// computer of the household that joined it and holds an older revision, one after
    /// another; a failure at one computer does not stop the others, and the last one is
    /// thrown at the end ("正在等待设备完成家庭配对。" for a computer not bound yet).
    /// PairingFailure "家庭视频库已变化。" for a catalogue of another household.
    QCoro::Task<void> publishFreeVideos(FamilyVideoCatalog catalog, Household household);
    /// The master copy in the household zone, or an empty one with a new unsaved record.
    /// The failure of checkHousehold; PairingFailure "家庭视频库已变化。" for a copy of
    /// another household.
    QCoro::Task<LoadedParentCatalog> loadParentVideoCatalog(Household household);
    /// The catalogue of the master copy.
    QCoro::Task<FamilyVideoCatalog> familyVideoCatalog(Household household);
    /// Applies the add request `id` once (FamilyVideoCatalog::add), saves the master copy
    /// and publishes the catalogue; the catalogue after the call.
    QCoro::Task<FamilyVideoCatalog> addSharedVideo(DouyinVideo work, QUuid id, Date added,
                                                   std::optional<QStringList> tags, Household household);
    /// Re-tags entry `id` (FamilyVideoCatalog::updateTags), saving only a change, and
    /// publishes. PairingFailure "这部视频已被移除。" when no entry has that id.
    QCoro::Task<void> updateSharedVideoTags(QStringList tags, QUuid id, Date selectedAt, Household household);
    /// Removes entry `id` (its receipt stays), saving only a change, and publishes.
    QCoro::Task<void> removeSharedVideo(QUuid id, Household household);

    // --- Family board tables (FamilyJunqiExchange.cpp) ------------------------------------

    /// The record types and silent subscriptions of the family tables.
    static inline const QString junqiStateType = QStringLiteral("KVJunqiState");
    static inline const QString junqiInputType = QStringLiteral("KVJunqiInput");
    static inline const QString junqiStatesSubscriptionID = QStringLiteral("kivora-junqi-states");
    static inline const QString junqiInputsSubscriptionID = QStringLiteral("kivora-junqi-inputs");

    /// Both sides: the computer's control zone of `binding` (owned by `owner`) once it still
    /// confirms the binding: its household record names the family, the child's record is
    /// there and not withdrawn, and the child still yields exactly this binding.
    /// InactiveDeviceBinding "孩子或设备的配对已变更，请重新邀请。"; fetch and decoding errors
    /// pass through.
    QCoro::Task<CloudZoneID> junqiControlZone(JunqiBinding binding, QString owner);
    /// This computer's side: folds the state of `room` into the child's state record of the
    /// assignment's activity zone and saves it when that changed it. An open table is
    /// written only while the control zone confirms its binding; a closed one is written
    /// without that check. InactiveDeviceBinding "此邀请已失效。" for a room of another binding.
    QCoro::Task<void> publishJunqiState(JunqiRoom room, MacAssignment assignment);
    /// This computer's side: the parent's input for `room` not yet handled by it; none
    /// without one, for an input of another room, for one already answered by the room's
    /// receipt, and for one whose player is not the account that last wrote the record.
    /// InactiveDeviceBinding "此棋局的设备绑定已变更。" for a room of another binding.
    QCoro::Task<std::optional<FamilyJunqiInput>> pendingJunqiInput(JunqiRoom room, MacAssignment assignment);
    /// The silent subscription to published states (`states`, the parents' side) or to the
    /// parents' inputs (this computer's side), in the shared (`shared`) or private database.
    QCoro::Task<void> ensureJunqiSubscription(bool states, bool shared);
    /// The parents' side: the open tables the computer published for `binding`, in record
    /// order, each observed when its record was last modified. InactiveDeviceBinding
    /// "家庭已变更。" for a binding of another household.
    QCoro::Task<QList<FamilyJunqiState>> junqiStates(JunqiBinding binding, Household household);
    /// The parents' side: takes the guest seat of the table `state` (no `command`) or sends
    /// `command` for it. PairingFailure "本次邀请已结束。", "另一位家长已接受邀请。",
    /// "请等待孩子的电脑确认上一步。", "棋局已更新，请重新选择。".
    QCoro::Task<void> sendJunqiInput(FamilyJunqiState state, Household household, std::optional<Command> command);
    /// The parents' side: the name under which this account plays, its user record name.
    QCoro::Task<QString> junqiPlayerName();

private:
    /// Whether this account already reads the shared zone `zone`: false when the zone is
    /// missing, unknown or not shared with it; other cloud failures pass through.
    QCoro::Task<bool> sharedZoneVisible(CloudZoneID zone);
    /// Deletes one record of `database`; its own failure is thrown (UnknownItem for a
    /// missing record), a deletion the answer does not confirm fails with InternalError.
    QCoro::Task<void> deleteRecord(CloudRecordID id, CloudDatabase database);
    /// The remembered owners of the older family's zones `account` accepted.
    QMap<QString, QString> acceptedZoneOwners(const QString &account) const;
    QCoro::Task<Household> assembleHousehold(CloudZoneID zone, Directory directory, QString account);
    QCoro::Task<Directory> upgradeOlderFamily(FamilyStatus status, CloudZoneID zone);
    ZoneRecordIndex &zoneIndex(const QString &account, const QString &type, const CloudZoneID &zone);
    QCoro::Task<bool> householdShareNames(CloudZoneID zone, std::optional<QString> secondParent, QString me);
    QCoro::Task<QMap<QString, QString>> refreshZoneLinks(Household household, HouseholdDevice device, QString me,
                                                         std::optional<QString> secondParent);
    QCoro::Task<void> acceptParentDeviceShares(Household household);

    // Backup signatures (HouseholdBackupSigning.cpp).
    /// This computer's backup signing key (DeviceSecret::backupSigningKey), read once.
    QByteArray backupSigningKey();
    /// The public key of backupSigningKey(), made once.
    QByteArray ownBackupPublicKey();
    /// Writes the plain bytes [offset, offset + length) of a review preview into a new file in
    /// the folder; its path.
    using ReviewSliceWriter = std::function<QString(qint64 offset, qint64 length, const QTemporaryDir &folder)>;
    /// The upload of both uploadReviewPreview forms, each part's file made by `writeSlice`.
    QCoro::Task<void> uploadReviewParts(qint64 size, ReviewSliceWriter writeSlice, QUuid version,
                                        MacActivityBinding binding);
    /// Saves `record` with `backup` as save does; with `signedFor` (child and generation) the
    /// file is also signed with this computer's key, otherwise any signature is removed.
    QCoro::Task<CloudRecord> saveBackupRecord(CloudRecord record, std::optional<ChildBackup> backup,
                                              std::optional<std::pair<QUuid, qint64>> signedFor);
    /// Makes the key record of `activity` hold this computer's public key (looked at once per
    /// zone while the zone stays the same).
    QCoro::Task<void> publishSigningKey(CloudZoneID activity);
    /// The parents' side: the public key `device` published in its activity zone of the
    /// caller `me`, taken only from a record its own account wrote; none otherwise.
    QCoro::Task<std::optional<QByteArray>> publishedSigningKey(HouseholdDevice device, QString me);

    /// The service itself, for a call whose caller does not keep the service (a chat
    /// session, a PIN reading): held by the call's frame, it outlives an owner that drops the
    /// service while the call waits on the cloud. None for a service no shared_ptr owns.
    std::shared_ptr<FamilyPairing> keptWhileWaiting();

    std::shared_ptr<CloudContainer> m_keptContainer;
    CloudContainer &m_container;
    UserDefaults &m_defaults;
    /// One index per account, zone and record type, kept for the object's life.
    QHash<QString, std::shared_ptr<ZoneRecordIndex>> m_zoneIndices;
    HouseholdAccessFollowers *m_accessFollowers = nullptr;
    std::unique_ptr<HouseholdAccessFollowers> m_ownFollowers;
    std::optional<QByteArray> m_backupSigningKey;
    std::optional<QByteArray> m_backupPublicKey;
    /// The activity zone (name/owner) whose key record is known to hold this computer's key.
    QString m_signingKeyZone;
    /// The entries left out of records read by name that were logged already (by zone,
    /// record and the entry's bytes), so that a record read or rewritten on every pass logs
    /// each once.
    QSet<QString> m_loggedSkips;
    /// Logs the entry `entry` of the record `id`, left out for `reason` (skippedRecordLine,
    /// under `category`, `what` naming its kind), once for as long as the entry stays as it is.
    void logSkippedEntryOnce(const QLoggingCategory &category, const QString &what, const CloudRecordID &id,
                             const QJsonValue &entry, const QString &reason);
    /// Whether the entry `entry` of the record `id` is left out for the first time (it is
    /// remembered in `m_loggedSkips` from now on).
    bool firstSkipOf(const CloudRecordID &id, const QJsonValue &entry);
    /// macAssignments' listing when some children may have receipts in `receiptIDs`.
    QCoro::Task<std::optional<MacActivityBinding>>
    readAssignmentsWithReceipts(PairedMacEndpoint endpoint, QList<CloudRecord> listed, QList<CloudRecordID> receiptIDs);
    /// Adds the problem line (and the log line) of each unreadable record of `binding` read
    /// for the first time.
    void reportUnreadableAssignments(MacActivityBinding &binding);

    /// The chat's access, validated once per endpoint (by identity text) and kept until the
    /// chat zone's changes show its access record changed or a chat call fails.
    QHash<QString, ChatAccessRecord> m_keptChatAccess;
    /// Per chat zone (name/owner): the access record a page read judges authors by and this
    /// account's name, kept on the same terms.
    struct ChatAuthorship {
        std::optional<CloudRecord> access;
        QString me;
    };
    QHash<QString, ChatAuthorship> m_chatAuthorship;
    /// The validated access of `endpoint`, from what is kept or validated now.
    QCoro::Task<ChatAccessRecord> keptChatAccess(ChatEndpoint endpoint);
    /// Forgets what is kept of the chat zone `zone`.
    void forgetChatAccess(const CloudZoneID &zone);
    /// Keeps the access record a send saved (`saved`, its result), so that the page read
    /// that sees it knows it as the kept one; without it the kept access is read again.
    void keepSavedChatAccess(const ChatEndpoint &endpoint, const CloudRecordResult *saved);
    /// The change tags of the access records kept for the chat zone `zone`.
    QSet<QString> keptChatAccessTags(const CloudZoneID &zone) const;
    /// sendChat without forgetting the kept access on failure.
    QCoro::Task<void> saveChatMessage(ChatMessage message, std::optional<QByteArray> audio, ChatEndpoint endpoint);
};

} // namespace kivora
