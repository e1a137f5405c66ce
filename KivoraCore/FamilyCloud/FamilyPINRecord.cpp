// The family's admin PIN record: read for a binding, and replaced only while it is still the
// copy that was read and the pairing still has this binding.
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/FamilyRecordBounds.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QSysInfo>

namespace kivora {

namespace {

const QString adminPINType = QStringLiteral("KVAdminPIN");
const QString verifierField = QStringLiteral("verifier");

QString invalidFamilyPIN()
{
    return QStringLiteral("家庭 PIN 数据无效，请检查 iCloud。");
}

QString familyPINMoved()
{
    return QStringLiteral("家庭 PIN 已更新，请使用最新 PIN 重试。");
}

/// The record's change tag; none when the cloud gave none.
std::optional<QString> tagOf(const CloudRecord &record)
{
    return record.recordChangeTag().isEmpty() ? std::nullopt : std::optional(record.recordChangeTag());
}

// A wrong record type, an absent field and bytes that do not decode all end in the same failure,
// so a caller that gets a verifier knows it is well formed.
PINVerifier readVerifier(const CloudRecord &record)
{
    const std::optional<QByteArray> bytes = record.valueAs<QByteArray>(verifierField);
    const std::optional<PINVerifier> verifier =
        record.recordType() == adminPINType && bytes ? familyPINVerifier(*bytes) : std::nullopt;
    if (!verifier)
        throw PairingFailure(invalidFamilyPIN());
    return *verifier;
}

} // namespace

std::optional<PINVerifier> familyPINVerifier(const QByteArray &bytes)
{
    // Checked before parsing so that oversized bytes cost no decoding; a value of exactly the
    // limit is still read.
    if (bytes.size() > inlinePayloadLimit)
        return std::nullopt;
    std::optional<PINVerifier> verifier;
    try {
        const QJsonValue json = Json::parse(bytes);
        // The bounds are checked on the parsed JSON before PINVerifier decodes it; a breach throws
        // and is caught below like a parse error.
        FamilyRecordBounds::check(json);
        verifier = PINVerifier::fromJson(json);
    } catch (const std::exception &) {
        // What exactly failed to decode is of no use to the parent.
    }
    // An exception above leaves `verifier` empty, so this one test covers both failed decoding and
    // a decoded but malformed verifier.
    if (!verifier || !verifier->isWellFormed())
        return std::nullopt;
    return verifier;
}

QCoro::Task<FamilyPIN> FamilyPairing::familyPIN(PINBinding binding)
{
    // Never read again, but it must stay in the coroutine frame: it keeps this object alive if its
    // owner lets go during the wait.
    const std::shared_ptr<FamilyPairing> kept = keptWhileWaiting();
    // This overload fetches every field. The one taking a key list asks for the payload fields and
    // would come back without "verifier" unless it were named.
    QCoro::Task<std::optional<CloudRecord>> fetching = record(binding.scope, binding.zone, database(binding.zone));
    const std::optional<CloudRecord> stored = co_await fetching;
    if (!stored)
        co_return FamilyPIN{std::nullopt, std::nullopt, binding};
    co_return FamilyPIN{readVerifier(*stored), tagOf(*stored), binding};
}

QCoro::Task<void> FamilyPairing::updateFamilyPIN(PINVerifier verifier, FamilyPIN read)
{
    const std::shared_ptr<FamilyPairing> kept = keptWhileWaiting();
    const PINBinding binding = read.binding;
    if (binding.householdID) {
        QCoro::Task<void> checking = checkHousehold(*binding.householdID, binding.zone);
        co_await checking;
    } else {
        std::optional<FamilyStatus> status;
        // The zone's owner tells the side: the caller's own zone means the parents' status,
        // another user's zone the child computer's.
        if (binding.zone.isOwnedByCurrentUser()) {
            QCoro::Task<FamilyStatus> refreshing = refreshParentStatus();
            status = co_await refreshing;
        } else {
            QCoro::Task<FamilyStatus> refreshing = refreshChildStatus(binding.installation, QSysInfo::machineHostName());
            status = co_await refreshing;
        }
        if (!status->pinBinding || !(*status->pinBinding == binding))
            throw PairingFailure(QStringLiteral("家庭绑定已变化，请刷新。"));
    }

    QCoro::Task<std::optional<CloudRecord>> fetching = record(binding.scope, binding.zone, database(binding.zone));
    const std::optional<CloudRecord> stored = co_await fetching;
    // Two absent tags match, which lets a first PIN be created. Read with none but now "a", or
    // read as "a" and now "b", means someone else wrote in between.
    if ((stored ? tagOf(*stored) : std::nullopt) != read.tag)
        throw PairingFailure(familyPINMoved());
    // Starting from the fetched copy keeps its change tag and other fields, so the conditional
    // save below also catches a write made after this fetch.
    CloudRecord saving = stored ? *stored : CloudRecord(adminPINType, CloudRecordID(binding.scope, binding.zone));
    // Only "verifier" changes: a household record's "legacyVerifier" keeps its bytes.
    saving.setValue(verifierField, Json::serialize(verifier.toJson()));

    std::optional<CloudModifyResult> result;
    try {
        QCoro::Task<CloudModifyResult> modifying =
            database(binding.zone).modifyRecords({saving}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
        result = co_await modifying;
    } catch (const CloudError &error) {
        // A conflict can arrive as a thrown error or inside the record's own result, so it is
        // translated here and again below.
        if (error.code() == CloudErrorCode::ServerRecordChanged)
            throw PairingFailure(familyPINMoved());
        throw;
    }
    const CloudRecordResult *own = result->saveResults.find(saving.recordID());
    if (!own)
        throw PairingFailure(QStringLiteral("iCloud 尚未确认 PIN 修改，请刷新后重试。"));
    if (own->error) {
        if (own->error->code() == CloudErrorCode::ServerRecordChanged)
            throw PairingFailure(familyPINMoved());
        throw *own->error;
    }
}

} // namespace kivora
