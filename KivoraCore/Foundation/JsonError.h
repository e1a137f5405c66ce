#pragma once

#include "KivoraCore/Foundation/JsonPath.h"

#include <QJsonValue>
#include <QString>

#include <stdexcept>

namespace kivora {

/// A JSON value that does not fit the record it is decoded into. One wrong member fails
/// the whole record.
///
/// `codingPath()` names the member ("profiles[2].avatar", empty for the value itself);
/// `what()` is the path and the description as UTF-8.
class DecodingError : public std::runtime_error {
public:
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
/// raw-value table). Always a fault of the program, never of the data.
class EncodingError : public std::runtime_error {
public:
    explicit EncodingError(const QString &description);
};

} // namespace kivora
