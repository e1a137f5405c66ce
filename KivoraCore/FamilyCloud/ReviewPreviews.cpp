// Review previews in a computer's activity zone: the computer uploads the review copy of one
// version in parts of 16 MiB under a manifest, removes them once the version no longer waits
// for a decision, and the parents' side joins the parts into one file.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include "KivoraCore/FamilyCloud/PrivateFiles.h"
#include "KivoraCore/FamilyCloud/RecordPayload.h"
#include "KivoraCore/FamilyCloud/ReviewPreviewManifest.h"
#include "KivoraCore/FamilyCloud/VideoRecordNames.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/OperationCancelled.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/DeviceZones.h"
#include "KivoraCore/Video/VaultReader.h"
#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace kivora {

namespace {

const QString reviewAssetType = QStringLiteral("KVVideoReviewAsset");
const QString previewFileKey = QStringLiteral("file");
const QString previewIncomplete = QStringLiteral("审核文件不完整，请稍后重试。");

/// The family a part record names in its payload; null when it names none.
QUuid partFamily(const CloudRecord &part)
{
    const QJsonValue text = recordPayloadJson(part);
    return text.isString() ? QUuid::fromString(text.toString()) : QUuid();
}

/// Copies exactly `length` bytes of `source` from `offset` into a new file only this user can
/// read in `folder`; its path. The kernel copies the bytes between the two files, so the
/// slice never passes through this process's memory. PairingFailure "审核文件长度已变化。"
/// when the source ends before.
QString writeSliceFile(QFile &source, qint64 offset, qint64 length, const QTemporaryDir &folder)
{
    const QString path = folder.filePath(uuidText(QUuid::createUuid()));
    QFile slice(path);
    if (!slice.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        throw PairingFailure(QStringLiteral("无法写入临时文件，请检查磁盘空间后重试。"));
    loff_t from = offset;
    qint64 left = length;
    while (left > 0) {
        const ssize_t copied = ::copy_file_range(source.handle(), &from, slice.handle(), nullptr, size_t(left), 0);
        if (copied == 0)
            throw PairingFailure(QStringLiteral("审核文件长度已变化。"));
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            // Filesystems that cannot copy between them: through a small buffer instead.
            if (!source.seek(from))
                throw PairingFailure(QStringLiteral("审核文件长度已变化。"));
            while (left > 0) {
                const QByteArray chunk = source.read(std::min<qint64>(left, 1 << 20));
                if (chunk.isEmpty())
                    throw PairingFailure(QStringLiteral("审核文件长度已变化。"));
                if (slice.write(chunk) != chunk.size())
                    throw PairingFailure(QStringLiteral("无法写入临时文件，请检查磁盘空间后重试。"));
                left -= chunk.size();
            }
            break;
        }
        left -= copied;
    }
    return path;
}

/// Decrypts exactly `length` bytes of the sealed copy read by `reader` from `offset`, chunk by
/// chunk, into a new file only this user can read in `folder`; its path. No other plain copy
/// of the video is made. PairingFailure "审核文件长度已变化。" when the copy ends before.
QString writeDecryptedSlice(VaultReader &reader, qint64 offset, qint64 length, const QTemporaryDir &folder)
{
    const QString path = folder.filePath(uuidText(QUuid::createUuid()));
    QFile slice(path);
    if (!slice.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        throw PairingFailure(QStringLiteral("无法写入临时文件，请检查磁盘空间后重试。"));
    if (!reader.seek(quint64(offset)))
        throw PairingFailure(QStringLiteral("审核文件长度已变化。"));
    QByteArray buffer(qsizetype(VaultMedia::vaultChunkLength), '\0');
    qint64 left = length;
    while (left > 0) {
        const qint64 count = reader.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (count < 1)
            throw PairingFailure(QStringLiteral("审核文件长度已变化。"));
        if (slice.write(buffer.constData(), count) != count)
            throw PairingFailure(QStringLiteral("无法写入临时文件，请检查磁盘空间后重试。"));
        left -= count;
    }
    return path;
}

void removeQuietly(QFile &file)
{
    file.close();
    file.remove();
}

} // namespace

QCoro::Task<void> FamilyPairing::deleteRecord(CloudRecordID id, CloudDatabase database)
{
    const QList<CloudRecord> saves;
    const QList<CloudRecordID> deletions{id};
    const CloudModifyResult result = co_await database.modifyRecords(saves, deletions);
    const CloudRecordResult *own = result.deleteResults.find(id);
    if (!own)
        throw CloudError(CloudErrorCode::InternalError, QStringLiteral("The deletion was not confirmed."));
    if (own->error)
        throw *own->error;
}

QCoro::Task<void> FamilyPairing::uploadReviewPreview(QString file, QUuid version, MacActivityBinding binding)
{
    // The size is taken once: exactly these bytes go up, in exactly the parts the manifest
    // counts, so a file that grows meanwhile leaves no part that a removal would not find.
    const QFileInfo info(file);
    const qint64 size = info.isFile() ? info.size() : 0;
    auto source = std::make_shared<QFile>(file);
    // A named writer: GCC 12 mishandles a temporary lambda inside a co_await expression.
    ReviewSliceWriter fromFile = [source](qint64 offset, qint64 length, const QTemporaryDir &folder) {
        if (!source->isOpen() && !source->open(QIODevice::ReadOnly))
            throw PairingFailure(QStringLiteral("审核文件长度已变化。"));
        return writeSliceFile(*source, offset, length, folder);
    };
    co_await uploadReviewParts(size, std::move(fromFile), version, binding);
}

QCoro::Task<void> FamilyPairing::uploadReviewPreview(VaultInput sealed, QUuid version, MacActivityBinding binding)
{
    std::shared_ptr<VaultReader> reader;
    ReviewSliceWriter fromSealedCopy = [sealed, reader](qint64 offset, qint64 length,
                                                        const QTemporaryDir &folder) mutable {
        if (!reader)
            reader = std::make_shared<VaultReader>(sealed.media, sealed.folder, sealed.key);
        return writeDecryptedSlice(*reader, offset, length, folder);
    };
    const qint64 size = sealed.media.size;
    co_await uploadReviewParts(size, std::move(fromSealedCopy), version, binding);
}

QCoro::Task<void> FamilyPairing::uploadReviewParts(qint64 size, ReviewSliceWriter writeSlice, QUuid version,
                                                   MacActivityBinding binding)
{
    const CloudZoneID zone = binding.zone;
    CloudDatabase db = database(zone);
    if (!VideoRecordNames::marksFamily(co_await record(VideoRecordNames::deviceMarker(), zone, db), binding.family))
        throw PairingFailure(QStringLiteral("家庭绑定已变化。"));
    if (size <= 0)
        throw PairingFailure(QStringLiteral("审核文件为空。"));
    const qint64 parts = ReviewPreviewManifest::partCount(size);

    const QString name = VideoRecordNames::previewManifest(version);
    std::optional<CloudRecord> manifestRecord = co_await record(name, zone, db);
    if (manifestRecord) {
        const auto stored = decodeRecordPayload<ReviewPreviewManifest>(*manifestRecord);
        if (stored.family != binding.family || stored.parts != parts)
            throw PairingFailure(QStringLiteral("审核文件版本不符。"));
        if (stored.ready)
            co_return;
    } else {
        CloudRecord made(reviewAssetType, CloudRecordID(name, zone));
        setRecordPayload(made, ReviewPreviewManifest{binding.family, parts, false}.toJson());
        manifestRecord = co_await saveRecord(made);
    }

    for (qint64 index = 0; index < parts; ++index) {
        const qint64 offset = index * ReviewPreviewManifest::partBytes;
        const qint64 length = std::min(ReviewPreviewManifest::partBytes, size - offset);
        const QString partName = VideoRecordNames::previewPart(version, index);
        // Only the payload fields are asked for: a stored part's file is not downloaded.
        if (co_await record(partName, zone, QStringList()))
            continue;
        // The part's plain file lives only until its record is saved (or the save fails).
        std::unique_ptr<QTemporaryDir> folder = newPrivateFolder();
        const QString slice = writeSlice(offset, length, *folder);
        CloudRecord part(reviewAssetType, CloudRecordID(partName, zone));
        part.setValue(previewFileKey, CloudAsset{slice});
        setRecordPayload(part, QJsonValue(uuidText(binding.family)));
        co_await saveRecord(part);
    }
    setRecordPayload(*manifestRecord, ReviewPreviewManifest{binding.family, parts, true}.toJson());
    co_await saveRecord(*manifestRecord);
}

QCoro::Task<void> FamilyPairing::removeReviewPreview(QUuid version, CloudZoneID zone)
{
    CloudDatabase db = database(zone);
    const QString name = VideoRecordNames::previewManifest(version);
    const std::optional<CloudRecord> manifestRecord = co_await record(name, zone, db);
    if (!manifestRecord)
        co_return;
    const auto manifest = decodeRecordPayload<ReviewPreviewManifest>(*manifestRecord);
    for (qint64 index = 0; index < manifest.parts; ++index) {
        try {
            co_await deleteRecord(CloudRecordID(VideoRecordNames::previewPart(version, index), zone), db);
        } catch (const CloudError &failure) {
            if (failure.code() != CloudErrorCode::UnknownItem)
                throw;
        }
    }
    co_await deleteRecord(manifestRecord->recordID(), db);
}

QCoro::Task<std::optional<QString>> FamilyPairing::downloadReviewPreview(QUuid version, QUuid device,
                                                                         Household household, CancellationToken cancel)
{
    const auto listed = std::find_if(household.devices.cbegin(), household.devices.cend(),
                                     [&](const HouseholdDevice &candidate) { return candidate.id == device; });
    if (listed == household.devices.cend())
        throw PairingFailure(QStringLiteral("设备已移除。"));
    const CloudZoneID zone = DeviceZones::activity(device, household.zone.ownerName);
    CloudDatabase db = database(zone);
    const std::optional<CloudRecord> manifestRecord =
        co_await record(VideoRecordNames::previewManifest(version), zone, db);
    if (!manifestRecord)
        co_return std::nullopt;
    const auto manifest = decodeRecordPayload<ReviewPreviewManifest>(*manifestRecord);
    if (manifest.family != household.id || manifest.parts < 1)
        throw PairingFailure(QStringLiteral("审核文件不属于此家庭。"));
    if (!manifest.ready)
        co_return std::nullopt;

    const QString path = QDir(AppPaths::privateTempDir())
                             .filePath(uuidText(QUuid::createUuid())
                                       + QStringLiteral(".mp4"));
    QFile output(path);
    if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        throw PairingFailure(QStringLiteral("无法创建审核预览。"));
    try {
        if (cancel.isCancelled())
            throw OperationCancelled();
        for (qint64 index = 0;; ++index) {
            const std::optional<CloudRecord> part = co_await record(VideoRecordNames::previewPart(version, index), zone, db);
            if (!part || partFamily(*part) != household.id)
                throw PairingFailure(previewIncomplete);
            const std::optional<CloudAsset> asset = part->valueAs<CloudAsset>(previewFileKey);
            QFile slice(asset ? asset->filePath : QString());
            if (!asset || !slice.open(QIODevice::ReadOnly))
                throw PairingFailure(previewIncomplete);
            // A part beyond what the computer cuts is refused before it is read.
            if (slice.size() > ReviewPreviewManifest::partBytes)
                throw PairingFailure(QStringLiteral("审核文件的一部分超出大小上限，无法打开。"));
            const QByteArray bytes = slice.readAll();
            if (output.write(bytes) != bytes.size())
                throw PairingFailure(QStringLiteral("无法创建审核预览。"));
            if (index + 1 == manifest.parts) {
                output.close();
                co_return path;
            }
            if (cancel.isCancelled())
                throw OperationCancelled();
        }
    } catch (...) {
        removeQuietly(output);
        throw;
    }
}

} // namespace kivora
