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
///
/// The digest alone proves nothing about who wrote the file: the computer that made a
/// backup also signs it ("backupSignature", Ed25519 over `signedMessage`) with its
/// backupSigningKey, and the parents' side puts the public key it holds for that computer
/// beside the copy it hands on ("backupSigner", see vouch). A computer restores a backup
/// only under a signature that verifies against a key it can trust (readSigned).
namespace BackupAsset {

inline const QString field = QStringLiteral("backup");
inline const QString digestField = QStringLiteral("backupDigest");
inline const QString signatureField = QStringLiteral("backupSignature");
inline const QString signerField = QStringLiteral("backupSigner");
/// Where a computer publishes the public key of its backupSigningKey for the parents' side to
/// take: a record of this name and type in its activity zone, the key in "publicKey".
inline const QString keyRecordName = QStringLiteral("signing-key");
inline const QString keyRecordType = QStringLiteral("KVDeviceKey");
inline const QString keyField = QStringLiteral("publicKey");
/// The sentence for a backup file that is not the one its record was saved with.
inline const QString mismatchSentence = QStringLiteral("训练备份与云端记录不符，已拒绝恢复。");
/// The sentence for a backup file that does not decode, or breaks the family records' bounds.
inline const QString unreadableSentence = QStringLiteral("训练备份无法读取或超出大小上限，已拒绝恢复。");

/// The digest "backupDigest" holds for a file of `bytes`.
QString digest(const QByteArray &bytes);
/// The bytes signed for a backup file whose digest is `digest`, made for child `child` in
/// its generation `generation`: the child and generation keep a signed backup from standing
/// for another child, or for a generation it was not made in.
QByteArray signedMessage(const QUuid &child, qint64 generation, const QString &digest);

/// Puts the backup asset of `from` (with its digest, signature and signer: each removed from
/// `to` when `from` has none) onto `to`, the same asset object; false, and `to` unchanged,
/// when `from` has no backup asset.
bool copy(const CloudRecord &from, CloudRecord &to);
/// The parents' side names the public key of the computer whose backup `record` carries
/// (none: the computer has no key on record, and the copy verifies nowhere).
void vouch(CloudRecord &record, const std::optional<QByteArray> &publicKey);
/// Whether the record carries a backup asset.
bool present(const CloudRecord &record);
/// The backup of the record, none without a backup asset. Throws PairingFailure
/// "训练备份尚未下载。" when the asset's file is not there, PairingFailure `mismatchSentence`
/// when the file does not match the record's digest (or the record has none), and the
/// decoding error of a file that is not a backup, that breaks a bound of FamilyRecordBounds,
/// or that holds more than AssetFile::backupLimit bytes (then nothing of it is read).
std::optional<ChildBackup> read(const CloudRecord &record);
/// As read, for a backup about to be restored: the record's signature must also verify
/// against `publicKey` for `child` and `generation` (signedMessage), checked before the file
/// is decoded. PairingFailure `mismatchSentence` for a missing or wrong signature, a missing
/// key, or a signature of another computer, child or generation.
std::optional<ChildBackup> readSigned(const CloudRecord &record, const std::optional<QByteArray> &publicKey,
                                      const QUuid &child, qint64 generation);

} // namespace BackupAsset

} // namespace kivora
