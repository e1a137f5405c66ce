#pragma once

#include "KivoraCore/Foundation/UuidText.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora::CacheSealedFile {

/// The small private files of the video cache ("paused-shares", "descriptor", "record"):
/// one AES-256-GCM box (nonce ‖ ciphertext ‖ tag) over compact JSON under the device video
/// key. The associated data is the upper-case text of the UUID naming the folder the file
/// lies in (none for "paused-shares"), so a record copied to another folder never opens.

/// The box of `value` bound to `folderID`. Throws EncodingError and CryptoError.
QByteArray seal(const QJsonValue &value, const QByteArray &key, const std::optional<QUuid> &folderID);
/// The JSON inside `box`. Throws PairingFailure for a box shorter than 28 bytes, CryptoError
/// when it does not open, DecodingError for bad JSON.
QJsonValue open(const QByteArray &box, const QByteArray &key, const std::optional<QUuid> &folderID);

/// Reads and opens the file at `path`; FileError when it cannot be read.
QJsonValue read(const QString &path, const QByteArray &key, const std::optional<QUuid> &folderID);
/// Seals `value` and replaces the file at `path` in one step (mode 0600).
void writeAtomically(const QString &path, const QJsonValue &value, const QByteArray &key,
                     const std::optional<QUuid> &folderID);
/// Seals `value` and writes it over the file at `path` in place (mode 0600): for files in a
/// folder that is not part of the cache yet.
void writeInPlace(const QString &path, const QJsonValue &value, const QByteArray &key,
                  const std::optional<QUuid> &folderID);

} // namespace kivora::CacheSealedFile
