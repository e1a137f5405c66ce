/*
 * Turns a mirror puzzle round into what a board view shows and turns clicks back into moves.
 * Everything is derived on demand from the stored round: the beam is traced from the layout and
 * the flipped mirrors, its lit stars feed the face of each cell, and the faces are packed into
 * maps for QML. Nothing is cached, so replacing the round is enough to refresh it all. A click
 * emits a move and leaves the round as it is; the board changes once a new round is set.
 */
#include "Kivora/LogicGames/MirrorLightBoardModel.h"

#include "KivoraCore/Puzzles/MirrorPuzzle.h"

#include <QVariantMap>

namespace kivora {

namespace {

// Cells are numbered row by row from 0 and spoken from 1: cell 7 on a board of size 5 is row 7 / 5
// + 1 = 2, column 7 % 5 + 1 = 3. The size must not be 0.
QString mirrorCellPlace(int cell, int size)
{
    return QStringLiteral("第 %1 行，第 %2 列").arg(cell / size + 1).arg(cell % size + 1);
}

// The names run clockwise from up, in step with the "^>v<" string the caller searches, so the two
// orders must change together. The direction must be 0 to 3, as it indexes the list directly.
MirrorCellFace mirrorLampFace(int direction)
{
    static const QStringList names{QStringLiteral("向上照的灯"), QStringLiteral("向右照的灯"),
                                   QStringLiteral("向下照的灯"), QStringLiteral("向左照的灯")};
    MirrorCellFace face{QStringLiteral("MirrorLantern"), 0.75, false, names.at(direction)};
    face.lampDirection = direction;
    return face;
}

} // namespace

MirrorCellFace MirrorCellFace::of(const MirrorLayout &layout, int cell, const QSet<int> &flipped, const QSet<int> &lit)
{
    const QChar tile = layout.tiles.at(cell);
    MirrorCellFace face;
    switch (tile.unicode()) {
    case '.':
        face = {QString(), 0, false, QStringLiteral("空地"), true};
        break;
    case '#':
        face = {QStringLiteral("MirrorWall"), 0.86, false, QStringLiteral("石墙")};
        break;
    case '*':
        face = lit.contains(cell) ? MirrorCellFace{QStringLiteral("MirrorLitStar"), 0.66, false, QStringLiteral("已点亮的星星")}
                                  : MirrorCellFace{QStringLiteral("MirrorStar"), 0.66, false, QStringLiteral("未点亮的星星")};
        break;
    case '^':
    case '>':
    case 'v':
    case '<':
        face = mirrorLampFace(QStringLiteral("^>v<").indexOf(tile));
        break;
    case 'a':
    case 'b': {
        const bool slash = layout.isSlash(cell, flipped);
        // One picture serves both slants: the slash is drawn as it is and the backslash is its
        // mirror image. The slant comes from the layout and the flipped set together, not from the
        // tile letter alone.
        face = {QStringLiteral("MirrorReflector"), 0.85, !slash, slash ? QStringLiteral("斜杠镜") : QStringLiteral("反斜杠镜")};
        face.turnable = true;
        break;
    }
    case 'P':
        face = {QStringLiteral("MirrorPrism"), 0.78, false, QStringLiteral("斜杠分光镜")};
        break;
    case 'Q':
        face = {QStringLiteral("MirrorPrism"), 0.78, true, QStringLiteral("反斜杠分光镜")};
        break;
    default:
        face = {QString(), 0, false, QStringLiteral("空地")};
        break;
    }
    // Added after the switch so that every kind of cell gets its place in front of its name.
    face.accessibleName = mirrorCellPlace(cell, layout.size) + QStringLiteral("，") + face.accessibleName;
    return face;
}

MirrorLightBoardModel::MirrorLightBoardModel(QObject *parent) : QObject(parent) {}

void MirrorLightBoardModel::setRound(const LogicRoundValue &round)
{
    if (round == m_round)
        return;
    m_round = round;
    emit roundChanged();
}

int MirrorLightBoardModel::size() const
{
    const MirrorLayout *layout = m_round.mirrorLayout();
    return layout ? layout->size : 0;
}

bool MirrorLightBoardModel::lightOn() const
{
    const MirrorPuzzle *puzzle = m_round.puzzle<MirrorPuzzle>();
    return puzzle && puzzle->lightOn;
}

QSet<int> MirrorLightBoardModel::flipped() const
{
    const MirrorPuzzle *puzzle = m_round.puzzle<MirrorPuzzle>();
    return puzzle ? puzzle->flipped : QSet<int>();
}

MirrorLayout::Beam MirrorLightBoardModel::beam() const
{
    const MirrorLayout *layout = m_round.mirrorLayout();
    if (!layout || !lightOn())
        return {};
    return layout->trace(flipped());
}

QList<MirrorCellFace> MirrorLightBoardModel::faces() const
{
    QList<MirrorCellFace> faces;
    const MirrorLayout *layout = m_round.mirrorLayout();
    // Refuses a layout whose tile count doesn't fit a square board, for example 24 tiles at size
    // 5, because the row and column arithmetic would no longer match.
    if (!layout || layout->tiles.size() != layout->size * layout->size)
        return faces;
    // Both sets are fetched once before the loop; calling beam() per cell would trace the light
    // again each time.
    const QSet<int> turned = flipped();
    const QSet<int> lit = beam().litStars;
    for (int cell = 0; cell < layout->tiles.size(); ++cell)
        faces.append(MirrorCellFace::of(*layout, cell, turned, lit));
    return faces;
}

QVariantList MirrorLightBoardModel::cells() const
{
    QVariantList cells;
    for (const MirrorCellFace &face : faces()) {
        cells.append(QVariantMap{{QStringLiteral("picture"), face.picture},
                                 {QStringLiteral("side"), face.side},
                                 {QStringLiteral("mirrored"), face.mirrored},
                                 {QStringLiteral("accessibleName"), face.accessibleName},
                                 {QStringLiteral("hidden"), face.hidden},
                                 {QStringLiteral("turnable"), face.turnable},
                                 {QStringLiteral("lampDirection"), face.lampDirection}});
    }
    return cells;
}

void MirrorLightBoardModel::click(int cell)
{
    const MirrorLayout *layout = m_round.mirrorLayout();
    if (layout && layout->canRotate(cell))
        emit move(LogicMoveValue(LogicMove::rotate(cell)));
}

} // namespace kivora
