#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QString>
#include <QStringView>

/// The text form of dates in DATETIME columns: "YYYY-MM-DD HH:MM:SS.SSS" in UTC.
///
/// Fixed-width fields make the texts of years 0001 to 9999 sort in time order, so queries
/// may compare them as text.
namespace kivora::DatabaseDate {

/// The date rounded to the nearest millisecond. Throws DatabaseError for a date that is not
/// finite or lies outside the years 0001 to 9999.
QString toText(Date date);

/// Reads "YYYY-MM-DD HH:MM:SS.SSS" or, as CURRENT_TIMESTAMP writes it, "YYYY-MM-DD HH:MM:SS".
/// Throws DatabaseError for any other text or an impossible date or time.
Date fromText(QStringView text);

} // namespace kivora::DatabaseDate
