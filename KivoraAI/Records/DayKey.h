#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QString>

namespace kivora {

/// "YYYY-MM-DD" of `date` in the Gregorian calendar and the time zone in force now: the
/// day under which usage is counted.
QString dayKey(Date date);

} // namespace kivora
