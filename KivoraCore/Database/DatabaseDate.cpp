/*
 * Converts dates to and from fixed-width UTC text, going through whole milliseconds and shifting
 * between the 2001 reference date and the Unix epoch. Both directions throw a DatabaseError for
 * what the format cannot hold.
 */
#include "KivoraCore/Database/DatabaseDate.h"

#include "KivoraCore/Database/DatabaseError.h"

#include <QDateTime>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>

namespace kivora::DatabaseDate {

namespace {

// 2001-01-01 00:00:00 UTC in Unix time: 11,323 days of 86,400,000 milliseconds.
constexpr qint64 referenceDateUnixMilliseconds = 978307200000;

// Milliseconds since 2001 of 0001-01-01 00:00:00.000 and of 10000-01-01 00:00:00.000 (UTC).
constexpr double earliestMilliseconds = -63113904000000.0;
// Exclusive: the last date accepted is 9999-12-31 23:59:59.999.
constexpr double endMilliseconds = 252423993600000.0;

[[noreturn]] void fail(const QString &message)
{
    throw DatabaseError(SQLITE_MISMATCH, message);
}

} // namespace

QString toText(Date date)
{
    // Rounding comes before the range check, so a date that rounds up to year 10000 is refused.
    // 1.2344 seconds become 1234 and end as "2001-01-01 00:00:01.234".
    const double milliseconds = std::round(date.secondsSinceReferenceDate() * 1000.0);
    // Written as a negation because comparisons with NaN are false; it also keeps the cast below
    // within range.
    if (!(milliseconds >= earliestMilliseconds && milliseconds < endMilliseconds))
        fail(QStringLiteral("date outside the years 0001 to 9999: %1 seconds since 2001")
                 .arg(date.secondsSinceReferenceDate()));
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(milliseconds) + referenceDateUnixMilliseconds, Qt::UTC);
    const QDate day = utc.date();
    const QTime time = utc.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", day.year(), day.month(), day.day(),
                             time.hour(), time.minute(), time.second(), time.msec());
}

Date fromText(QStringView text)
{
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})(?:\\.([0-9]{3}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    // Missing milliseconds leave an empty capture, which toInt reads as 0.
    const auto field = [&match](int index) { return match.capturedView(index).toInt(); };
    // Text that does not match gives an invalid day and time, so one check covers it and
    // impossible dates such as 2023-02-29.
    const QDate day = match.hasMatch() ? QDate(field(1), field(2), field(3)) : QDate();
    const QTime time = match.hasMatch() ? QTime(field(4), field(5), field(6), field(7)) : QTime();
    if (!day.isValid() || !time.isValid())
        fail(QStringLiteral("not a date of the form YYYY-MM-DD HH:MM:SS.SSS: \"%1\"").arg(text));
    const qint64 unixMilliseconds = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
    return Date(static_cast<double>(unixMilliseconds - referenceDateUnixMilliseconds) / 1000.0);
}

} // namespace kivora::DatabaseDate
