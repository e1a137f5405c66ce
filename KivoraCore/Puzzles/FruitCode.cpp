/*
 * Deals, plays, scores and stores one fruit-guessing game. random draws the hidden answer and an
 * empty draft; setFruit fills the draft slot by slot, and submitGuess scores it against answer,
 * appends the result to history and empties the draft. The end is not kept as a flag but read from
 * history, so once the last guess wins or the limit is reached both changing methods refuse. The
 * draft keeps the answer's length throughout, which fromJson also demands of a saved game.
 */
#include "KivoraCore/Puzzles/FruitCode.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Puzzles/PuzzleRandom.h"

#include <QHash>

#include <algorithm>

namespace kivora {

namespace {

QList<int> drawFruitCode(const FruitCode &rules, int length)
{
    QList<int> code;
    if (rules.allowsRepeats) {
        for (int i = 0; i < length; ++i)
            code.append(PuzzleRandom::index(rules.paletteCount));
        return code;
    }
    for (int fruit = 0; fruit < rules.paletteCount; ++fruit)
        code.append(fruit);
    // Without repeats the code is the head of a shuffled palette, so length must not exceed
    // paletteCount.
    PuzzleRandom::shuffle(code);
    return code.first(length);
}

} // namespace

FruitCode FruitCode::random(ComputerDifficulty difficulty, const std::optional<QList<int>> &avoiding)
{
    FruitCode game;
    const bool low = difficulty == ComputerDifficulty::low;
    const int length = low ? 3 : 4;
    game.paletteCount = low ? 4 : 6;
    game.allowsRepeats = difficulty == ComputerDifficulty::high;
    game.limit = game.allowsRepeats ? 8 : 9;
    // The draw reads paletteCount and allowsRepeats, so both must be set before this loop.
    do {
        game.answer = drawFruitCode(game, length);
    } while (avoiding && *avoiding == game.answer);
    game.draft = QList<std::optional<int>>(length, std::nullopt);
    return game;
}

FruitCode::Guess FruitCode::score(const QList<int> &fruits, const QList<int> &code)
{
    int exact = 0;
    for (qsizetype i = 0; i < std::min(fruits.size(), code.size()); ++i)
        exact += fruits[i] == code[i] ? 1 : 0;
    QHash<int, int> inGuess, inCode;
    for (int fruit : fruits)
        ++inGuess[fruit];
    for (int fruit : code)
        ++inCode[fruit];
    // Counts each fruit as often as both rows hold it, exact places included; those are subtracted
    // at the end. Guess 1 1 2 3 against code 1 0 1 1 gives exact 1 and common min(2, 3) = 2, hence
    // misplaced 1.
    int common = 0;
    for (auto it = inGuess.cbegin(); it != inGuess.cend(); ++it)
        common += std::min(it.value(), inCode.value(it.key()));
    return {fruits, exact, common - exact};
}

std::optional<QList<int>> FruitCode::revealedAnswer() const
{
    return isOver() ? std::optional(answer) : std::nullopt;
}

bool FruitCode::setFruit(std::optional<int> fruit, int slot)
{
    // The equality test also refuses emptying an empty slot, and it ensures that a fruit found by
    // indexOf below sits in another slot.
    if (isOver() || slot < 0 || slot >= draft.size() || draft[slot] == fruit)
        return false;
    if (!fruit) {
        draft[slot].reset();
        return true;
    }
    if (*fruit < 0 || *fruit >= paletteCount)
        return false;
    if (!allowsRepeats) {
        const qsizetype other = draft.indexOf(fruit);
        // Putting 1 into slot 0 of the draft 0 1 _ gives 1 0 _; if the target slot was empty, the
        // other slot becomes empty.
        if (other >= 0)
            draft[other] = draft[slot];
    }
    draft[slot] = fruit;
    return true;
}

bool FruitCode::submitGuess()
{
    if (isOver() || draft.contains(std::nullopt))
        return false;
    QList<int> fruits;
    for (const std::optional<int> &fruit : draft)
        fruits.append(*fruit);
    history.append(score(fruits, answer));
    draft = QList<std::optional<int>>(answer.size(), std::nullopt);
    return true;
}

FruitCode::Guess FruitCode::Guess::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QList<int>>("fruits"), json.required<int>("exact"), json.required<int>("misplaced")};
}

QJsonValue FruitCode::Guess::toJson() const
{
    return Json::ObjectWriter().set("fruits", fruits).set("exact", exact).set("misplaced", misplaced).object();
}

FruitCode FruitCode::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    FruitCode game{json.required<QList<int>>("answer"), json.required<int>("paletteCount"), json.required<int>("limit"),
                   json.required<bool>("allowsRepeats"), json.required<QList<std::optional<int>>>("draft"),
                   json.required<QList<Guess>>("history")};
    // A draft of another length than the code could never be submitted or scored right.
    if (game.draft.size() != game.answer.size() || game.answer.isEmpty())
        throw DecodingError(json.path(), QStringLiteral("密码侦探存档的格子数不符。"));
    return game;
}

QJsonValue FruitCode::toJson() const
{
    return Json::ObjectWriter()
        .set("answer", answer)
        .set("paletteCount", paletteCount)
        .set("limit", limit)
        .set("allowsRepeats", allowsRepeats)
        .set("draft", draft)
        .set("history", history)
        .object();
}

} // namespace kivora
