// The older single-child family up to the moment its computer joined: the parents create
// the family in two zones of their private database and share both with the child's
// account; the computer accepts the two invitations. Also the checks on the family record
// and on the zone shares that both sides' pairing statuses use.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/ShareInvitation.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceCode.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QRegularExpression>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora {

namespace {

using InvitationPermission = CloudShareParticipant::Permission;

// Both zones hold a record of this name and type. The one in the control zone is the master; the
// one in the activity zone carries only the three ids.
const QString invitedFamilyRecordName = QStringLiteral("family");
const QString invitedFamilyRecordType = QStringLiteral("KVFamily");
// The account's record name is appended, so each cloud account on this computer remembers its own
// invitations.
const QString acceptedFamilyZonesKeyPrefix = QStringLiteral("familyPairing.acceptedZones.");

// The placeholder by which the cloud service names the signed-in account's own zones and records.
// It means a different person on each side and must not be compared with real account names unless
// that is taken into account, as isCreator does.
QString invitingOwner()
{
    return QString::fromLatin1(CloudZoneID::currentUserDefaultName);
}

CloudZoneID invitingZone(FamilyZone zone)
{
    return CloudZoneID(FamilyZones::rawValue(zone), invitingOwner());
}

// The child's account reads the control zone and also writes to the activity zone. Inviting,
// checking a share and accepting an invitation all take the permission from here, so the two sides
// cannot drift apart.
InvitationPermission invitedChildPermission(FamilyZone zone)
{
    return zone == FamilyZone::control ? InvitationPermission::ReadOnly : InvitationPermission::ReadWrite;
}

QString newFamilyIdText()
{
    return uuidText(QUuid::createUuid());
}

QString familyBindingFailureText()
{
    return QStringLiteral("家庭当前绑定了其他 Mac 或绑定代次无效。");
}

/// The child's account named by a receive code, a device code or an e-mail address.
QCoro::Task<QString> invitedChildAccount(CloudContainer &container, QString code)
{
    // Spaces and line breaks around a pasted code are dropped before the prefix is looked at. The
    // prefixes are case-sensitive, and text with neither of them goes to the participant lookup.
    const QString trimmed = code.trimmed();
    if (trimmed.startsWith(QLatin1String("KV2.")))
        co_return parseDeviceCode(trimmed).account;
    if (trimmed.startsWith(QLatin1String("KV1."))) {
        // Skips the four characters of the prefix: "KV1.abc" gives "abc", while a bare "KV1."
        // leaves nothing and is refused as an incomplete copy.
        const QString account = trimmed.mid(4);
        if (account.isEmpty())
            throw PairingFailure(QStringLiteral("请从 Mac 重新复制完整的接收码。"));
        co_return account;
    }
    const CloudShareParticipant participant = co_await container.fetchShareParticipant(trimmed);
    if (!participant.userRecordName || participant.userRecordName->isEmpty())
        throw PairingFailure(QStringLiteral("未能找到 Mac 的 iCloud 账户。"));
    co_return *participant.userRecordName;
}

} // namespace

bool isFamilyUuidText(const QString &text)
{
    // The pattern is compiled once and anchored at both ends, so a UUID in braces or with text
    // around it does not match.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    return form.match(text).hasMatch();
}

// --- Checks on the family record and the shares -----------------------------------------

FamilyIdentity FamilyPairing::readFamilyIdentity(const CloudRecord &record)
{
    // All three fields must be there, and the two ids must have UUID form; the account only has to
    // be non-empty, as its format belongs to the cloud service. Callers can rely on a returned
    // identity being complete.
    const auto familyID = record.valueAs<QString>(QStringLiteral("familyID"));
    const auto childID = record.valueAs<QString>(QStringLiteral("childID"));
    const auto childAccount = record.valueAs<QString>(QStringLiteral("childAccount"));
    if (!familyID || !isFamilyUuidText(*familyID) || !childID || !isFamilyUuidText(*childID) || !childAccount
        || childAccount->isEmpty())
        throw PairingFailure(QStringLiteral("家庭记录不完整，请家长检查邀请。"));
    return {*familyID, *childID, *childAccount};
}

