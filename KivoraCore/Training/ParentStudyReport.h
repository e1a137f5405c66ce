#pragma once

#include "KivoraCore/Training/StudyBrief.h"
#include "KivoraCore/Training/TypingDay.h"

#include <QList>
#include <QTimeZone>

namespace kivora {

/// What the parent's study brief page shows: the week's brief, the typing trend and the
/// family time zone both were cut in.
struct ParentStudyReport {
    StudyBrief brief;
    QList<TypingDay> trend;
    QTimeZone timeZone;
};

} // namespace kivora
