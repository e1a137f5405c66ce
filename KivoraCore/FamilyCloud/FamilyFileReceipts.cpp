// The computer's receipt of a child's study files, in its activity zone: which files it holds,
// under which family and generation.
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"

#include <QJsonArray>

namespace kivora {

namespace {

// Needs a recipient with a device, since it dereferences it; both callers return early without
// one. The record name carries only the child, as the zone already belongs to the device.
CloudRecordID fileReceiptsRecordID(const FileRecipient &recipient)
{
    return CloudRecordID(QStringLiteral("file-receipts-") + uuidText(recipient.child),
                         DeviceZones::activity(*recipient.device, recipient.owner));
}

// Whether `record` is the receipt of the recipient's generation and family, exactly.
bool isCurrentFileReceipt(const CloudRecord &record, const FileRecipient &recipient)
{
    // A missing field compares unequal to any value, so an incomplete record never counts as
    // current.
    return record.valueAs<qint64>(QStringLiteral("generation")) == recipient.generation
        && record.valueAs<QString>(QStringLiteral("familyID")) == uuidText(recipient.family);
}

QSet<QUuid> decodedFileReceipts(const CloudRecord &record)
{
    // The stored list has no fixed order; turning it into a set lets receipts be compared by
    // content.
    const QList<QUuid> ids = JsonCoding<QList<QUuid>>::decode(recordPayloadJson(record), {});
    return QSet<QUuid>(ids.cbegin(), ids.cend());
}

} // namespace

// Replaces the stored receipt as a whole and does not merge: with A and B stored and only A passed
// in, just A remains.
QCoro::Task<void> FamilyPairing::saveFileReceipts(QSet<QUuid> received, FileRecipient recipient)
{
    if (!recipient.device)
        co_return;
    const CloudRecordID id = fileReceiptsRecordID(recipient);
    const std::optional<CloudRecord> stored = co_await record(id.recordName, id.zoneID, database(id.zoneID));
    // A receipt of another generation or family is rewritten even if its file ids are the same,
    // because fileReceipts would ignore it.
    if (stored && isCurrentFileReceipt(*stored, recipient) && decodedFileReceipts(*stored) == received)
        co_return;
    CloudRecord saved = stored ? *stored : CloudRecord(QStringLiteral("KVFileReceipts"), id);
    saved.setValue(QStringLiteral("generation"), recipient.generation);
    saved.setValue(QStringLiteral("familyID"), uuidText(recipient.family));
    setRecordPayload(saved, JsonCoding<QList<QUuid>>::encode(QList<QUuid>(received.cbegin(), received.cend())));
    co_await saveRecord(saved);
}

// Gives an empty set without a device, without a record, or when the record is of another
// generation or family. After a new pairing, the files therefore count as not received until the
// computer reports again.
QCoro::Task<QSet<QUuid>> FamilyPairing::fileReceipts(FileRecipient recipient)
{
    if (!recipient.device)
        co_return QSet<QUuid>();
    const CloudRecordID id = fileReceiptsRecordID(recipient);
    const std::optional<CloudRecord> stored = co_await record(id.recordName, id.zoneID, database(id.zoneID));
    if (!stored || !isCurrentFileReceipt(*stored, recipient))
        co_return QSet<QUuid>();
    co_return decodedFileReceipts(*stored);
}

} // namespace kivora
