// The household admin PIN's verifier on its way to the computers: the parents' side carries a
// change between the household record and the older family's record, and copies the household
// verifier into each computer's control-zone marker, from where the computer reads it.
// Verifiers travel as their JSON bytes; the parents' side compares and copies the bytes only.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/FamilyPIN.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

namespace kivora {

namespace {

const QString verifierKey = QStringLiteral("verifier");
const QString legacyVerifierKey = QStringLiteral("legacyVerifier");
const QString markerName = QStringLiteral("household");

std::optional<QByteArray> bytesOf(const std::optional<CloudRecord> &record, const QString &key)
{
    return record ? record->valueAs<QByteArray>(key) : std::nullopt;
}

/// The verifier of a computer's copy; PairingFailure "家庭管理员 PIN 数据无效。" when it does
/// not read (familyPINVerifier).
PINVerifier copiedVerifier(const QByteArray &bytes)
{
    const std::optional<PINVerifier> verifier = familyPINVerifier(bytes);
    if (!verifier)
        throw PairingFailure(QStringLiteral("家庭管理员 PIN 数据无效。"));
    return *verifier;
}

} // namespace

QCoro::Task<void> FamilyPairing::syncAdminPINVerifiers(Household household, std::optional<FamilyStatus> status)
{
    const PINBinding binding = household.pinBinding();
    std::optional<CloudRecord> pinRecord = co_await record(binding.scope, household.zone, database(household.zone));
    std::optional<QByteArray> verifier = bytesOf(pinRecord, verifierKey);

    if (household.owner && status && status->pinBinding) {
        const PINBinding older = *status->pinBinding;
        std::optional<CloudRecord> olderRecord = co_await record(older.scope, older.zone, database(older.zone));
        const std::optional<QByteArray> olderVerifier = bytesOf(olderRecord, verifierKey);
        if (olderVerifier) {
            const std::optional<QByteArray> exchanged = bytesOf(pinRecord, legacyVerifierKey);
            const bool changedOnOlderSide = exchanged && exchanged == verifier && *olderVerifier != *exchanged;
            if (!verifier || changedOnOlderSide) {
                CloudRecord target = pinRecord.value_or(
                    CloudRecord(QStringLiteral("KVAdminPIN"), CloudRecordID(binding.scope, household.zone)));
                target.setValue(verifierKey, *olderVerifier);
                target.setValue(legacyVerifierKey, *olderVerifier);
                pinRecord = co_await saveRecord(target);
                verifier = olderVerifier;
            } else if (*verifier != *olderVerifier) {
                // Changed on the household's side: it wins over the older family's record.
                olderRecord->setValue(verifierKey, *verifier);
                co_await saveRecord(*olderRecord);
                pinRecord->setValue(legacyVerifierKey, *verifier);
                pinRecord = co_await saveRecord(*pinRecord);
            } else if (exchanged != verifier) {
                pinRecord->setValue(legacyVerifierKey, *verifier);
                pinRecord = co_await saveRecord(*pinRecord);
            }
        }
    }
    if (!verifier)
        co_return;
    for (const HouseholdDevice &device : household.devices) {
        const CloudZoneID control = DeviceZones::control(device.id, household.zone.ownerName);
        std::optional<CloudRecord> marker = co_await record(markerName, control, database(control));
        if (!marker || bytesOf(marker, verifierKey) == verifier)
            continue;
        marker->setValue(verifierKey, *verifier);
        co_await saveRecord(*marker);
    }
}

QCoro::Task<std::optional<FamilyPairing::HouseholdAdminPIN>> FamilyPairing::deviceAdminPIN(QUuid installation)
{
    const QString account = co_await accountRecordName();
    QStringList owners{QString::fromLatin1(CloudZoneID::currentUserDefaultName)};
    const std::optional<QString> remembered = m_defaults.optionalString(QStringLiteral("household.deviceOwner.") + account);
    if (remembered && !remembered->isEmpty())
        owners.append(*remembered);
    for (const QString &owner : owners) {
        const CloudZoneID control = DeviceZones::control(installation, owner);
        const std::optional<CloudRecord> marker = co_await record(markerName, control, database(control));
        const auto familyText = marker ? marker->valueAs<QString>(QStringLiteral("familyID")) : std::nullopt;
        const QUuid family = familyText ? QUuid::fromString(*familyText) : QUuid();
        const std::optional<QByteArray> bytes = bytesOf(marker, verifierKey);
        if (family.isNull() || !bytes)
            continue;
        const HouseholdAdminPIN found{family, copiedVerifier(*bytes)};
        co_return found;
    }
    co_return std::nullopt;
}

} // namespace kivora
