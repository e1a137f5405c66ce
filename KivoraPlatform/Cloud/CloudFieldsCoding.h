#pragma once

#include "KivoraPlatform/Cloud/CloudValue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivora::CloudFieldsCoding {

// The stored form of a record's fields: one JSON object, each value tagged with its type,
// {"name": {"t": "string", "v": "Ann"}}. Integers are written as decimal text so that all 64
// bits survive; doubles and dates as JSON numbers (shortest exact form); bytes as Base64;
// an asset as the name of the store's own file in the assets folder.

/// Assets must already carry their stored file names.
QJsonObject encodeValue(const CloudValue &value);
QJsonObject encode(const QMap<QString, CloudValue> &fields);
QByteArray toStored(const QJsonObject &fields);
/// toStored(encode(fields)), written directly when Qt would write every text as it is (no
/// escapes) and every number is finite.
QByteArray encodeStored(const QMap<QString, CloudValue> &fields);
QJsonObject fromStored(const QByteArray &stored);

/// Asset names are turned into paths inside `assetsFolder`. Throws CloudError (local) when
/// the stored form is not what encode wrote, or an asset name is not one the store makes.
CloudValue decodeValue(const QJsonObject &tagged, const QString &assetsFolder);
QMap<QString, CloudValue> decode(const QJsonObject &fields, const QString &assetsFolder);
/// decode(fromStored(stored)), keeping only `desiredKeys` when given, without building the
/// JSON document for text in the form toStored writes.
QMap<QString, CloudValue> decodeStored(const QByteArray &stored, const QString &assetsFolder,
                                       const std::optional<QStringList> &desiredKeys);

/// The stored file names of the asset values among `fields`.
QStringList assetNames(const QJsonObject &fields);
/// Whether `name` has the form of the store's own asset file names (32 hex digits).
bool isAssetName(const QString &name);

} // namespace kivora::CloudFieldsCoding
