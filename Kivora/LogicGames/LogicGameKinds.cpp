/*
 * Ties the numbers QML sees to the core's puzzle kinds at compile time, and turns an id word into
 * such a number by way of the core's own JSON decoding.
 */
#include "Kivora/LogicGames/LogicGameKinds.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Puzzles/LogicGameKind.h"

namespace kivora {

// A round's `kind` is the core's case, which QML compares against these names.
static_assert(int(LogicGameKind::seating) == LogicGameKinds::Seating, "QML names the kinds in the core's order");
static_assert(int(LogicGameKind::mirrors) == LogicGameKinds::Mirrors, "QML names the kinds in the core's order");
static_assert(int(LogicGameKind::codeBreaker) == LogicGameKinds::CodeBreaker, "QML names the kinds in the core's order");
static_assert(int(LogicGameKind::nonogram) == LogicGameKinds::Nonogram, "QML names the kinds in the core's order");

int LogicGameKinds::fromID(const QString &id)
{
    try {
        return int(LogicGameKind::fromJson(id).value());
    } catch (const DecodingError &) {
        // The decoder reports an unknown word by throwing, and the exception must not travel on
        // into QML.
        return -1;
    }
}

} // namespace kivora
