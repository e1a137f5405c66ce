/*
 * Writes an instant as Chinese text with ICU. Each pair of styles is turned into a skeleton, and
 * from that into a pattern kept in a table for the whole run. Each call then builds its own
 * formatter from the stored pattern, with a Gregorian calendar in the requested zone. ICU reports
 * errors through status codes, which checkIcu turns into exceptions.
 */
#include "KivoraCore/Foundation/ChineseDateFormat.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucal.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

namespace kivora {

namespace {

constexpr char localeIdentifier[] = "zh_Hans_CN";
// Both counts rely on Complete being the last enumerator and on values running from 0 without
// gaps, since the styles index the pattern table directly.
constexpr int dateStyleCount = int(DateStyle::Complete) + 1;
constexpr int timeStyleCount = int(TimeStyle::Complete) + 1;

const icu::Locale &icuChineseLocale()
{
    static const icu::Locale locale(localeIdentifier);
    return locale;
}

const char *dateSkeleton(DateStyle style)
{
    switch (style) {
    case DateStyle::Omitted: return "";
    case DateStyle::Numeric: return "yMd";
    case DateStyle::Abbreviated: return "yMMMd";
    case DateStyle::Long: return "yMMMMd";
    case DateStyle::Complete: return "yMMMMEEEEd";
    }
    return "";
}

// "j" asks ICU for the hour form the locale prefers, so the skeleton does not fix a 12 or 24 hour
// clock.
const char *timeSkeleton(TimeStyle style)
{
    switch (style) {
    case TimeStyle::Omitted: return "";
    case TimeStyle::Shortened: return "jmm";
    case TimeStyle::Standard: return "jmmss";
    case TimeStyle::Complete: return "jmmssz";
    }
    return "";
}

// U_FAILURE is false for ICU's warnings, such as a fallback to another locale's data, so those
// pass.
void checkIcu(UErrorCode status, const char *step)
{
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("Chinese date formatting: ") + step + " failed: " + u_errorName(status));
}

using PatternTable = std::array<std::array<icu::UnicodeString, timeStyleCount>, dateStyleCount>;

/// The pattern of every pair of styles, worked out once: the pattern generator is slow to
/// create and may not be shared between threads, the finished patterns may.
const icu::UnicodeString &pattern(DateStyle dateStyle, TimeStyle timeStyle)
{
    // Initialisation of a local static is thread-safe; if it throws, the next call tries again.
    static const PatternTable table = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuChineseLocale(), status));
        checkIcu(status, "creating the pattern generator");
        PatternTable patterns;
        for (int d = 0; d < dateStyleCount; ++d) {
            for (int t = 0; t < timeStyleCount; ++t) {
                std::string skeleton = std::string(dateSkeleton(DateStyle(d))) + timeSkeleton(TimeStyle(t));
                if (skeleton.empty())
                    skeleton = std::string(dateSkeleton(DateStyle::Numeric)) + timeSkeleton(TimeStyle::Shortened);
                // Date and time go in as one skeleton, e.g. "yMMMd" and "jmm" as "yMMMdjmm", so
                // that ICU joins them in the locale's way.
                patterns[d][t] = generator->getBestPattern(icu::UnicodeString(skeleton.c_str(), -1, US_INV), status);
                checkIcu(status, "finding a pattern");
            }
        }
        return patterns;
    }();
    return table[int(dateStyle)][int(timeStyle)];
}

// The caller owns the returned zone.
icu::TimeZone *icuTimeZone(const QTimeZone &zone, Date date)
{
    const icu::UnicodeString id = icu::UnicodeString::fromUTF8(zone.id().toStdString());
    std::unique_ptr<icu::TimeZone> known(icu::TimeZone::createTimeZone(id));
    icu::UnicodeString knownId;
    // createTimeZone answers an unknown identifier with a GMT zone named UCAL_UNKNOWN_ZONE_ID, not
    // with null, so only the name reveals the miss.
    if (known->getID(knownId) != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID, -1, US_INV))
        return known.release();
    // The offset is the one in force at `date`, so this zone must not be reused for other dates.
    // ICU counts in milliseconds: UTC+5:30 is 19800 s, passed as 19800000.
    const int offsetSeconds = zone.isValid() ? zone.offsetFromUtc(date.toDateTime()) : 0;
    return new icu::SimpleTimeZone(offsetSeconds * 1000, id);
}

QString toQString(const icu::UnicodeString &text)
{
    // Both sides use 16-bit UTF-16 units. The length is passed because the buffer need not end in
    // a null.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

const QLocale &chineseLocale()
{
    static const QLocale locale(QString::fromLatin1(localeIdentifier));
    return locale;
}

QString chineseFormatted(Date date, DateStyle dateStyle, TimeStyle timeStyle, const QTimeZone &timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(pattern(dateStyle, timeStyle), icuChineseLocale(), status);
    checkIcu(status, "creating the formatter");
    // The calendar takes ownership of the zone and the formatter that of the calendar, so neither
    // is deleted here.
    format.adoptCalendar(new icu::GregorianCalendar(icuTimeZone(timeZone, date), icuChineseLocale(), status));
    checkIcu(status, "creating the calendar");
    format.setContext(UDISPCTX_CAPITALIZATION_NONE, status);
    checkIcu(status, "setting the capitalisation context");

    icu::UnicodeString text;
    format.format(date.unixSeconds() * 1000.0, text);
    return toQString(text);
}

} // namespace kivora
