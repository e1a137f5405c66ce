/*
 * Describes the difference between two states of a table as a list of steps, and replays such a
 * list onto a base object. The comparison walks both JSON objects key by key and falls back to
 * setting a whole value where it can't go deeper or append. For two tables the move lists are
 * first taken out and compared as records, and their step is added last. Replaying refuses what
 * the comparison would not produce in form, by throwing from one place.
 */
#include "KivoraCore/Training/BoardRoomChange.h"

#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonError.h"

#include <QJsonValue>

#include <algorithm>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace kivora::BoardRoomChange {

namespace {

/// Deeper than any table's JSON ({"rules": {"go": {"_0": {"moves": …}}}}).
constexpr int deepestChangePath = 8;

QJsonObject changeStep(const QJsonArray &path, const char *kind, const QJsonValue &value)
{
    return QJsonObject{{QStringLiteral("p"), path}, {QString::fromLatin1(kind), value}};
}

/// `after` extends `before` by items at its end.
bool extendsArray(const QJsonArray &before, const QJsonArray &after)
{
    // Equal or shorter lengths are no extension, which also keeps at(index) below within `after`.
    if (after.size() <= before.size())
        return false;
    for (qsizetype index = 0; index < before.size(); ++index) {
        if (before.at(index) != after.at(index))
            return false;
    }
    return true;
}

// Each differing key yields one step or, for two objects, the steps found inside them. From
// {"n":1,"list":[1,2]} to {"n":2,"list":[1,2,3]} come {"p":["list"],"a":[3]} and
// {"p":["n"],"s":2}.
void collectChanges(const QJsonObject &before, const QJsonObject &after, const QJsonArray &path, QJsonArray &steps)
{
    for (auto entry = before.begin(); entry != before.end(); ++entry) {
        if (!after.contains(entry.key())) {
            QJsonArray at = path;
            at.append(entry.key());
            steps.append(changeStep(at, "r", true));
        }
    }
    for (auto entry = after.begin(); entry != after.end(); ++entry) {
        // A key new in `after` reads as undefined here, which differs even from a JSON null, so it
        // ends as a set step below.
        const QJsonValue old = before.value(entry.key());
        const QJsonValue now = entry.value();
        if (old == now)
            continue;
        QJsonArray at = path;
        at.append(entry.key());
        // At the depth limit the object is set whole, so no path grows longer than applied()
        // accepts.
        if (old.isObject() && now.isObject() && at.size() < deepestChangePath) {
            collectChanges(old.toObject(), now.toObject(), at, steps);
        } else if (old.isArray() && now.isArray() && extendsArray(old.toArray(), now.toArray())) {
            const QJsonArray all = now.toArray();
            QJsonArray added;
            for (qsizetype index = old.toArray().size(); index < all.size(); ++index)
                added.append(all.at(index));
            steps.append(changeStep(at, "a", added));
        } else {
            // Also taken by an array that shrank or had an earlier item altered: the whole array
            // is written again.
            steps.append(changeStep(at, "s", now));
        }
    }
}

[[noreturn]] void refuseChange(const QString &description)
{
    throw DecodingError(QStringLiteral("boardRoomChange"), description);
}

/// `object` with `step` applied at `path` from `depth` on.
QJsonObject applyAt(QJsonObject object, const QJsonArray &path, qsizetype depth, const QJsonObject &step)
{
    const QString key = path.at(depth).toString();
    if (depth + 1 < path.size()) {
        const QJsonValue inner = object.value(key);
        if (!inner.isObject())
            refuseChange(QStringLiteral("A change names a member that is not an object."));
        // JSON objects are held by value, so the changed inner object has to be put back at each
        // level on the way out.
        object.insert(key, applyAt(inner.toObject(), path, depth + 1, step));
        return object;
    }
    // Tested by presence, not by value, because null and false are values a step may set.
    if (step.contains(QStringLiteral("s"))) {
        object.insert(key, step.value(QStringLiteral("s")));
    } else if (step.value(QStringLiteral("r")) == QJsonValue(true)) {
        // Reached only when "r" is exactly true; an append, next, needs an array already present
        // under the key.
        object.remove(key);
    } else if (step.value(QStringLiteral("a")).isArray() && object.value(key).isArray()) {
        QJsonArray items = object.value(key).toArray();
        for (const QJsonValue &item : step.value(QStringLiteral("a")).toArray())
            items.append(item);
        object.insert(key, items);
    } else {
        refuseChange(QStringLiteral("A change is neither a value set, a member removed nor items appended."));
    }
    return object;
}

/// A game kept as a list of moves that the tables' JSON holds under "moves".
template <class Game>
concept MoveListGame = requires(Game game) {
    { game.moves == game.moves } -> std::convertible_to<bool>;
    game.moves.clear();
};

/// The step that makes the move list `after` from `before` at `path`, if any.
template <class Moves>
std::optional<QJsonObject> moveListStep(const Moves &before, const Moves &after, const QJsonArray &path)
{
    if (before == after)
        return std::nullopt;
    // The size test comes first because this form of std::equal reads as many items from `after`
    // as `before` has. Going from 3 moves to 4 appends one; going from 3 back to 2 sets the list
    // of 2.
    if (after.size() > before.size() && std::equal(before.begin(), before.end(), after.begin()))
        return changeStep(path, "a", Json::encode(Moves(after.begin() + std::ptrdiff_t(before.size()), after.end())));
    return changeStep(path, "s", Json::encode(after));
}

} // namespace

