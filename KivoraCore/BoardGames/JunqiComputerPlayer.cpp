// The computer's Junqi moves for blue: it sees red's hidden pieces as platoons.

#include "KivoraCore/BoardGames/ComputerTurn.h"
#include "junqi-rules/RandomSource.h"

namespace kivora {

namespace {

using JunqiRules::Board;
using JunqiRules::Kind;
using JunqiRules::Piece;
using JunqiRules::Rules;

// Red's pieces as blue knows them: platoons, except a flag already shown.
Board junqiKnownBoard(const JunqiRules::Game &game)
{
    const bool redRevealed = std::find(game.revealed.begin(), game.revealed.end(), Side::red) != game.revealed.end();
    // The kinds are changed in a copy and positions stay as they are, so the rules still see which
    // squares are taken and by whom.
    Board known = game.board;
    for (auto &[position, piece] : known) {
        if (piece.side == Side::red && !(piece.kind == Kind::flag && redRevealed))
            piece.kind = Kind::platoon;
    }
    return known;
}

} // namespace

// Counts rows plus columns to the nearer of squares 56 and 58, with five squares to a row. Square
// 46 is row 9, column 1 and 56 is row 11, column 1, so 46 gives 2.
int ComputerTurn::headquartersDistance(int position)
{
    int nearest = 1000;
    for (const int headquarters : {56, 58}) {
        nearest = std::min(nearest, std::abs(position / 5 - headquarters / 5) + std::abs(position % 5 - headquarters % 5));
    }
    return nearest;
}

// Rates one blue move for junqiCommand, higher being better. Taking a shown flag and leaving
// blue's own flag within reach both return at once, skipping the terms that follow.
int ComputerTurn::junqiScore(int from, int to, const Board &known, ComputerDifficulty difficulty,
                             const JunqiRules::Game &game)
{
    const auto target = known.find(to);
    if (target != known.end() && target->second.kind == Kind::flag)
        return 10000;
    // Progress counts five times and the distance left once, so of two equal advances the one
    // ending nearer wins. From 46 to 51 this is 5 * (2 - 1) - 1 = 4.
    int score = 5 * (headquartersDistance(from) - headquartersDistance(to)) - headquartersDistance(to);
    if (target != known.end())
        score += 17;
    if (Rules::camps().contains(to))
        score += 4;
    if (difficulty != ComputerDifficulty::high)
        return score;
    try {
        // The trial runs on the known board, so a clash is decided as if a hidden red piece were a
        // platoon. If the rules throw, the score reached so far stands.
        const Board after = Rules::move(known, from, to).board;
        const auto moved = after.find(to);
        const bool moverStands = moved != after.end() && moved->second.side == Side::blue;
        for (const auto &[position, piece] : after) {
            if (piece.side != Side::red)
                continue;
            const std::vector<int> reach = Rules::destinations(after, position);
            for (const int destination : reach) {
                const auto held = after.find(destination);
                if (held != after.end() && held->second.side == Side::blue && held->second.kind == Kind::flag)
                    return -9000;
            }
            // Each red piece that can reach the moved piece costs 3, so two cost 6. Nothing is
            // taken off when the trial left no blue piece on the square.
            if (moverStands && std::find(reach.begin(), reach.end(), to) != reach.end())
                score -= 3;
        }
    } catch (const GameError &) {
    }
    for (auto frame = game.frames.rbegin(); frame != game.frames.rend(); ++frame) {
        if (frame->turn != Side::red)
            continue;
        // Stepping straight back costs 12. The loop stops at the newest frame whose turn is red,
        // so older frames don't count.
        if (frame->from == to && frame->to == from)
            score -= 12;
        break;
    }
    return score;
}

std::optional<Command> ComputerTurn::junqiCommand(ComputerDifficulty difficulty, const JunqiRules::Game &game)
{
    const Board known = junqiKnownBoard(game);
    std::vector<std::pair<int, int>> candidates;
    for (const auto &[position, piece] : known) {
        if (piece.side != Side::blue)
            continue;
        for (const int destination : Rules::destinations(known, position))
            candidates.emplace_back(position, destination);
    }
    if (candidates.empty())
        return std::nullopt;
    std::pair<int, int> chosen = candidates.front();
    if (difficulty == ComputerDifficulty::low) {
        chosen = candidates[size_t(JunqiRules::uniformInteger(0, int64_t(candidates.size()) - 1))];
    } else {
        int best = junqiScore(chosen.first, chosen.second, known, difficulty, game);
        // The first candidate has set the mark already. Only a strictly higher score replaces it,
        // so the earliest of equal moves is kept.
        for (size_t index = 1; index < candidates.size(); ++index) {
            const int score = junqiScore(candidates[index].first, candidates[index].second, known, difficulty, game);
            if (score > best) {
                best = score;
                chosen = candidates[index];
            }
        }
    }
    Command command;
    command.type = "move";
    command.from = chosen.first;
    command.to = chosen.second;
    return command;
}

} // namespace kivora
