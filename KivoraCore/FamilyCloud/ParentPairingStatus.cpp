// The parents' side of the older single-child pairing: how far it has come (invitations,
// their acceptance, the computers waiting, the bound computer's receipt) and the
// confirmation that binds one computer to the family under the next generation.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Cloud/CloudError.h"

namespace kivora {

namespace {

const QString parentFamilyRecordName = QStringLiteral("family");

CloudZoneID parentFamilyZone(FamilyZone zone)
{
    return CloudZoneID(FamilyZones::rawValue(zone));
}

// The share of a whole zone is itself a record under a fixed name, so it is fetched like any other
// record and then converted with CloudShare::fromRecord.
QString parentShareRecordName()
{
    return QString::fromLatin1(CloudShare::zoneWideShareRecordName);
}

QString familyTextOf(const CloudRecord &record, const QString &key)
{
    return record.valueAs<QString>(key).value_or(QString());
}

// One accepted participant with the PrivateUser role is enough. Participants with another role,
// such as the owner, do not count, and neither does an invitation that is still pending.
bool familyShareAccepted(const CloudShare &share)
{
    const QList<CloudShareParticipant> participants = share.participants();
    return std::any_of(participants.cbegin(), participants.cend(), [](const CloudShareParticipant &participant) {
        return participant.role == CloudShareParticipant::Role::PrivateUser
            && participant.acceptanceStatus == CloudShareParticipant::AcceptanceStatus::Accepted;
    });
}

} // namespace

// Gives nothing instead of throwing when a record is not a usable request. The listing in
// refreshParentStatus can therefore skip unrelated records of the zone, while confirmMacRequest
// turns the same result into its failure.
std::optional<MacRequest> MacRequest::fromRecord(const CloudRecord &record, const FamilyIdentity &family,
                                                 const QString &account)
{
    if (record.recordType() != QLatin1String("KVPairRequest"))
        return std::nullopt;
    if (!FamilyPairing::isCreator(record.creatorUserRecordName(), family.childAccount, account))
        return std::nullopt;
    if (FamilyPairing::readableFamilyIdentity(record) != family)
        return std::nullopt;
    const auto installation = record.valueAs<QString>(QStringLiteral("installation"));
    // The record name must repeat the installation field: a record named "request-A" whose field
    // says B is refused. confirmMacRequest looks a request up by this name, so each id that is
    // listed leads back to its own record.
    if (!installation || !isFamilyUuidText(*installation)
        || record.recordID().recordName != QStringLiteral("request-") + *installation)
        return std::nullopt;
    const auto name = record.valueAs<QString>(QStringLiteral("macName"));
    if (!name || name->isEmpty())
        return std::nullopt;
    return MacRequest{*installation, *name};
}

// Copies what the family record says without judging it. A missing text field becomes an empty
// string and a missing generation becomes 0; the message is a starting value that
// refreshParentStatus replaces as it learns more.
FamilyStatus FamilyPairing::parentStatus(const CloudRecord &family)
{
    FamilyStatus status = FamilyStatus::withMessage(QStringLiteral("等待孩子 Mac 接受两份邀请"));
    status.hasFamily = true;
    status.familyID = familyTextOf(family, QStringLiteral("familyID"));
    status.childID = familyTextOf(family, QStringLiteral("childID"));
    status.childAccount = familyTextOf(family, QStringLiteral("childAccount"));
    status.installation = familyTextOf(family, QStringLiteral("installation"));
    status.family = familyTextOf(family, QStringLiteral("familyName"));
    status.child = familyTextOf(family, QStringLiteral("childName"));
    status.mac = familyTextOf(family, QStringLiteral("macName"));
    status.generation = family.valueAs<qint64>(QStringLiteral("generation")).value_or(0);
    return status;
}

// Walks the pairing steps in order and returns at the first unfinished one, with the message for
// that step. It only reads from the cloud; the binding itself is written by confirmMacRequest.
QCoro::Task<FamilyStatus> FamilyPairing::refreshParentStatus()
{
    const QString account = co_await accountRecordName();
    CloudDatabase privateDatabase = m_container.privateDatabase();
    const std::optional<CloudRecord> master = co_await record(parentFamilyRecordName, parentFamilyZone(FamilyZone::control), privateDatabase);
    if (!master)
        co_return FamilyStatus::withMessage(QStringLiteral("创建家庭后，即可邀请孩子的 Mac。"));
    const FamilyIdentity family = readFamilyIdentity(*master);
    FamilyStatus status = parentStatus(*master);
    status.sameAccount = family.childAccount == account;

    // With one account for parent and child no shares are checked. The activity zone must instead
    // hold its own copy of the family record, with the same identity as the master in the control
    // zone.
    if (status.sameAccount) {
        const std::optional<CloudRecord> copy =
            co_await record(parentFamilyRecordName, parentFamilyZone(FamilyZone::activity), privateDatabase);
        if (!copy) {
            status.needsPreparation = true;
            status.message = QStringLiteral("请继续准备家庭配对。");
            co_return status;
        }
        if (readFamilyIdentity(*copy) != family)
            throw PairingFailure(QStringLiteral("两个配对区的家庭信息不一致。"));
        status.message = QStringLiteral("请在同一 iCloud 账户的 Mac 上打开「家庭配对」并刷新。");
    } else {
        int accepted = 0;
        for (FamilyZone zone : FamilyZones::allCases) {
            const std::optional<CloudRecord> read = co_await record(parentShareRecordName(), parentFamilyZone(zone), privateDatabase);
            const std::optional<CloudShare> share = read ? CloudShare::fromRecord(*read) : std::nullopt;
            const std::optional<QUrl> url = share ? share->url() : std::nullopt;
            // A share that is missing, not ready or without a link ends the refresh here. Links
            // found before it stay in the status: if the control zone is ready and the activity
            // zone is not, one link is returned.
            if (!share || !isShareReady(*share, zone, family.childAccount) || !url) {
                status.message = QStringLiteral("邀请尚未准备完成，请继续生成邀请。");
                co_return status;
            }
            status.links.insert(zone, *url);
            // An invitation not yet accepted does not stop the loop, so both links reach the
            // caller even while the count is still 0.
            if (familyShareAccepted(*share))
                ++accepted;
        }
        if (accepted != 2) {
            status.message = QStringLiteral("Mac 已接受 %1/2 份邀请，等待两份共享都生效。").arg(accepted);
            co_return status;
        }
    }

    const CloudZoneID activity = parentFamilyZone(FamilyZone::activity);
    // An installation on the master record means a computer has been confirmed. From here the
    // status depends on that computer's receipt alone, and pending requests are no longer listed.
    if (const auto installation = master->valueAs<QString>(QStringLiteral("installation"))) {
        status.message = QStringLiteral("家长已确认，等待 Mac 回执");
        const FamilyBinding binding = checkBinding(*master, *installation);
        const std::optional<CloudRecord> receipt = co_await record(binding.recordName(), activity, privateDatabase);
        // The receipt must match the current binding in every respect, or the status stays at
        // waiting. With the master at generation 3, a receipt from generation 2 is not enough, and
        // one with no generation field does not match even 0, because an empty optional never
        // equals a value. The null test comes first because the other tests dereference the
        // receipt.
        if (!receipt || receipt->recordType() != binding.recordType()
            || !isCreator(receipt->creatorUserRecordName(), family.childAccount, account)
            || FamilyPairing::readableFamilyIdentity(*receipt) != family
            || receipt->valueAs<QString>(QStringLiteral("installation")) != *installation
            || receipt->valueAs<qint64>(QStringLiteral("generation")) != status.generation)
            co_return status;
        // A receipt without a creation date still counts as paired; only the date stays unset.
        if (const auto made = receipt->creationDate())
            status.receipt = Date(made->secondsSinceReferenceDate);
        status.message = QStringLiteral("配对成功");
        status.pinBinding = legacyPINBinding(family, *installation, status.generation, activity);
        co_return status;
    }

    // No computer bound yet: list the requests in the activity zone.
    const QStringList keys{QStringLiteral("familyID"), QStringLiteral("childID"), QStringLiteral("childAccount"),
                           QStringLiteral("installation"), QStringLiteral("macName")};
    // The token is local, so every refresh lists the zone from the start, and requests from all
    // pages gather in one list.
    QByteArray token;
    for (;;) {
        const CloudZoneChanges changes = co_await privateDatabase.fetchZoneChanges(activity, token, keys);
        for (const CloudRecordResult &item : changes.modifications.results) {
            // An error on a single record fails the whole refresh, so the parent is not shown a
            // partial list as if it were complete.
            if (item.error)
                throw *item.error;
            if (!item.record)
                continue;
            if (const std::optional<MacRequest> request = MacRequest::fromRecord(*item.record, family, account))
                status.requests.append(*request);
        }
        if (!changes.moreComing)
            break;
        token = changes.changeToken;
    }
    if (!status.requests.isEmpty())
        status.message = QStringLiteral("请核对孩子的 Mac 并确认绑定");
    co_return status;
}

// Reads the master, the request and the shares again instead of relying on an earlier refresh,
// since they may have changed meanwhile. The id is taken by value because the coroutine still
// needs it after suspending, when a caller's reference could be gone.
QCoro::Task<void> FamilyPairing::confirmMacRequest(QString installation)
{
    const QString account = co_await accountRecordName();
    CloudDatabase privateDatabase = m_container.privateDatabase();
    const PairingFailure noRequest(QStringLiteral("未找到有效的 Mac 请求。"));
    std::optional<CloudRecord> master = co_await record(parentFamilyRecordName, parentFamilyZone(FamilyZone::control), privateDatabase);
    if (!master)
        throw noRequest;
    const std::optional<CloudRecord> requestRecord =
        co_await record(QStringLiteral("request-") + installation, parentFamilyZone(FamilyZone::activity), privateDatabase);
    if (!requestRecord)
        throw noRequest;
    const FamilyIdentity family = readFamilyIdentity(*master);
    const std::optional<MacRequest> request = MacRequest::fromRecord(*requestRecord, family, account);
    if (!request)
        throw noRequest;
    // Shares matter only between two accounts. Both zones must pass, so a single accepted
    // invitation is not enough to bind.
    if (family.childAccount != account) {
        for (FamilyZone zone : FamilyZones::allCases) {
            const std::optional<CloudRecord> read = co_await record(parentShareRecordName(), parentFamilyZone(zone), privateDatabase);
            const std::optional<CloudShare> share = read ? CloudShare::fromRecord(*read) : std::nullopt;
            if (!share || !isShareReady(*share, zone, family.childAccount) || !familyShareAccepted(*share))
                throw PairingFailure(QStringLiteral("孩子需要先接受两份有效邀请。"));
        }
    }
    // Changes the master in place, using the id and name from the checked request. When it returns
    // false nothing is saved.
    if (!bindFamilyRecord(*master, request->id, request->name))
        co_return;
    co_await privateDatabase.saveRecord(*master);
}

} // namespace kivora
