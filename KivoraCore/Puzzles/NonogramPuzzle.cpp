/*
 * Keeps the marks on a nonogram grid together with a history that can reverse them. `paint` stores
 * the old mark of each cell it changes as one stroke, and `undo` pops the latest stroke and writes
 * those marks back. Both rely on indices lying inside `cells`, which `paint` checks for new
 * strokes and `fromJson` for loaded ones.
 */
#include "KivoraCore/Puzzles/NonogramPuzzle.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

NonogramPuzzle NonogramPuzzle::fresh(int size)
{
    return {QList<NonogramMark>(size * size, NonogramMark::blank), {}};
}

bool NonogramPuzzle::paint(const QList<int> &indices, NonogramMark mark)
{
    // Checks the whole list before the first write, so a bad index cannot leave a stroke half
    // applied.
    if (std::any_of(indices.begin(), indices.end(), [this](int i) { return i < 0 || i >= cells.size(); }))
        return false;
    QList<Change> changes;
    for (int index : indices) {
        // Also absorbs duplicates: for indices 3, 3 the second 3 already carries the mark, so a
        // stroke records a cell at most once and `undo` may restore its cells in any order.
        if (cells[index] == mark)
            continue;
        changes.append({index, cells[index]});
        cells[index] = mark;
    }
    if (changes.isEmpty())
        return false;
    strokes.append(changes);
    return true;
}

bool NonogramPuzzle::undo()
{
    if (strokes.isEmpty())
        return false;
    for (const Change &change : strokes.takeLast())
        cells[change.index] = change.before;
    return true;
}

bool NonogramPuzzle::isSolved(const QList<bool> &pattern) const
{
    // Must come first, since the loop indexes `pattern` by the positions of `cells`.
    if (cells.size() != pattern.size())
        return false;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // A cross counts like a blank here, so crosses are optional for solving.
        if ((cells[i] == NonogramMark::ink) != pattern[i])
            return false;
    }
    return true;
}

NonogramPuzzle::Change NonogramPuzzle::Change::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<int>("index"), json.required<NonogramMark>("before")};
}

QJsonValue NonogramPuzzle::Change::toJson() const
{
    return Json::ObjectWriter().set("index", index).set("before", before).object();
}

NonogramPuzzle NonogramPuzzle::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    NonogramPuzzle puzzle{json.required<QList<NonogramMark>>("cells"), json.required<QList<QList<Change>>>("strokes")};
    // Undo writes into the recorded cells: a damaged history must not reach outside the grid.
    for (const QList<Change> &stroke : puzzle.strokes) {
        for (const Change &change : stroke) {
            if (change.index < 0 || change.index >= puzzle.cells.size())
                throw DecodingError(json.path(), QStringLiteral("数织存档的笔画超出了画布。"));
        }
    }
    return puzzle;
}

QJsonValue NonogramPuzzle::toJson() const
{
    return Json::ObjectWriter().set("cells", cells).set("strokes", strokes).object();
}

} // namespace kivora
