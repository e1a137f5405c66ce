#include "Kivora/LogicGames/LogicGameKinds.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Puzzles/LogicGameKind.h"

namespace kivora {

static_assert(int(LogicGameKind::nonogram) == LogicGameKinds::Nonogram, "QML names the kinds in the core's order");

int LogicGameKinds::fromID(const QString &id)
{
    try {
        return int(LogicGameKind::fromJson(id).value());
    } catch (const DecodingError &) {
        return -1;
    }
}

} // namespace kivora