// For callers to whom an incomplete record is an answer and not an error. Only PairingFailure
// turns into none; other exceptions pass through.
std::optional<FamilyIdentity> FamilyPairing::readableFamilyIdentity(const CloudRecord &record)
{
    try {
        return readFamilyIdentity(record);
    } catch (const PairingFailure &) {
        return std::nullopt;
    }
}

PINBinding FamilyPairing::legacyPINBinding(const FamilyIdentity &family, const QString &installation, qint64 generation,
                                           const CloudZoneID &activity)
{
    // The first call fills %1 to %3 together and the second fills %4. As the generation is part of
    // the scope, binding the same computer again under a higher generation gives a different
    // scope.
    const QString scope = QStringLiteral("pin-%1-%2-%3-%4").arg(family.familyID, family.childID, installation).arg(generation);
    return PINBinding{scope, installation, activity, std::nullopt};
}

// Reads the record from the point of view of one computer. No installation means unbound, this
// installation with a generation above zero means bound, and everything else throws. For example,
// a record naming this computer with generation 0 is refused and not treated as unbound.
FamilyBinding FamilyPairing::checkBinding(const CloudRecord &record, const QString &installation)
{
    const auto bound = record.valueAs<QString>(QStringLiteral("installation"));
    if (!bound)
        return {installation, std::nullopt};
    if (*bound != installation)
        throw PairingFailure(familyBindingFailureText());
    const auto generation = record.valueAs<qint64>(QStringLiteral("generation"));
    if (!generation || *generation <= 0)
        throw PairingFailure(familyBindingFailureText());
    return {installation, *generation};
}

// Changes the record in memory only: true means that the caller still has to save it, false that
// this computer was bound already. Another computer's binding is never replaced.
bool FamilyPairing::bindFamilyRecord(CloudRecord &record, const QString &installation, const QString &macName)
{
    if (const auto bound = record.valueAs<QString>(QStringLiteral("installation"))) {
        if (*bound == installation)
            return false;
        throw PairingFailure(QStringLiteral("此家庭已绑定另一台 Mac。"));
    }
    // Counts on from a generation left in the record: a leftover 2 becomes 3, and a record without
    // one starts at 1, the lowest value that checkBinding accepts. Starting over would let records
    // of an earlier binding pass for current ones.
    const qint64 generation = record.valueAs<qint64>(QStringLiteral("generation")).value_or(0);
    record.setValue(QStringLiteral("installation"), installation);
    record.setValue(QStringLiteral("generation"), generation + 1);
    record.setValue(QStringLiteral("macName"), macName);
    return true;
}

// Tells whether the child's account created a record, given the creator name as the service
// reports it to `account`. The placeholder counts only when the reader is the child's account;
// read by a parent's account, it would stand for the parent.
bool FamilyPairing::isCreator(const std::optional<QString> &creator, const QString &childAccount, const QString &account)
{
    if (creator && *creator == childAccount)
        return true;
    if (childAccount != account)
        return false;
    // The child's account is the reader's own: the service names it by the placeholder.
    return creator && *creator == invitingOwner();
}

// Ready means that exactly one participant besides the owner is on the share, and that this one is
// the child's account, as a private user with the zone's permission. Whether the invitation has
// been accepted is not looked at, so one still pending counts as ready.
bool FamilyPairing::isShareReady(const CloudShare &share, FamilyZone zone, const QString &childAccount)
{
    if (share.publicPermission() != InvitationPermission::None)
        return false;
    std::optional<CloudShareParticipant> invitee;
    for (const CloudShareParticipant &participant : share.participants()) {
        if (participant.role == CloudShareParticipant::Role::Owner)
            continue;
        // A second participant besides the owner rules the share out, even if the child's account
        // is among them.
        if (invitee)
            return false;
        invitee = participant;
    }
    return invitee && invitee->role == CloudShareParticipant::Role::PrivateUser
        && invitee->userRecordName == childAccount && invitee->permission == invitedChildPermission(zone);
}

// --- Creation and invitation (parents' side) ---------------------------------------------

