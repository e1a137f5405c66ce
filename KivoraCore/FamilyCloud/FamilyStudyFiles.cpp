// The study-file records of a child's file zone: the computer's change listing and original
// download, and the parents' side that publishes files, changes their tags and removes them.
#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/NormalizedTags.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyCloud/SkippedRecord.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Files/FileError.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

namespace kivora {

namespace {

KIVORA_LOGGING_CATEGORY(studyFileRecordsLog, "StudyFileRecords")

const QString studyFileRecordType = QStringLiteral("KVStudyFile");
constexpr int studyFilePageLimit = 200;

bool isRemovedStudyFile(const CloudRecord &record)
{
    return record.valueAs<qint64>(QStringLiteral("removed")) == qint64(1);
}

// The file of a listed study-file record named `id`; DecodingError, PairingFailure for one
// that cannot be read or names another id.
StudyFile listedStudyFile(const CloudRecord &record, const QUuid &id)
{
    StudyFile file = decodeRecordPayload<StudyFile>(record);
    if (file.id != id)
        throw PairingFailure(QStringLiteral("文件目录标识不匹配。"));
    return file;
}

// Folds one page of the zone's changes into `listing`: changed records first, then deletions.
// One record that cannot be read is left out and reported; the rest of the page goes on.
void applyStudyFilePage(FileIndexChanges &listing, const CloudZoneChanges &page)
{
    FileIndex &index = listing.index;
    for (const CloudRecordResult &result : page.modifications.results) {
        if (result.error)
            throw *result.error;
        if (!result.record || result.record->recordType() != studyFileRecordType)
            continue;
        const QUuid id = QUuid::fromString(result.recordID.recordName);
        if (id.isNull())
            continue;
        if (isRemovedStudyFile(*result.record)) {
            index.items.remove(id);
            index.removed.insert(id);
            continue;
        }
        try {
            index.items.insert(id, listedStudyFile(*result.record, id));
        } catch (const std::exception &failure) {
            listing.skipped.append(skippedRecordLine(studyFileRecordsLog(), QStringLiteral("学习文件"),
                                                     result.recordID.recordName, failure));
        }
    }
    for (const CloudZoneChanges::Deletion &deletion : page.deletions) {
        const QUuid id = QUuid::fromString(deletion.recordID.recordName);
        if (id.isNull())
            continue;
        index.items.remove(id);
        index.removed.insert(id);
    }
}

QCoro::Task<FileIndexChanges> listStudyFileChanges(CloudDatabase database, CloudZoneID zone, FileIndex index,
                                                   CancellationToken cancel)
{
    // The cursor moves only when the whole listing is read; a failure keeps the old one, and
    // with it the records left out, which the next listing reads and reports again.
    QByteArray token = index.cursor.value_or(QByteArray());
    FileIndexChanges listing{std::move(index), {}};
    const QStringList keys{QStringLiteral("payload"), QStringLiteral("removed")};
    for (;;) {
        const CloudZoneChanges page = co_await database.fetchZoneChanges(zone, token, keys, studyFilePageLimit);
        applyStudyFilePage(listing, page);
        token = page.changeToken;
        if (!page.moreComing)
            break;
        if (cancel.isCancelled())
            throw OperationCancelled();
    }
    listing.index.cursor = token;
    co_return listing;
}

// Copies the downloaded asset beside the file's original and files it once it matches.
void fileDownloadedOriginal(const QString &asset, const StudyFile &file, const FileShelf &shelf)
{
    const QString folder = shelf.folder(file.id);
    if (!QDir().mkpath(folder))
        throw FileError::fromErrno(QStringLiteral("create folder"), folder, errno ? errno : EIO);
    const QString copy = folder + QLatin1Char('/') + uuidText(QUuid::createUuid());
    if (!QFile::copy(asset, copy)) {
        QFile::remove(copy);
        throw FileError(copy, QStringLiteral("copy %1 to %2 failed").arg(asset, copy), EIO);
    }
    shelf.promote(copy, file);
}

} // namespace

QCoro::Task<FileIndexChanges> FamilyPairing::fetchFileChanges(FileRecipient recipient, FileIndex index, CancellationToken cancel)
{
    const CloudZoneID zone = fileZone(recipient.family, recipient.child, recipient.owner);
    bool expired = false;
    try {
        co_return co_await listStudyFileChanges(database(zone), zone, index, cancel);
    } catch (const CloudError &error) {
        if (error.code() != CloudErrorCode::ChangeTokenExpired || !index.cursor)
            throw;
        expired = true;
    }
    Q_ASSERT(expired);
    co_return co_await listStudyFileChanges(database(zone), zone, FileIndex(), cancel);
}

QCoro::Task<void> FamilyPairing::downloadOriginal(StudyFile file, FileRecipient recipient, FileShelf shelf)
{
    const PairingFailure unavailable(QStringLiteral("原件暂时无法下载。"));
    if (file.size > StudyFile::lanThreshold - 1)
        throw unavailable;
    const CloudZoneID zone = fileZone(recipient.family, recipient.child, recipient.owner);
    const std::optional<CloudRecord> found = co_await record(uuidText(file.id), zone, database(zone));
    const std::optional<CloudAsset> asset =
        found ? found->valueAs<CloudAsset>(QStringLiteral("original")) : std::optional<CloudAsset>();
    if (!found || isRemovedStudyFile(*found) || !asset || asset->filePath.isEmpty() || !QFileInfo::exists(asset->filePath))
        throw unavailable;
    // Copying and hashing up to 50 MB stays off this thread.
    QFuture<std::exception_ptr> filing = QtConcurrent::run([path = asset->filePath, file, shelf]() -> std::exception_ptr {
        try {
            fileDownloadedOriginal(path, file, shelf);
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
    if (const std::exception_ptr failure = co_await filing)
        std::rethrow_exception(failure);
}

QCoro::Task<void> FamilyPairing::publishFile(StudyFile file, QString original, FileRecipient recipient)
{
    const CloudZoneID zone = fileZone(recipient.family, recipient.child, recipient.owner);
    const QString name = uuidText(file.id);
    if (co_await record(name, zone, QStringList()))
        co_return;
    CloudRecord made(studyFileRecordType, CloudRecordID(name, zone));
    setRecordPayload(made, file.toJson());
    if (file.size < StudyFile::lanThreshold)
        made.setValue(QStringLiteral("original"), CloudAsset{original});
    co_await database(zone).saveRecord(made);
}

QCoro::Task<void> FamilyPairing::updateStudyFile(QUuid file, std::optional<QStringList> tags, FileRecipient recipient)
{
    const CloudZoneID zone = fileZone(recipient.family, recipient.child, recipient.owner);
    const QStringList removedKey(QStringLiteral("removed"));
    std::optional<CloudRecord> found = co_await record(uuidText(file), zone, removedKey);
    if (!found || isRemovedStudyFile(*found))
        co_return;
    if (tags) {
        StudyFile changed = decodeRecordPayload<StudyFile>(*found);
        changed.tags = normalizedTags(*tags);
        setRecordPayload(*found, changed.toJson());
    } else {
        found->setValue(QStringLiteral("removed"), qint64(1));
        found->removeValue(QStringLiteral("payload"));
        found->removeValue(QStringLiteral("original"));
    }
    co_await database(zone).saveRecord(*found);
}

} // namespace kivora
