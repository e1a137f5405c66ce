#include "KivoraCore/Puzzles/MirrorLayout.h"

#include <array>

namespace kivora {

namespace {

const QString mirrorLamps = QStringLiteral("^>v<");
/// Column and row step of each direction: up, right, down, left.
constexpr std::array<std::pair<int, int>, 4> mirrorSteps{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};

QList<MirrorLayout> mirrorLevels(const QList<QStringList> &grids)
{
    QList<MirrorLayout> levels;
    for (const QStringList &rows : grids)
        levels.append(MirrorLayout(rows));
    return levels;
}

/// The grids of each difficulty in table order. In each, no star is lit while nothing is
/// turned, and exactly one smallest set of turns lights every star.
QList<MirrorLayout> makeMirrorLevels(ComputerDifficulty difficulty)
{
    switch (difficulty) {
    case ComputerDifficulty::low:
        return mirrorLevels({
            {"v...", "a.*.", "#...", "#..#"},
        {".a..", ".b*.", ".^..", "...."}, // 1 turns of 2 mirrors
        {".*..", "...#", ">b..", "a..."}, // 1 turns of 2 mirrors
        {"a...", "....", ".v..", ".a.*"}, // 1 turns of 2 mirrors
        {"..bb", "...*", "..^.", "...."}, // 1 turns of 2 mirrors
        });
    case ComputerDifficulty::medium:
        return mirrorLevels({
            {"#*b.<", ".bb..", "##...", ".....", "#...."},
        {"..#b#", "....#", "#...a", "*.a.a", ".#^.."}, // 1 turns of 4 mirrors
        {".#*aa", ".....", "...^.", "a#.#.", "b.##."}, // 1 turns of 4 mirrors
        {"b*...", ".....", "b<...", ".....", "...aa"}, // 1 turns of 4 mirrors
        {"#...b", "..#..", ".v..#", ".a*..", "#a.#b"}, // 1 turns of 4 mirrors
        {"*.abb", ".....", "..^#.", "....#", "...a."}, // 1 turns of 4 mirrors
        {"bb*b.", "..a<.", ".....", ".....", "....."}, // 1 turns of 4 mirrors
        {".....", "...a.", ".....", "b.*..", ">.bb#"}, // 1 turns of 4 mirrors
        {"..b.*", ">.b#.", ".....", ".bb..", "....."}, // 2 turns of 4 mirrors
        {"b....", "..v..", ".#ab.", ".....", "...a*"}, // 2 turns of 4 mirrors
        });
    case ComputerDifficulty::high:
        break;
    }
    return mirrorLevels({
        {"...#..", "*.....", "a.P.b#", "b.b...", "*.#..#", ".#..^."},
        {"b..b..", "....b.", "Q*.b<a", "......", "a....*", "...#.."}, // 2 turns of 6 mirrors
        {"a*....", "....#.", "...b.<", "b.....", ".a.P..", "a..*.b"}, // 2 turns of 6 mirrors
        {"...b..", "v.*...", "......", ".#..ab", "a.Pb..", "..ba.*"}, // 2 turns of 7 mirrors
        {"..bb*a", ".b....", ".....*", "......", "...P.a", "a.>b#."}, // 2 turns of 7 mirrors
        {"......", "..aa..", "..*.>a", "...b.P", "...bb*", ".b...."}, // 2 turns of 7 mirrors
        {"..#.a.", "a....b", ".*.P.b", ".....#", "...*bv", "b....b"}, // 2 turns of 7 mirrors
        {"......", "#.....", "b.<b*.", "bQ.b##", ".b*...", "......"}, // 3 turns of 5 mirrors
        {"......", "b.a...", "a...Q*", "..^a*.", ".#a..a", "......"}, // 3 turns of 6 mirrors
        {"..av..", ".bab..", "......", ".bP...", ".b..*.", ".*b..."}, // 3 turns of 7 mirrors
        {"ab.a.b", "...*.*", ".P...a", "......", ".a.<b.", "..#..."}, // 3 turns of 7 mirrors
        {"#.....", "...#..", "..bab*", "...^.*", ".#b.Pa", ".b.#.a"}, // 3 turns of 7 mirrors
        {".#a...", ".*.a#.", ".a..a.", "..aQ<.", "#.aa..", "...*.."}, // 3 turns of 7 mirrors
        {".b....", "b*.b.a", "..#...", "P....*", "a...a.", "...>b."}, // 4 turns of 7 mirrors
        {"......", "#.v...", "*..*..", ".b.Q..", "a.aba.", ".aa..."}, // 5 turns of 7 mirrors
        {".......", ".......", "##.##..", "..*....", "..aa#..", "#.bP.a.", ">.a..a*"},
        {".......", "..b....", "..b....", "....bP<", "..#*.b.", ".a.#*..", "......#"}, // 2 turns of 5 mirrors
        {"..a....", ".a....#", "*......", "P*.....", "a..a...", "...b.<.", ".....##"}, // 2 turns of 5 mirrors
        {"bb.#...", "P..*...", ".*...a.", "..a....", "a.....<", ".......", "......."}, // 2 turns of 5 mirrors
        {"b....b.", "....#.a", ".......", "...#..#", "*..*#..", "...a.Q<", ".ab..#."}, // 2 turns of 6 mirrors
        {".#.....", ".....av", "..bP..b", ".......", "...*b..", "..*.b..", "..a...."}, // 2 turns of 6 mirrors
        {"..aa.#.", "...b.#.", "...a*..", ".b.>.a.", ".......", ".*..Qb.", "......."}, // 2 turns of 7 mirrors
        {".......", ".......", ".......", "bb....a", ".Qb.a..", "^a....*", "..b...*"}, // 2 turns of 7 mirrors
        {"...bb..", ".b....*", "...b...", ".b.*...", "#..a..Q", "...>..b", "......."}, // 2 turns of 7 mirrors
        {"...a.#b", ".......", ".#..a..", "..#.a<a", "..*Pb#.", "....#.#", "*..b..#"}, // 2 turns of 7 mirrors
        {".#.....", "#*.P.a.", ".......", ".......", "a.b..^.", ".#...b.", "*.ab..."}, // 3 turns of 6 mirrors
        {"...v...", ".....b.", "*P.ba.#", "b.#b..*", ".......", ".......", ".a.a..."}, // 3 turns of 7 mirrors
        {"aa.....", ".b.b...", "...*b..", ".v.....", "P....*.", ".......", "ab....."}, // 3 turns of 7 mirrors
        {"b..b.v.", ".#b..b#", "b.P....", ".#...#.", ".*b..#.", "..#.#.a", "*......"}, // 4 turns of 7 mirrors
        {"...a..a", "b..P...", "..>...a", "......a", "a.a....", ".......", "..**..."}, // 4 turns of 7 mirrors
    });
}

} // namespace

MirrorLayout::MirrorLayout(const QStringList &rows) : size(int(rows.size())), tiles(rows.join(QString()))
{
    lamp = int(std::find_if(tiles.begin(), tiles.end(), [](QChar c) { return mirrorLamps.contains(c); }) - tiles.begin());
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles[i] == QLatin1Char('*'))
            goals.insert(i);
    }
}

