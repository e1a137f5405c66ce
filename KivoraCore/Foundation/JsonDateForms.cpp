/*
 * Converts JSON numbers and text to Date values and back, with one decode and encode pair per
 * form. The numeric forms leave the type check to JsonCoding<double> and only scale the result.
 * The text form runs through fromText into a hand-written parser that gives whole seconds or
 * nothing; decode turns nothing into a DecodingError at the path. Writing goes through QDateTime
 * in UTC and throws EncodingError for a year outside 1 to 9999.
 */
#include "KivoraCore/Foundation/JsonDateForms.h"

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QDateTime>

#include <cmath>

namespace kivora::Json {

namespace {

/// The number written by the `count` ASCII digits at `at` of `text`, or -1 when one of
/// them is no digit. Read by hand: the journal reads a date on every line it shows.
int internetDateNumber(QStringView text, qsizetype at, qsizetype count)
{
    int number = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t digit = text[i].unicode();
        // A sign or a space ends the number here too, so "+8" gives -1 rather than 8.
        if (digit < u'0' || digit > u'9')
            return -1;
        number = number * 10 + (digit - u'0');
    }
    return number;
}

/// Whole seconds since 1970 of an RFC 3339 date-time with whole seconds
/// ("2024-03-10T08:30:00Z", "…+08:00"), if `text` is one. Like a pattern's end anchor, one
/// line feed after it is allowed.
std::optional<qint64> parseInternetDateTime(QStringView text)
{
    if (text.endsWith(u'\n'))
        text.chop(1);
    constexpr qsizetype zoneAt = 19;
    // Only 20 characters (ending in a zone letter) or 25 (ending like "+08:00") pass, which keeps
    // every fixed index below inside the text. It also turns away most fractions of a second; one
    // that happens to give 25 characters fails at the zone sign.
    if (text.size() != zoneAt + 1 && text.size() != zoneAt + 6)
        return std::nullopt;
    const auto separatorAt = [&](qsizetype at, char16_t separator) { return text[at] == separator; };
    if (!separatorAt(4, u'-') || !separatorAt(7, u'-') || !(separatorAt(10, u'T') || separatorAt(10, u't'))
        || !separatorAt(13, u':') || !separatorAt(16, u':'))
        return std::nullopt;
    const int year = internetDateNumber(text, 0, 4);
    const int month = internetDateNumber(text, 5, 2);
    const int day = internetDateNumber(text, 8, 2);
    const int hour = internetDateNumber(text, 11, 2);
    const int minute = internetDateNumber(text, 14, 2);
    const int second = internetDateNumber(text, 17, 2);
    int offsetSeconds = 0;
    if (text.size() == zoneAt + 1) {
        if (!separatorAt(zoneAt, u'Z') && !separatorAt(zoneAt, u'z'))
            return std::nullopt;
    } else {
        const bool east = separatorAt(zoneAt, u'+');
        if ((!east && !separatorAt(zoneAt, u'-')) || !separatorAt(zoneAt + 3, u':'))
            return std::nullopt;
        const int offsetHours = internetDateNumber(text, zoneAt + 1, 2);
        const int offsetMinutes = internetDateNumber(text, zoneAt + 4, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        // Positive east of UTC: "+08:00" gives 28800, "-05:30" gives -19800.
        offsetSeconds = (east ? 1 : -1) * (offsetHours * 3600 + offsetMinutes * 60);
    }
    const QDate date(year, month, day);
    // The year needs its own test because QDate accepts negative years, so a -1 for bad digits
    // would pass as a real one. QTime::isValid refuses -1 by itself, and also second 60, so a leap
    // second does not parse.
    if (year < 0 || month < 0 || day < 0 || !date.isValid() || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    constexpr qint64 julianDayOf1970 = 2440588;
    // The offset is subtracted to get UTC: "1970-01-02T00:00:00+08:00" is 86400 local seconds,
    // less 28800, so 57600.
    const qint64 localSeconds = (date.toJulianDay() - julianDayOf1970) * 86400 + hour * 3600 + minute * 60 + second;
    return localSeconds - offsetSeconds;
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
    const std::optional<Date> date = fromText(JsonCoding<QString>::decode(json, path));
    if (!date)
        throw DecodingError(path, QStringLiteral("Expected date string to be ISO8601-formatted."));
    return *date;
}

std::optional<Date> Iso8601::fromText(QStringView text)
{
    const std::optional<qint64> seconds = parseInternetDateTime(text);
    if (!seconds)
        return std::nullopt;
    return Date::fromUnixSeconds(double(*seconds));
}

QJsonValue Iso8601::encode(Date value)
{
    // Years 1 to 9999 lie within ±4e11 seconds of 1970; the bound also keeps the cast defined.
    const double seconds = std::floor(value.unixSeconds());
    // The floor above rounds towards the past on both sides of 1970: -0.5 becomes -1 and is
    // written as 23:59:59 on 1969-12-31, where a bare cast would give 0. NaN and infinity fail the
    // comparison, leaving a null QDateTime that is refused below.
    const QDateTime dateTime = std::abs(seconds) < 4e11 ? QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC)
                                                        : QDateTime();
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    if (!dateTime.isValid() || date.year() < 1 || date.year() > 9999) {
        throw EncodingError("Date " + QString::number(value.secondsSinceReferenceDate(), 'g', 17)
                            + " has no four-digit year for ISO 8601 text.");
    }
    // Zero padding keeps the text at the fixed width the parser demands; year 33 is written
    // "0033".
    return QJsonValue(QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", date.year(), date.month(), date.day(),
                                        time.hour(), time.minute(), time.second()));
}

} // namespace kivora::Json
