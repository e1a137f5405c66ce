#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/FreeVideoTally.h"
#include "KivoraCore/Wallet/WalletLedger.h"

#include <QDate>
#include <QDateTime>

namespace kivora::WalletLedger {

namespace {

/// The family day of `date` as an interval of the family calendar: from its first instant
/// (later than midnight where a clock change skips midnight) to the next day's.
std::optional<DateInterval> familyDayInterval(const RewardRules &rules, Date date)
{
    // The day's key text, so that the interval always contains the day the rules name.
    const QDate day = QDate::fromString(rules.familyDay(date), Qt::ISODate);
    const QDateTime start = day.startOfDay(rules.familyCalendar());
    const QDateTime end = day.addDays(1).startOfDay(rules.familyCalendar());
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    const Date startDate = Date::fromUnixSeconds(double(start.toSecsSinceEpoch()));
    return DateInterval{startDate, Date::fromUnixSeconds(double(end.toSecsSinceEpoch())).secondsSince(startDate)};
}

} // namespace

FreeVideoUsage freeVideoUsage(Database &database, const RewardRules &rules, Date date, bool *recordDamaged)
{
    const std::optional<DateInterval> familyDay = familyDayInterval(rules, date);
    if (!familyDay)
        throw PairingFailure(QStringLiteral("无法确定家庭日期。"));
    const qint64 limitMinutes = rules.freeVideoLimit();
    const FreeVideoTally::DayTime watched =
        FreeVideoTally::watched(rules.familyDay(date), limitMinutes * 60000, database);
    if (recordDamaged)
        *recordDamaged = watched.damaged;
    return {*familyDay, watched.milliseconds, limitMinutes};
}

void markFreeVideoDayUsedUp(Database &database, const RewardRules &rules, Date date)
{
    FreeVideoTally::markUsedUpIfDamaged(rules.familyDay(date), database);
}

} // namespace kivora::WalletLedger