const QList<MirrorLayout> &MirrorLayout::levels(ComputerDifficulty difficulty)
{
    static const std::array<QList<MirrorLayout>, 3> tables{makeMirrorLevels(ComputerDifficulty::low),
                                                           makeMirrorLevels(ComputerDifficulty::medium),
                                                           makeMirrorLevels(ComputerDifficulty::high)};
    return tables[size_t(difficulty)];
}

bool MirrorLayout::canRotate(int cell) const
{
    return cell >= 0 && cell < tiles.size() && (tiles[cell] == QLatin1Char('a') || tiles[cell] == QLatin1Char('b'));
}

bool MirrorLayout::isSlash(int cell, const QSet<int> &flipped) const
{
    const bool slashTile = tiles[cell] == QLatin1Char('a') || tiles[cell] == QLatin1Char('P');
    return slashTile != flipped.contains(cell);
}

MirrorLayout::Beam MirrorLayout::trace(const QSet<int> &flipped) const
{
    Beam beam;
    QList<std::pair<int, int>> pending{{lamp, int(mirrorLamps.indexOf(tiles[lamp]))}};
    QSet<int> visited;
    while (!pending.isEmpty()) {
        const auto [cell, d] = pending.takeLast();
        if (visited.contains(cell * 4 + d))
            continue;
        visited.insert(cell * 4 + d);
        const int column = cell % size + mirrorSteps[size_t(d)].first;
        const int row = cell / size + mirrorSteps[size_t(d)].second;
        if (column < 0 || column >= size || row < 0 || row >= size)
            continue;
        const int next = row * size + column;
        beam.segments.append({cell, next});
        const QChar tile = tiles[next];
        if (tile == QLatin1Char('*')) {
            beam.litStars.insert(next);
            continue;
        }
        if (tile == QLatin1Char('#') || mirrorLamps.contains(tile))
            continue;
        const bool splitter = tile == QLatin1Char('P') || tile == QLatin1Char('Q');
        if (!splitter && !canRotate(next)) {
            pending.append({next, d});
            continue;
        }
        if (splitter)
            pending.append({next, d});
        pending.append({next, isSlash(next, flipped) ? d ^ 1 : 3 - d});
    }
    return beam;
}

} // namespace kivora
