#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace kivora::LevelChoice {

// The difficulty and level choice of the games with level tables (Sokoban, Huarong): each
// level has a `difficulty`, an `id()` and a `title()`, and the table lists them easiest first.

/// The levels of `difficulty` in table order, as "id" and "title" for the level menu.
template <class Level>
QVariantList options(const QList<Level> &table, ComputerDifficulty difficulty)
{
    QVariantList list;
    for (const Level &level : table) {
        if (level.difficulty == difficulty)
            list.append(QVariantMap{{"id", level.id()}, {"title", level.title()}});
    }
    return list;
}

/// The first level of the table with `id`.
template <class Level>
std::optional<Level> withID(const QList<Level> &table, const QString &id)
{
    for (const Level &level : table) {
        if (level.id() == id)
            return level;
    }
    return std::nullopt;
}

/// The first level of `difficulty`.
template <class Level>
std::optional<Level> firstOf(const QList<Level> &table, int difficulty)
{
    for (const Level &level : table) {
        if (int(level.difficulty) == difficulty)
            return level;
    }
    return std::nullopt;
}

/// The level after the first one equal to `level`; none after the table's last.
template <class Level>
std::optional<Level> after(const QList<Level> &table, const Level &level)
{
    const qsizetype index = table.indexOf(level);
    if (index < 0 || index + 1 >= table.size())
        return std::nullopt;
    return table.at(index + 1);
}

/// The next-level button: "下一关" within a difficulty, else "挑战" + the next
/// difficulty's label + "难度"; empty without a next level.
template <class Level>
QString nextLabel(const Level &shown, const std::optional<Level> &next)
{
    if (!next)
        return {};
    if (next->difficulty == shown.difficulty)
        return QStringLiteral("下一关");
    return QStringLiteral("挑战") + difficultyLabel(next->difficulty) + QStringLiteral("难度");
}

} // namespace kivora::LevelChoice
