#pragma once

#include "KivoraCore/Foundation/UuidText.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

/// Property lists through libplist: values as QVariant (QVariantMap for a dictionary,
/// QVariantList, QString, qint64, double, bool, QByteArray for data). Writing gives the
/// binary format; reading accepts the binary and the XML format. A value that does not
/// read, or a member of the wrong type, throws `DecodingError`.
namespace kivora::PropertyList {

QByteArray encodeBinary(const QVariantMap &dictionary);
/// Any top-level value.
QVariant decode(const QByteArray &bytes);
/// The top level must be a dictionary.
QVariantMap decodeDictionary(const QByteArray &bytes);

// Strict members of a decoded dictionary: a missing required key, or a value of another
// type, throws `DecodingError` naming the key. Optional members may be missing.
QString requiredText(const QVariantMap &dictionary, const QString &key);
std::optional<QString> optionalText(const QVariantMap &dictionary, const QString &key);
qint64 requiredInteger(const QVariantMap &dictionary, const QString &key);
std::optional<qint64> optionalInteger(const QVariantMap &dictionary, const QString &key);
QByteArray requiredData(const QVariantMap &dictionary, const QString &key);
QUuid requiredUuid(const QVariantMap &dictionary, const QString &key);
std::optional<QUuid> optionalUuid(const QVariantMap &dictionary, const QString &key);
QVariantList requiredArray(const QVariantMap &dictionary, const QString &key);
QVariantMap requiredDictionary(const QVariantMap &dictionary, const QString &key);
/// An array element (or other nested value) that must be a dictionary.
QVariantMap asDictionary(const QVariant &value, const QString &codingPath);

} // namespace kivora::PropertyList
