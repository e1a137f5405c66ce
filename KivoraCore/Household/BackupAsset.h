#pragma once

#include "KivoraCore/Household/ChildBackup.h"
#include "KivoraPlatform/Cloud/CloudRecord.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kivora {

/// A child's backup as a record carries it: the JSON file of the asset "backup" and, beside
/// it, "backupDigest", the hexadecimal SHA-256 of that file written with it. The digest
/// travels with every copy of the asset, so a computer can tell that the file it restores
/// from is the one the record was saved with, byte for byte.
namespace BackupAsset {

inline const QString field = QStringLiteral("backup");
inline const QString digestField = QStringLiteral("backupDigest");
/// The sentence for a backup file that is not the one its record was saved with.
inline const QString mismatchSentence = QStringLiteral("训练备份与云端记录不符，已拒绝恢复。");
/// The sentence for a backup file that does not decode, or breaks the family records' bounds.
inline const QString unreadableSentence = QStringLiteral("训练备份无法读取或超出大小上限，已拒绝恢复。");

/// The digest "backupDigest" holds for a file of `bytes`.
QString digest(const QByteArray &bytes);
/// Puts the backup asset of `from` (with its digest, when it has one) onto `to`, the same
/// asset object; false, and `to` unchanged, when `from` has no backup asset.
bool copy(const CloudRecord &from, CloudRecord &to);
/// Whether the record carries a backup asset.
bool present(const CloudRecord &record);
/// The backup of the record, none without a backup asset. Throws PairingFailure
/// "训练备份尚未下载。" when the asset's file is not there, PairingFailure `mismatchSentence`
/// when the file does not match the record's digest (or the record has none), and the
/// decoding error of a file that is not a backup, that breaks a bound of FamilyRecordBounds,
/// or that holds more than AssetFile::backupLimit bytes (then nothing of it is read).
std::optional<ChildBackup> read(const CloudRecord &record);

} // namespace BackupAsset

} // namespace kivora
