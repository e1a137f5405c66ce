/*
 * Folds a word's answers into one running state and tells from it whether the word is due.
 */
#include "KivoraCore/Vocabulary/VocabularyProgress.h"

namespace kivora {

namespace {
constexpr double secondsPerDay = 86400;
}

void VocabularyProgress::fold(Date date, const QString &day, bool correct, std::optional<qint64> stage)
{
    if (stage == 2)
        mastered = true;
    else if (stage == 1)
        learned = date;
    // Text order is date order for "yyyy-MM-dd", and the initial empty day sorts first.
    if (day > lastDay)
        lastDay = day;
    needsPractice = !(correct && stage);
}

bool VocabularyProgress::isDue(const QString &day, Date now) const
{
    // Learned at 20:00, a word still waits at 08:00 the next day: only 43,200 s have passed.
    return !mastered && lastDay < day && (!learned || now.secondsSince(*learned) >= secondsPerDay);
}

} // namespace kivora
