#pragma once

#include "KivoraCore/BoardTables/FamilyJunqiState.h"
#include "KivoraCore/Foundation/JsonEachEntry.h"

#include <QJsonObject>
#include <QList>

namespace kivora {

/// Every family table of one child on this computer, as its one state record holds them: at
/// most one per game kind. `first` is what a reader that knows a single table sees, so it
/// is the first open table.
struct FamilyJunqiTables {
    /// An entry of "otherTables" that does not decode (damaged, or a game of a later
    /// version): left out of the tables, and written back as it was.
    using Unreadable = Json::UnreadableEntry;

    FamilyJunqiState first;
    QList<FamilyJunqiState> others;
    QList<Unreadable> unreadable{};

    bool operator==(const FamilyJunqiTables &) const = default;

    /// Folds `state` into the tables: a newer state of a recorded table replaces it, a new
    /// open table of a kind takes that kind's place, tables of another binding are dropped.
    /// A closed table is never reopened, and an unchanged open table is taken again only 35
    /// seconds after the recorded one, so its record is rewritten at most that often. True
    /// when the tables changed and must be saved; false leaves them exactly as they were.
    bool merge(const FamilyJunqiState &state);

    /// The first state's keys at the top level, plus "otherTables" when there are others
    /// (the unreadable entries after them). A payload of one bare state reads as tables
    /// without others. DecodingError when the first state or the list itself does not decode.
    static FamilyJunqiTables fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

} // namespace kivora