QCoro::Task<void> FamilyPairing::createFamily(QString familyName, QString childName, std::optional<QString> receiveCode,
                                              LearningSettings learning, RewardRules rules)
{
    // The grade and the rules are checked before the first cloud call, so bad input leaves nothing
    // behind.
    if (learning.grade < 1 || learning.grade > 6)
        throw PairingFailure(QStringLiteral("请选择小学一年级至六年级。"));
    rules.validate();
    const QString account = co_await accountRecordName();
    // Without a receive code, parents and child use the same account. With a code, the accounts
    // must differ, because the code is there to name someone else.
    QString childAccount = account;
    if (receiveCode) {
        childAccount = co_await invitedChildAccount(m_container, *receiveCode);
        if (childAccount == account)
            throw PairingFailure(QStringLiteral("孩子账户与家长账户相同，请使用孩子自己的 Apple ID。"));
    }
    if (familyName.isEmpty() || childName.isEmpty())
        throw PairingFailure(QStringLiteral("请填写家庭名称和孩子昵称。"));

    CloudDatabase privateDatabase = m_container.privateDatabase();
    const CloudZoneID control = invitingZone(FamilyZone::control);
    // Looking first makes the call repeatable: if the family was saved but inviting failed, a
    // second call finds the record and goes straight on to the invitations.
    const std::optional<CloudRecord> existing = co_await record(invitedFamilyRecordName, control, privateDatabase);
    if (existing) {
        // A family made before keeps its names, settings and rules; only its child must match.
        if (readFamilyIdentity(*existing).childAccount != childAccount)
            throw PairingFailure(QStringLiteral("已有家庭，请使用原来的孩子账户。"));
    } else {
        // The zone has to exist before a record can be saved into it.
        co_await privateDatabase.saveZone(control);
        CloudRecord family(invitedFamilyRecordType, CloudRecordID(invitedFamilyRecordName, control));
        family.setValue(QStringLiteral("familyID"), newFamilyIdText());
        family.setValue(QStringLiteral("childID"), newFamilyIdText());
        family.setValue(QStringLiteral("childAccount"), childAccount);
        family.setValue(QStringLiteral("familyName"), familyName);
        family.setValue(QStringLiteral("childName"), childName);
        // Settings and rules are stored as JSON text in ordinary string fields of the record.
        family.setValue(QStringLiteral("initialLearning"), Json::serialize(learning.toJson()));
        family.setValue(QStringLiteral("initialRules"), Json::serialize(rules.toJson()));
        co_await privateDatabase.saveRecord(family);
    }
    co_await inviteMac();
}

// Completes whatever is still lacking in the two zones and skips what is already right, so it can
// be run again after a failure. It starts from the master record and therefore needs createFamily
// to have saved one.
QCoro::Task<void> FamilyPairing::inviteMac()
{
    CloudDatabase privateDatabase = m_container.privateDatabase();
    const std::optional<CloudRecord> master = co_await record(invitedFamilyRecordName, invitingZone(FamilyZone::control), privateDatabase);
    if (!master)
        throw PairingFailure(QStringLiteral("请先创建家庭。"));
    const FamilyIdentity family = readFamilyIdentity(*master);
    const QString account = co_await accountRecordName();

    for (FamilyZone zoneCase : FamilyZones::allCases) {
        const CloudZoneID zone = invitingZone(zoneCase);
        // Only the activity zone is set up here, since createFamily has already made the control
        // zone and its record. The copied ids let the computer confirm that both zones belong to
        // one family.
        if (zoneCase == FamilyZone::activity) {
            co_await privateDatabase.saveZone(zone);
            const std::optional<CloudRecord> copy = co_await record(invitedFamilyRecordName, zone, privateDatabase);
            if (!copy) {
                CloudRecord ids(invitedFamilyRecordType, CloudRecordID(invitedFamilyRecordName, zone));
                ids.setValue(QStringLiteral("familyID"), family.familyID);
                ids.setValue(QStringLiteral("childID"), family.childID);
                ids.setValue(QStringLiteral("childAccount"), family.childAccount);
                co_await privateDatabase.saveRecord(ids);
            } else if (readFamilyIdentity(*copy) != family) {
                throw PairingFailure(QStringLiteral("两个共享区的家庭信息不一致。"));
            }
        }
        if (account == family.childAccount)
            continue; // one account on both sides: the computer reads the zones directly

        const std::optional<CloudRecord> read =
            co_await record(QString::fromLatin1(CloudShare::zoneWideShareRecordName), zone, privateDatabase);
        std::optional<CloudShare> share = read ? CloudShare::fromRecord(*read) : std::nullopt;
        // A share that already fits is left alone, so repeating the call neither saves it again
        // nor looks up the participant.
        if (share && isShareReady(*share, zoneCase, family.childAccount))
            continue;
        if (!share)
            share = CloudShare(zone);
        // Stops at any participant other than the owner and the child's account instead of
        // removing them. An entry for the child with the wrong permission gets past this point,
        // and the right permission is set below.
        for (const CloudShareParticipant &participant : share->participants()) {
            if (participant.role != CloudShareParticipant::Role::Owner
                && participant.userRecordName != family.childAccount)
                throw PairingFailure(QStringLiteral("共享区含有其他参与者，请先核对共享权限。"));
        }
        CloudShareParticipant child = co_await m_container.fetchShareParticipantForUser(family.childAccount);
        child.permission = invitedChildPermission(zoneCase);
        share->addParticipant(child);
        // Keeps the share closed to anyone who merely has its link; isShareReady demands the same
        // setting.
        share->setPublicPermission(InvitationPermission::None);
        share->setTitle(QStringLiteral("Kivora · ") + FamilyZones::title(zoneCase));
        co_await privateDatabase.saveRecord(share->record());
    }
}

