/*
 * Turns a fixed table of starting layouts into the list of levels and maps levels to and from
 * their JSON ids. The table is flat: makeHuarongLevels deals its rows out in order to low, medium
 * and high, so a row's position decides its id. A saved game holds only that id, and its history
 * is replayed from the row found here; moving or editing rows can therefore make existing saves
 * fail to load.
 */
#include "KivoraCore/Puzzles/HuarongLevel.h"

#include "KivoraCore/Puzzles/LevelTable.h"

namespace kivora {

namespace {

using D = ComputerDifficulty;

/// Starting anchors in piece order: Cao Cao, Guan Yu, the four generals, the four soldiers.
/// Each layout's fewest single-cell moves to the exit rise through the table (2 to 116).
constexpr std::array<std::array<int, 10>, 45> huarongStarts{{
    {9, 4, 2, 3, 11, 12, 0, 1, 8, 18},    {9, 6, 0, 1, 12, 15, 2, 3, 11, 18},
    {14, 8, 0, 6, 7, 12, 1, 2, 5, 17},    {14, 9, 2, 3, 12, 13, 4, 5, 8, 11},
    {12, 14, 0, 1, 2, 7, 3, 8, 18, 19},   {12, 14, 0, 1, 3, 6, 2, 11, 18, 19},
    {14, 10, 2, 5, 8, 13, 0, 1, 7, 16},   {10, 16, 1, 2, 3, 4, 0, 9, 18, 19},
    {8, 18, 0, 1, 3, 11, 2, 14, 16, 17},  {9, 16, 1, 2, 3, 8, 0, 4, 15, 18},
    {9, 16, 0, 3, 8, 11, 1, 5, 18, 19},   {10, 18, 0, 1, 2, 12, 3, 7, 13, 17},
    {10, 17, 0, 1, 2, 9, 3, 7, 8, 12},    {5, 17, 0, 3, 11, 12, 1, 2, 13, 14},
    {12, 18, 2, 3, 5, 11, 1, 4, 8, 10},   {8, 16, 0, 1, 2, 3, 11, 14, 18, 19},
    {10, 18, 1, 3, 4, 9, 0, 6, 16, 17},   {12, 18, 3, 4, 10, 11, 0, 5, 6, 9},
    {10, 17, 2, 3, 8, 9, 0, 1, 4, 5},     {14, 16, 0, 1, 6, 7, 2, 3, 12, 13},
    {12, 18, 0, 1, 3, 10, 2, 8, 11, 15},  {10, 17, 1, 3, 9, 12, 0, 2, 4, 6},
    {10, 18, 3, 5, 12, 13, 1, 2, 4, 6},   {0, 10, 2, 9, 14, 15, 3, 7, 8, 12},
    {4, 18, 3, 6, 12, 13, 1, 2, 14, 15},  {0, 17, 7, 9, 12, 15, 2, 6, 8, 14},
    {2, 18, 4, 10, 11, 12, 0, 5, 9, 17},  {0, 16, 3, 8, 10, 15, 2, 6, 9, 11},
    {2, 16, 1, 8, 14, 15, 0, 4, 10, 13},  {2, 10, 4, 5, 12, 15, 0, 13, 17, 18},
    {9, 18, 1, 2, 3, 8, 0, 15, 16, 17},   {1, 17, 3, 9, 10, 12, 4, 11, 15, 19},
    {6, 17, 0, 8, 9, 15, 3, 5, 14, 16},   {9, 17, 1, 2, 3, 11, 0, 8, 16, 19},
    {0, 14, 2, 3, 9, 12, 10, 11, 17, 18}, {2, 8, 1, 10, 12, 15, 0, 13, 17, 18},
    {0, 14, 2, 3, 8, 9, 11, 16, 17, 18},  {1, 12, 0, 7, 14, 15, 8, 10, 16, 17},
    {1, 9, 0, 3, 11, 14, 12, 16, 17, 19}, {2, 13, 0, 1, 8, 15, 9, 10, 17, 18},
    {0, 8, 3, 10, 11, 13, 6, 16, 18, 19}, {1, 9, 0, 7, 8, 13, 3, 14, 16, 18},
    {1, 9, 0, 3, 13, 15, 8, 12, 14, 18},  {1, 10, 0, 3, 12, 15, 8, 9, 13, 14},
    {1, 9, 0, 3, 8, 11, 13, 14, 16, 19},
}};

QList<HuarongLevel> makeHuarongLevels()
{
    QList<HuarongLevel> levels;
    // The counts must add up to the 45 rows, since row runs on across difficulties: low takes rows
    // 0 to 4, medium 5 to 14 and high 15 to 44. So medium-1 is row 5. A larger sum would read past
    // the table.
    const std::array<std::pair<D, int>, 3> counts{{{D::low, 5}, {D::medium, 10}, {D::high, 30}}};
    size_t row = 0;
    for (const auto &[difficulty, count] : counts) {
        for (int number = 1; number <= count; ++number)
            levels.append({difficulty, number, huarongStarts[row++]});
    }
    return levels;
}

} // namespace

QString HuarongLevel::id() const
{
    return levelID(difficulty, number);
}

QString HuarongLevel::title() const
{
    QString text = QStringLiteral("第 %1 关").arg(number);
    // The suffix depends on the number, not on the layout, so it has to be adapted if the last
    // high row moves.
    if (difficulty == D::high && number == 30)
        text += QStringLiteral(" · 横刀立马");
    return text;
}

const QList<HuarongLevel> &HuarongLevel::all()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<HuarongLevel> levels = makeHuarongLevels();
    return levels;
}

HuarongLevel HuarongLevel::fromJson(const QJsonValue &value)
{
    return LevelTable::decode(value, all(), QStringLiteral("未知的华容道关卡 "));
}

QJsonValue HuarongLevel::toJson() const
{
    // The anchors are not written, so changes to them in a level object are lost on saving.
    return id();
}

} // namespace kivora
