#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/JsonPath.h"

#include <QJsonValue>
#include <QStringView>

#include <optional>

namespace kivora::Json {

// Date forms other than the default (seconds since 2001), for the members that name one.
// Each is a coding strategy: `reader.required<Json::Iso8601>("at")`, `writer.set<Json::Iso8601>("at", at)`.

/// A number of seconds since 1970-01-01 00:00:00 UTC.
struct SecondsSince1970 {
    using Value = Date;
    static Date decode(const QJsonValue &json, const JsonPath &path);
    static QJsonValue encode(Date value);
};

/// A number of milliseconds since 1970-01-01 00:00:00 UTC.
struct MillisecondsSince1970 {
    using Value = Date;
    static Date decode(const QJsonValue &json, const JsonPath &path);
    static QJsonValue encode(Date value);
};

/// RFC 3339 text with whole seconds in UTC: "2024-03-10T08:30:00Z". Writing drops the
/// fraction of a second; reading also takes a numeric offset ("+08:00") and refuses
/// fractions of a second, as the internet date-time form does.
struct Iso8601 {
    using Value = Date;
    static Date decode(const QJsonValue &json, const JsonPath &path);
    static QJsonValue encode(Date value);
    /// The date `text` writes in this form, or nothing when it is not one.
    static std::optional<Date> fromText(QStringView text);
};

} // namespace kivora::Json