// --- Acceptance (computer's side) --------------------------------------------------------

QMap<QString, QString> FamilyPairing::acceptedZoneOwners(const QString &account) const
{
    // Maps the zone name to the owner whose invitation was accepted. If the stored value is no
    // map, or one entry is not a string, the whole memory counts as empty, and acceptedZones asks
    // the service instead.
    const QVariant stored = m_defaults.object(acceptedFamilyZonesKeyPrefix + account);
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    QMap<QString, QString> owners;
    const QVariantMap map = stored.toMap();
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        if (entry.value().typeId() != QMetaType::QString)
            return {};
        owners.insert(entry.key(), entry.value().toString());
    }
    return owners;
}

QCoro::Task<void> FamilyPairing::acceptInvitation(QUrl url)
{
    const CloudShareMetadata metadata = co_await m_container.fetchShareMetadata(url);
    co_await accept(metadata);
}

// Checks the invitation, accepts the share, and then remembers the owner under the zone's name.
// Nothing is remembered if the acceptance throws, so the invitation can be opened again.
QCoro::Task<void> FamilyPairing::accept(CloudShareMetadata metadata)
{
    const std::optional<FamilyZone> zone = FamilyZones::fromRawValue(metadata.share.recordID().zoneID.zoneName);
    // For an unknown zone name, Unknown merely fills the list: the test below refuses such an
    // invitation before the list is used.
    const QList<InvitationPermission> expected{zone ? invitedChildPermission(*zone) : InvitationPermission::Unknown};
    if (!zone || !hasInvitationForm(metadata, expected))
        throw PairingFailure(QStringLiteral("这份邀请与孩子账户或 Kivora 共享区权限不符。"));
    const QString account = co_await accountRecordName();
    const QString owner = metadata.ownerUserRecordName;
    if (owner.isEmpty() || owner == account)
        throw PairingFailure(QStringLiteral("邀请须来自另一位 iCloud 用户。"));
    // Reads the defaults anew at each call, which is what makes the second check after the wait
    // meaningful. With nothing remembered it is false; with the control zone remembered from one
    // parent, an activity invitation from another gives true.
    const auto fromOtherParent = [&] {
        const QMap<QString, QString> owners = acceptedZoneOwners(account);
        return std::any_of(owners.cbegin(), owners.cend(), [&](const QString &known) { return known != owner; });
    };
    // Checked before the share is accepted, so that a second parent's zone is not joined first and
    // refused afterwards.
    if (fromOtherParent())
        throw PairingFailure(QStringLiteral("两份邀请必须来自同一位家长。"));
    if (metadata.participantStatus != CloudShareParticipant::AcceptanceStatus::Accepted)
        co_await m_container.acceptShare(metadata);
    // Another acceptance may have been remembered while this one waited: check again, and
    // write in the same step.
    if (fromOtherParent())
        throw PairingFailure(QStringLiteral("另一份邀请来自不同的家长。"));
    // The stored map is replaced as a whole, so the entries already known are copied first.
    // Otherwise accepting the second zone would forget the first.
    QVariantMap owners;
    const QMap<QString, QString> known = acceptedZoneOwners(account);
    for (auto entry = known.cbegin(); entry != known.cend(); ++entry)
        owners.insert(entry.key(), entry.value());
    owners.insert(FamilyZones::rawValue(*zone), owner);
    m_defaults.set(acceptedFamilyZonesKeyPrefix + account, owners);
}

