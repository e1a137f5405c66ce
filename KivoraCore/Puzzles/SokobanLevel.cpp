#include "KivoraCore/Puzzles/SokobanLevel.h"

#include "KivoraCore/Puzzles/LevelTable.h"

namespace kivora {

SokobanLevel::SokobanLevel(ComputerDifficulty difficulty, int number, const QStringList &rows)
    : difficulty(difficulty), number(number), width(int(rows.first().size())), height(int(rows.size()))
{
    const QString cells = rows.join(QString());
    for (int i = 0; i < cells.size(); ++i) {
        switch (cells[i].unicode()) {
        case '#':
            walls.insert(i);
            break;
        case '.':
            goals.insert(i);
            break;
        case '$':
            initialBoxes.insert(i);
            break;
        default:
            break;
        }
    }
    initialPlayer = int(cells.indexOf(QLatin1Char('@')));
}

QString SokobanLevel::id() const
{
    return levelID(difficulty, number);
}

QString SokobanLevel::title() const
{
    return QStringLiteral("第 %1 关").arg(number);
}

std::optional<int> SokobanLevel::neighbour(int cell, SokobanDirection direction) const
{
    int next = 0;
    switch (direction) {
    case SokobanDirection::up:
        next = cell - width;
        break;
    case SokobanDirection::down:
        next = cell + width;
        break;
    case SokobanDirection::left:
        if (cell % width == 0)
            return std::nullopt;
        next = cell - 1;
        break;
    case SokobanDirection::right:
        if (cell % width == width - 1)
            return std::nullopt;
        next = cell + 1;
        break;
    }
    if (next < 0 || next >= width * height || walls.contains(next))
        return std::nullopt;
    return next;
}

SokobanLevel SokobanLevel::fromJson(const QJsonValue &value)
{
    return LevelTable::decode(value, all(), QStringLiteral("未知的推箱子关卡 "));
}

QJsonValue SokobanLevel::toJson() const
{
    return id();
}

} // namespace kivora
