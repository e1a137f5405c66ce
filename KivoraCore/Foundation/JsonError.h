#pragma once

#include "KivoraCore/Foundation/JsonPath.h"

#include <QJsonValue>
#include <QString>

#include <stdexcept>

namespace kivora {

/// A JSON value that does not fit the record it is decoded into. One wrong member fails
/// the whole record.
///
/// `what()` is the sentence shown to a person, as UTF-8: "未能读取数据，因为它的格式不正确。"
/// and, when there is one, the member in brackets. `codingPath()` names the member
/// ("profiles[2].avatar", empty for the value itself); `description()` says in English what
/// is wrong with it, for logs.
class DecodingError : public std::runtime_error {
public:
    static inline const QString sentence = QStringLiteral("未能读取数据，因为它的格式不正确。");

    DecodingError(const JsonPath &path, const QString &description);
    DecodingError(const QString &codingPath, const QString &description);

    /// "Expected a string but found a number instead."
    static DecodingError typeMismatch(const JsonPath &path, const QString &expected, const QJsonValue &found);

    const QString &codingPath() const { return m_codingPath; }
    const QString &description() const { return m_description; }

    /// The same error as seen from the value that contains this one at `outerPath`.
    DecodingError nestedIn(const JsonPath &outerPath) const;

private:
    QString m_codingPath;
    QString m_description;
};

/// A value that JSON cannot express (a non-finite number, an enum value missing from its
/// raw-value table). Always a fault of the program, never of the data. `what()` is the
/// sentence shown to a person; `description()` the English detail for logs.
class EncodingError : public std::runtime_error {
public:
    static inline const QString sentence = QStringLiteral("未能写入数据，因为它的格式不正确。");

    explicit EncodingError(const QString &description);

    const QString &description() const { return m_description; }

private:
    QString m_description;
};

} // namespace kivora
