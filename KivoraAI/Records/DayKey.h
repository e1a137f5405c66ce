#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QString>
#include <QTimeZone>

namespace kivora {

/// "YYYY-MM-DD" of `date` in the Gregorian calendar and the time zone in force now.
QString dayKey(Date date);
/// "YYYY-MM-DD" of `date` in the Gregorian calendar and `zone`: with the family's zone, the
/// day under which usage is counted.
QString dayKey(Date date, const QTimeZone &zone);

} // namespace kivora
