/*
 * Turns a board room into one archive entry, or into nothing when no game was played on it. The
 * rules variant decides, per game type, whether there is a game to keep, which result the engine
 * states and how the day reads. archive() joins these with the computer level and the move count
 * into one label. The page state comes from an altered copy, so the live room is not changed.
 */
#include "KivoraCore/BoardTables/JunqiArchive.h"

#include "KivoraCore/BoardTables/JunqiRoom.h"

namespace kivora {

namespace {

// Inherits the call operator of each lambda, so std::visit chooses by overload resolution: a
// lambda naming a game type wins over a generic `auto` one, which takes the remaining types.
template <class... Handlers>
struct ArchiveVisitor : Handlers... {
    using Handlers::operator()...;
};
// Spelled out for compilers without C++20's deduction for aggregates (clang before 17).
template <class... Handlers>
ArchiveVisitor(Handlers...) -> ArchiveVisitor<Handlers...>;

/// Year-month-day of the UTC day.
QString utcDay(const Date &date)
{
    // ISO text begins with the ten characters of the date, so 2024-03-05T23:30:00Z gives
    // 2024-03-05. The conversion comes first: 01:00 on that day at UTC+8 counts as 2024-03-04.
    return date.toDateTime().toUTC().toString(Qt::ISODate).left(10);
}

/// The game's result as the engine states it, if it has one.
std::optional<QString> engineResult(const JunqiRoom::Ruleset &rules)
{
    return std::visit(ArchiveVisitor{
                          [](const JunqiRules::Table &table) -> std::optional<QString> {
                              if (!table.game.reason)
                                  return std::nullopt;
                              return QString::fromStdString(*table.game.reason);
                          },
                          [](const GomokuGame &game) { return game.result(); },
                          [](const ReversiGame &game) { return game.result(); },
                          [](const JungleGame &game) { return game.replay().result; },
                          [](const ChessGame &game) { return game.result; },
                          [](const GoGame &game) { return game.result; },
                      },
                      rules);
}

bool hasGameToArchive(const JunqiRoom::Ruleset &rules)
{
    // A Go game with a result counts even without moves. The Junqi table is judged by its replay
    // frames, the other games by their moves.
    return std::visit(ArchiveVisitor{
                          [](const JunqiRules::Table &table) { return !table.game.frames.empty(); },
                          [](const GoGame &game) { return !game.moves.empty() || game.result.has_value(); },
                          [](const auto &game) { return !game.moves.empty(); },
                      },
                      rules);
}

QString archiveDate(const JunqiRoom::Ruleset &rules)
{
    // The Junqi creation time is already text and is cut without a UTC conversion. Go adds its
    // board width, as in "2024-03-05 · 19 路".
    return std::visit(ArchiveVisitor{
                          [](const JunqiRules::Table &table) { return QString::fromStdString(table.game.created).left(10); },
                          [](const GoGame &game) {
                              return utcDay(game.created) + QStringLiteral(" · ") + QString::number(game.width())
                                  + QStringLiteral(" 路");
                          },
                          [](const auto &game) { return utcDay(game.created); },
                      },
                      rules);
}

} // namespace

std::optional<JunqiArchive> JunqiRoom::archive() const
{
    if (!hasGameToArchive(rules))
        return std::nullopt;
    // A game the engine gives no result for is labelled as restarted by agreement of both sides.
    const QString result = engineResult(rules).value_or(QStringLiteral("双方同意重新开始"));
    const QString computer =
        difficulty ? QStringLiteral("电脑（") + difficultyLabel(*difficulty) + QStringLiteral("） · ") : QString();
    const QString label = archiveDate(rules) + QStringLiteral(" · ") + computer + QString::number(moveCount())
        + QStringLiteral(" 步 · ") + result;
    JunqiRoom ended = *this;
    if (auto *table = std::get_if<JunqiRules::Table>(&ended.rules)) {
        // The stored board always shows an ended game with its replay.
        table->game.phase = "finished";
        // For an ended game this writes the engine's own reason back; for one without a result it
        // puts in the agreement sentence, so board and label say the same.
        table->game.reason = result.toStdString();
    }
    return JunqiArchive{gameID(), label, ended.pageState(false), kind()};
}

} // namespace kivora
