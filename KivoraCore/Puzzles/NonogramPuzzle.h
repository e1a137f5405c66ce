#pragma once

#include "KivoraCore/Foundation/JsonCoding.h"

#include <QJsonValue>
#include <QList>

namespace kivora {

/// The mark of a nonogram cell; in JSON 0, 1 and 2.
enum class NonogramMark { blank, ink, cross };

constexpr auto jsonRawValues(NonogramMark)
{
    using M = NonogramMark;
    return Json::rawValues<M, qint64>({{M::blank, 0}, {M::ink, 1}, {M::cross, 2}});
}

/// The child's marks on a nonogram and the strokes that made them, for undo.
struct NonogramPuzzle {
    /// One cell changed by a stroke, with its mark before.
    struct Change {
        int index = 0;
        NonogramMark before = NonogramMark::blank;

        static Change fromJson(const QJsonValue &value);
        QJsonValue toJson() const;
        bool operator==(const Change &) const = default;
    };

    /// Row-major marks.
    QList<NonogramMark> cells;
    /// One entry per stroke, oldest first; each lists the cells it changed in order.
    QList<QList<Change>> strokes;

    /// `size` × `size` blank cells, no strokes.
    static NonogramPuzzle fresh(int size);

    /// Gives the listed cells `mark` as one stroke; false (nothing changes) when an index
    /// lies outside the cells or no listed cell changes.
    bool paint(const QList<int> &indices, NonogramMark mark);
    bool canUndo() const { return !strokes.isEmpty(); }
    /// Takes back the last stroke; false without strokes.
    bool undo();
    /// As many cells as `pattern`, inked exactly where it is true.
    bool isSolved(const QList<bool> &pattern) const;

    /// Throws DecodingError for missing keys, marks other than 0 to 2, and changes that name
    /// cells outside the grid.
    static NonogramPuzzle fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const NonogramPuzzle &) const = default;
};

} // namespace kivora