// The local memory comes first, and a single remembered entry is enough to skip the service. Only
// an account with nothing remembered goes through the shared database.
QCoro::Task<QSet<CloudZoneID>> FamilyPairing::acceptedZones(QString account)
{
    QSet<CloudZoneID> zones;
    const QMap<QString, QString> owners = acceptedZoneOwners(account);
    if (!owners.isEmpty()) {
        for (auto entry = owners.cbegin(); entry != owners.cend(); ++entry) {
            if (FamilyZones::fromRawValue(entry.key()))
                zones.insert(CloudZoneID(entry.key(), entry.value()));
        }
        co_return zones;
    }
    CloudDatabase shared = m_container.sharedDatabase();
    QByteArray token;
    // An empty token starts from the beginning, and each page's token leads to the next while more
    // is coming. Changes are applied in page order: a zone reported on page 1 and deleted on page
    // 2 is not in the result.
    for (;;) {
        const CloudDatabaseChanges changes = co_await shared.fetchDatabaseChanges(token);
        for (const CloudZoneID &zone : changes.changedZones) {
            if (FamilyZones::fromRawValue(zone.zoneName))
                zones.insert(zone);
        }
        // Deletions come after the changes of the same page, so a zone listed in both ends up
        // removed.
        for (const CloudZoneID &zone : changes.deletedZones)
            zones.remove(zone);
        if (!changes.moreComing)
            break;
        token = changes.changeToken;
    }
    co_return zones;
}

QCoro::Task<std::optional<QUuid>> FamilyPairing::familyID(QUuid installation)
{
    // A pairing found by pairedEndpoint takes precedence; the zones of the older family are
    // searched only without one.
    if (const std::optional<PairedMacEndpoint> endpoint = co_await pairedEndpoint(installation))
        co_return endpoint->family;
    const QString account = co_await accountRecordName();
    // The account's own control zone is the first candidate, for a family whose parents and child
    // share one account. The accepted zones follow.
    QList<CloudZoneID> candidates{invitingZone(FamilyZone::control)};
    const QSet<CloudZoneID> accepted = co_await acceptedZones(account);
    for (const CloudZoneID &zone : accepted) {
        if (!candidates.contains(zone))
            candidates.append(zone);
    }
    const QString installationText = uuidText(installation);
    for (const CloudZoneID &control : candidates) {
        // The accepted zones include activity zones as well. Each family is looked up by its
        // control zone, and the matching activity zone is derived from the same owner.
        if (control.zoneName != FamilyZones::rawValue(FamilyZone::control))
            continue;
        CloudDatabase source = database(control);
        const CloudZoneID activity(FamilyZones::rawValue(FamilyZone::activity), control.ownerName);
        const std::optional<CloudRecord> master = co_await record(invitedFamilyRecordName, control, source);
        // A family that is unbound, or bound to another computer, is passed over; a missing
        // installation compares unequal.
        if (!master || master->valueAs<QString>(QStringLiteral("installation")) != installationText)
            continue;
        const std::optional<CloudRecord> copy = co_await record(invitedFamilyRecordName, activity, source);
        if (!copy)
            continue;
        const FamilyIdentity family = readFamilyIdentity(*master);
        // The family must be meant for the signed-in account, and both copies must agree. A
        // mismatch moves on to the next candidate, whereas an incomplete record throws and ends
        // the search.
        if (family.childAccount != account)
            continue;
        if (readFamilyIdentity(*copy) == family)
            co_return QUuid::fromString(family.familyID);
    }
    co_return std::nullopt;
}

} // namespace kivora

#pragma GCC diagnostic pop
