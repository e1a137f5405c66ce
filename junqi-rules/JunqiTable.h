#pragma once

#include "junqi-rules/Command.h"
#include "junqi-rules/JunqiRules.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kivora::JunqiRules {

/// One position of a game's replay: the board after a move (or the initial layout).
struct Frame {
    Board board;
    Side turn = Side::red;
    std::string label;
    std::optional<int> from;
    std::optional<int> to;
    std::optional<bool> commanderFallen;

    bool operator==(const Frame &) const = default;
    static Frame fromJson(const JsonValue &json);
    JsonValue toJson() const;
};

/// The open undo or restart request of a Junqi game.
struct Pending {
    std::string kind;
    Side side = Side::red;

    bool operator==(const Pending &) const = default;
};

/// One Junqi game: setup, play, finish, with its replay frames and log.
struct Game {
    std::string id;
    std::string created;
    std::string phase = "setup";
    Board board;
    /// Keyed "red" and "blue".
    std::map<std::string, bool> ready;
    Side first = Side::red;
    Side turn = Side::red;
    std::vector<Side> revealed;
    std::vector<Frame> frames;
    std::vector<std::string> log;
    std::vector<Side> again;
    std::optional<std::string> winner;
    std::optional<std::string> reason;
    std::optional<Pending> pending;

    bool operator==(const Game &) const = default;

    /// A new game in setup with both default layouts, `first` to move first.
    explicit Game(Side first = Side::red);
    void finish(Side winner, const std::string &reason);

    /// Decoding checks the record: the pieces each side may have, where flags and mines may
    /// stand, and every frame's move by the rules. An impossible record throws GameError.
    static Game fromJson(const JsonValue &json);
    JsonValue toJson() const;

private:
    void validate() const;
};

/// A Junqi table: the seats taken and the current game. Red is the host, blue the guest.
struct Table {
    int64_t version = 0;
    std::set<Side> seats{Side::red};
    Game game;

    bool operator==(const Table &) const = default;

    /// Version 0, red seated, a new game whose first side is drawn at random.
    static Table create();

    /// Applies a command of `side`; throws GameError and leaves the table unchanged when refused.
    void apply(Side side, const Command &command);
    /// The table as `viewer` may see it: the other side's kinds hidden until the end.
    JsonValue view(Side viewer) const;

    static Table fromJson(const JsonValue &json);
    JsonValue toJson() const;

private:
    void applyLayoutChange(Side side, const Command &command);
    void applyReady(Side side);
    void applyMove(Side side, const Command &command);
    void applyAnswer(Side side, const Command &command);
};

namespace JSON {

/// A record as a JSON value to place inside a page state.
template <class Record>
JsonValue encode(const Record &record)
{
    return record.toJson();
}

template <class Record>
JsonValue encode(const std::vector<Record> &records)
{
    JsonValue::Array array;
    for (const Record &record : records)
        array.push_back(record.toJson());
    return array;
}

} // namespace JSON

/// A page state as compact JSON text with sorted keys.
inline std::string jsonText(const JsonValue &pageState)
{
    return pageState.text();
}

} // namespace kivora::JunqiRules
