/*
 * Keeps one child's family tables together and decides which incoming states are worth saving.
 * merge works on a combined list, lets replacesRecordedTable judge a state against the recorded
 * one of its kind, and then picks the leading table again. The JSON form puts that leading table
 * at the top level and the rest in a list.
 */
#include "KivoraCore/BoardTables/FamilyJunqiTables.h"

#include "KivoraCore/Foundation/JsonEachEntry.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"

#include <QJsonArray>

#include <algorithm>

namespace kivora {

namespace {

/// The seconds an unchanged open table must be older in the record before it is taken again.
constexpr double unchangedTableRefreshSeconds = 35.0;

/// Whether `state` should take the place of `recorded`, the recorded table of its kind.
bool replacesRecordedTable(const FamilyJunqiState &recorded, const FamilyJunqiState &state)
{
    // A different room is a new table, which takes the place only if it is open. Versions of two
    // rooms are not compared.
    if (recorded.room != state.room)
        return !state.closed;
    if (state.version < recorded.version)
        return false;
    // Closing is final for a room: an open state is refused even with a higher version.
    if (recorded.closed && !state.closed)
        return false;
    if (state.version > recorded.version)
        return true;
    if (recorded.receipt != state.receipt)
        return true;
    // Here version and receipt are equal, so only age counts. A state observed 30 seconds after
    // the recorded one is refused, and one 40 seconds after it is taken.
    return !state.closed
        && state.observedAt.secondsSinceReferenceDate() - recorded.observedAt.secondsSinceReferenceDate()
        >= unchangedTableRefreshSeconds;
}

} // namespace

bool FamilyJunqiTables::merge(const FamilyJunqiState &state)
{
    // All changes are made to a copy, so returning false also leaves tables of another binding in
    // place.
    QList<FamilyJunqiState> tables{first};
    tables.append(others);
    tables.removeIf([&state](const FamilyJunqiState &table) { return table.binding != state.binding; });
    const auto recorded = std::find_if(tables.begin(), tables.end(),
                                       [&state](const FamilyJunqiState &table) { return table.kind() == state.kind(); });
    if (recorded != tables.end()) {
        if (!replacesRecordedTable(*recorded, state))
            return false;
        *recorded = state;
    } else {
        if (state.closed)
            return false;
        // After this branch or the replacement above, the list holds at least one table, which
        // takeAt below relies on.
        tables.append(state);
    }
    const auto open = std::find_if(tables.begin(), tables.end(), [](const FamilyJunqiState &table) { return !table.closed; });
    // With no open table left, the first closed one leads.
    const qsizetype firstIndex = open == tables.end() ? 0 : std::distance(tables.begin(), open);
    first = tables.takeAt(firstIndex);
    others = tables;
    return true;
}

FamilyJunqiTables FamilyJunqiTables::fromJson(const QJsonValue &value)
{
    FamilyJunqiTables tables{FamilyJunqiState::fromJson(value), {}};
    const Json::ObjectReader json(value);
    if (!json.contains("otherTables"))
        return tables;
    // A faulty entry lands in unreadable instead of failing the whole record, and toJson writes it
    // back.
    Json::decodeEachEntry(json, QLatin1StringView("otherTables"), tables.others, tables.unreadable,
                          [](const QJsonValue &other, const JsonPath &) { return FamilyJunqiState::fromJson(other); });
    return tables;
}

QJsonObject FamilyJunqiTables::toJson() const
{
    QJsonObject json = first.toJson();
    if (!others.isEmpty() || !unreadable.isEmpty()) {
        QJsonArray array;
        for (const FamilyJunqiState &other : others)
            array.append(other.toJson());
        for (const Unreadable &kept : unreadable)
            array.append(kept.json);
        json.insert(QStringLiteral("otherTables"), array);
    }
    return json;
}

} // namespace kivora
