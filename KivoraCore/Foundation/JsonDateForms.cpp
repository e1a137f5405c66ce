#include "KivoraCore/Foundation/JsonDateForms.h"

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace kivora::Json {

namespace {

/// Whole seconds since 1970 of an RFC 3339 date-time with whole seconds, if `text` is one.
std::optional<qint64> parseInternetDateTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt]([0-9]{2}):([0-9]{2}):([0-9]{2})(?:[Zz]|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    const int offsetHours = match.hasCaptured(7) ? number(8) : 0;
    const int offsetMinutes = match.hasCaptured(7) ? number(9) : 0;
    if (!date.isValid() || !time.isValid() || offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    const int offsetSign = match.capturedView(7) == u"-" ? -1 : 1;
    const qint64 localSeconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    return localSeconds - offsetSign * (offsetHours * 3600 + offsetMinutes * 60);
}

} // namespace

Date SecondsSince1970::decode(const QJsonValue &json, const JsonPath &path)
{
    return Date::fromUnixSeconds(JsonCoding<double>::decode(json, path));
}

QJsonValue SecondsSince1970::encode(Date value)
{
    return JsonCoding<double>::encode(value.unixSeconds());
}

Date MillisecondsSince1970::decode(const QJsonValue &json, const JsonPath &path)
{
    return Date::fromUnixSeconds(JsonCoding<double>::decode(json, path) / 1000.0);
}

QJsonValue MillisecondsSince1970::encode(Date value)
{
    return JsonCoding<double>::encode(value.unixSeconds() * 1000.0);
}

Date Iso8601::decode(const QJsonValue &json, const JsonPath &path)
{
    const std::optional<qint64> seconds = parseInternetDateTime(JsonCoding<QString>::decode(json, path));
    if (!seconds)
        throw DecodingError(path, QStringLiteral("Expected date string to be ISO8601-formatted."));
    return Date::fromUnixSeconds(double(*seconds));
}

QJsonValue Iso8601::encode(Date value)
{
    // Years 1 to 9999 lie within ±4e11 seconds of 1970; the bound also keeps the cast defined.
    const double seconds = std::floor(value.unixSeconds());
    const QDateTime dateTime = std::abs(seconds) < 4e11 ? QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC)
                                                        : QDateTime();
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    if (!dateTime.isValid() || date.year() < 1 || date.year() > 9999) {
        throw EncodingError("Date " + QString::number(value.secondsSinceReferenceDate(), 'g', 17)
                            + " has no four-digit year for ISO 8601 text.");
    }
    return QJsonValue(QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", date.year(), date.month(), date.day(),
                                        time.hour(), time.minute(), time.second()));
}

} // namespace kivora::Json
