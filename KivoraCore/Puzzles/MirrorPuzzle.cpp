/*
 * Saves the turned mirrors and the light switch of a mirror puzzle, and reads them back; a cell
 * listed twice is kept once.
 */
#include "KivoraCore/Puzzles/MirrorPuzzle.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <algorithm>

namespace kivora {

MirrorPuzzle MirrorPuzzle::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    const QList<int> flipped = json.required<QList<int>>("flipped");
    return {QSet<int>(flipped.begin(), flipped.end()), json.required<bool>("lightOn")};
}

QJsonValue MirrorPuzzle::toJson() const
{
    QList<int> cells(flipped.begin(), flipped.end());
    // A QSet has no fixed order, so sorting gives equal puzzles the same JSON: {9, 4} is always
    // written as 4, 9.
    std::sort(cells.begin(), cells.end());
    return Json::ObjectWriter().set("flipped", cells).set("lightOn", lightOn).object();
}

} // namespace kivora