QJsonArray between(const QJsonObject &before, const QJsonObject &after)
{
    QJsonArray steps;
    collectChanges(before, after, QJsonArray(), steps);
    return steps;
}

QJsonArray between(JunqiRoom before, JunqiRoom after)
{
    // The move lists are taken out of both tables and compared apart.
    std::function<std::optional<QJsonObject>(const QJsonArray &)> movesStep;
    std::visit(
        [&](auto &old, auto &now) {
            using Old = std::decay_t<decltype(old)>;
            // When the two tables hold different kinds of rules, or rules without a move list,
            // nothing is taken out and the JSON comparison covers everything.
            if constexpr (std::is_same_v<Old, std::decay_t<decltype(now)>> && MoveListGame<Old>) {
                // Both lists are emptied in the by-value parameters, so the caller's tables keep
                // their moves and the two encodings agree at "moves".
                movesStep = [oldMoves = std::exchange(old.moves, {}),
                             newMoves = std::exchange(now.moves, {})](const QJsonArray &path) {
                    return moveListStep(oldMoves, newMoves, path);
                };
            }
        },
        before.rules, after.rules);
    const QJsonObject afterJson = after.toJson().toObject();
    QJsonArray steps = between(before.toJson().toObject(), afterJson);
    if (!movesStep)
        return steps;
    // {"rules": {"<case>": {"_0": {…, "moves": […]}}}}
    const QJsonObject rules = afterJson.value(QStringLiteral("rules")).toObject();
    // The key under "rules" names the kind of game, so it is read from the encoded table. This
    // path must match the JSON layout, or the replay would refuse the step.
    const QJsonArray path{QStringLiteral("rules"), rules.begin().key(), QStringLiteral("_0"), QStringLiteral("moves")};
    if (const std::optional<QJsonObject> step = movesStep(path))
        steps.append(*step);
    return steps;
}

QJsonObject applied(QJsonObject base, const QJsonArray &steps)
{
    // Steps run in list order, each on the result of the one before. A refusal leaves the caller's
    // object as it was, since `base` is a copy.
    for (const QJsonValue &value : steps) {
        const QJsonObject step = value.toObject();
        const QJsonArray path = step.value(QStringLiteral("p")).toArray();
        // The length check also bounds the recursion in applyAt, and the empty check lets it read
        // the key at depth 0.
        if (!value.isObject() || path.isEmpty() || path.size() > deepestChangePath
            || std::any_of(path.begin(), path.end(), [](const QJsonValue &key) { return !key.isString(); }))
            refuseChange(QStringLiteral("A change has no path of member names."));
        base = applyAt(base, path, 0, step);
    }
    return base;
}

} // namespace kivora::BoardRoomChange
