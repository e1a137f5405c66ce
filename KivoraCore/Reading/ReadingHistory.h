#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Reading/ReadingSession.h"
#include "KivoraCore/Typing/RoundResult.h"

#include <QList>

namespace kivora {

/// What reading practice reads of a child's learning history in one database read: the
/// reading sessions and the typing rounds with their completion times, pair by pair.
struct ReadingHistory {
    QList<ReadingSession> readingSessions;
    QList<RoundResult> rounds;
    QList<Date> completedAt;
};

} // namespace kivora
