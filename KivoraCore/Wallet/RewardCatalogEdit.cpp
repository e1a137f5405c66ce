/*
 * Packs a change of the reward catalogue into a before/after pair and merges that pair into a
 * catalogue that may have moved on since. between() cuts the two item lists down to what differs;
 * apply() checks the new values, then merges the lists by item id and the single fields one at a
 * time, with threeWay deciding what is a conflict. In strict mode a conflict throws out of
 * apply(), and the partly merged copy is dropped with it.
 */
#include "KivoraCore/Wallet/RewardCatalogEdit.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Puzzles/MiniGameKind.h"

#include <algorithm>
#include <optional>

namespace kivora {

namespace {

/// b is the value before the edit, a after it, c the current one.
template <class T>
T threeWay(const T &b, const T &a, const T &c, bool forgiving)
{
    // Tested first because an untouched value cannot conflict: b=1, a=1, c=5 gives 5.
    if (b == a)
        return c;
    // With b=1 and a=2, a current 2 already holds the change and a current 1 has not moved, so
    // both give 2. A current 3 is a conflict: strict mode goes on to the throw, forgiving mode
    // still gives 2.
    if (c == a || forgiving || c == b)
        return a;
    throw PairingFailure(RewardCatalogEdit::conflictMessage());
}

template <class Item>
qsizetype indexOfID(const QList<Item> &items, const QUuid &id)
{
    // The first match wins, so ids must be unique within a list for the merge to reach every item.
    const auto found = std::find_if(items.cbegin(), items.cend(), [&id](const Item &item) { return item.id == id; });
    return found == items.cend() ? -1 : qsizetype(found - items.cbegin());
}

template <class Item>
std::optional<Item> itemWithID(const QList<Item> &items, const QUuid &id)
{
    const qsizetype index = indexOfID(items, id);
    return index < 0 ? std::nullopt : std::optional<Item>(items.at(index));
}

/// The items of `list` that `other` holds no equal item of, in `list`'s order.
template <class Item>
QList<Item> withoutEqualItems(const QList<Item> &list, const QList<Item> &other)
{
    // contains() compares whole items, so one with the same id but other content is kept.
    QList<Item> result;
    for (const Item &item : list) {
        if (!other.contains(item))
            result.append(item);
    }
    return result;
}

/// Changed and removed items, then added ones; the result keeps the current order, with
/// items that come back or are new at the end.
template <class Item>
QList<Item> mergeLists(const QList<Item> &before, const QList<Item> &after, const QList<Item> &current, bool forgiving)
{
    QList<Item> result = current;
    for (const Item &old : before) {
        const std::optional<Item> changed = itemWithID(after, old.id);
        // An item missing from `after` gives an empty optional, which never equals `old`, so
        // removals go on below.
        if (changed == old)
            continue;
        // Looked up in `result` afresh each time, since earlier removals shift the positions.
        const qsizetype position = indexOfID(result, old.id);
        const std::optional<Item> present = position < 0 ? std::nullopt : std::optional<Item>(result.at(position));
        // Called for its conflict check alone. An item removed on both sides passes, because two
        // empty optionals are equal; one edited here but removed there throws in strict mode and
        // is appended again in forgiving mode.
        threeWay(std::optional<Item>(old), changed, present, forgiving);
        if (!changed) {
            if (position >= 0)
                result.removeAt(position);
        } else if (position >= 0) {
            result[position] = *changed;
        } else {
            result.append(*changed);
        }
    }
    for (const Item &added : after) {
        // Ids that `before` holds were settled by the first loop.
        if (indexOfID(before, added.id) >= 0)
            continue;
        const qsizetype position = indexOfID(result, added.id);
        if (position < 0) {
            result.append(added);
            continue;
        }
        // Both sides added the same id: equal items agree, different ones conflict.
        if (!(result.at(position) == added) && !forgiving)
            throw PairingFailure(RewardCatalogEdit::conflictMessage());
        result[position] = added;
    }
    return result;
}

GamePrize mergePrize(const GamePrize &before, const GamePrize &after, const GamePrize &current, bool forgiving)
{
    // The three values merge separately, so a change of `medium` here and of `high` elsewhere both
    // survive.
    return {threeWay(before.enabled, after.enabled, current.enabled, forgiving),
            threeWay(before.medium, after.medium, current.medium, forgiving),
            threeWay(before.high, after.high, current.high, forgiving)};
}

/// Only the games of the mini-game catalogue are merged; other keys of the current table stay.
GameRewards mergeGameRewards(const GameRewards &before, const GameRewards &after, const GameRewards &current,
                             bool forgiving)
{
    GameRewards result = current;
    result.dailyLimit = threeWay(before.dailyLimit, after.dailyLimit, current.dailyLimit, forgiving);
    for (const MiniGameKind &kind : MiniGameKind::allCases())
        result.setPrize(kind, mergePrize(before.prize(kind), after.prize(kind), current.prize(kind), forgiving));
    return result;
}

} // namespace

QString RewardCatalogEdit::conflictMessage()
{
    return QStringLiteral("家长设置已在另一端修改，请刷新后重新编辑。");
}

RewardCatalogEdit RewardCatalogEdit::between(const RewardCatalog &from, const RewardCatalog &to)
{
    // The single fields need both full copies for the later comparison; only the lists shrink. A
    // mere change of item order leaves both lists empty and is not carried.
    RewardCatalogEdit edit{from, to};
    edit.before.gifts = withoutEqualItems(from.gifts, to.gifts);
    edit.before.entries = withoutEqualItems(from.entries, to.entries);
    edit.after.gifts = withoutEqualItems(to.gifts, from.gifts);
    edit.after.entries = withoutEqualItems(to.entries, from.entries);
    return edit;
}

RewardCatalog RewardCatalogEdit::apply(const RewardCatalog &current, bool forgiving) const
{
    // Checked before any merging, so an invalid edit is reported as such and not as a conflict.
    after.validate();
    RewardCatalog result = current;
    result.gifts = mergeLists(before.gifts, after.gifts, current.gifts, forgiving);
    result.entries = mergeLists(before.entries, after.entries, current.entries, forgiving);
    result.starPrice = threeWay(before.starPrice, after.starPrice, current.starPrice, forgiving);
    result.bankMinutes = threeWay(before.bankMinutes, after.bankMinutes, current.bankMinutes, forgiving);
    result.weekdayMinutes = threeWay(before.weekdayMinutes, after.weekdayMinutes, current.weekdayMinutes, forgiving);
    result.weekendMinutes = threeWay(before.weekendMinutes, after.weekendMinutes, current.weekendMinutes, forgiving);
    result.setFreeVideoLimit(
        threeWay(before.freeVideoLimit(), after.freeVideoLimit(), current.freeVideoLimit(), forgiving));
    result.opens = threeWay(before.opens, after.opens, current.opens, forgiving);
    result.closes = threeWay(before.closes, after.closes, current.closes, forgiving);
    result.setEffectiveGameRewards(mergeGameRewards(before.effectiveGameRewards(), after.effectiveGameRewards(),
                                                    current.effectiveGameRewards(), forgiving));
    // Two valid sides can still combine into an invalid mix, so the result needs its own check.
    result.validate();
    return result;
}

RewardCatalogEdit RewardCatalogEdit::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<RewardCatalog>("before"), json.required<RewardCatalog>("after")};
}

QJsonValue RewardCatalogEdit::toJson() const
{
    return Json::ObjectWriter().set("before", before).set("after", after).object();
}

} // namespace kivora
