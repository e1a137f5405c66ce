/*
 * Gives the coder's tests records to convert: toJson writes the fields through an ObjectWriter,
 * and fromJson, where a record has one, reads them back through an ObjectReader under the same
 * keys. Records nest by naming each other as field types, so converting a HouseholdRecord runs
 * through Profile, Avatar and Action. The defaulted comparisons look at each field, which lets a
 * test compare a record with its decoded copy.
 */
#pragma once

// Records written the way the program's own records are, for the coder's tests.

#include "KivoraCore/Foundation/Json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace kivora::testing {

enum class Mood { happy, grumpy };

// The unnamed parameter serves only to select the overload by enum type. A new enumerator needs
// its own pair in the table.
constexpr auto jsonRawValues(Mood)
{
    return Json::rawValues<Mood>({{Mood::happy, "happy"}, {Mood::grumpy, "grumpy"}});
}

enum class Level { low, high };

// The raw type is given as qint64 because these values are numbers: Level::low stands as 10 in
// JSON, not as its position 0.
constexpr auto jsonRawValues(Level)
{
    return Json::rawValues<Level, qint64>({{Level::low, 10}, {Level::high, 20}});
}

/// An enum with payload: positional, named and no payload.
struct Action {
    enum class Kind { open, move, close };
    // The default makes a plain Action() the close case, which fromJson relies on.
    Kind kind = Kind::close;
    // Set only for open, as x and y are only for move. The factories leave the other payload
    // fields at their defaults, so equal cases with equal payloads compare equal.
    QString url;
    qint64 x = 0;
    qint64 y = 0;

    static Action open(const QString &url)
    {
        Action action;
        action.kind = Kind::open;
        action.url = url;
        return action;
    }

    static Action move(qint64 x, qint64 y)
    {
        Action action;
        action.kind = Kind::move;
        action.x = x;
        action.y = y;
        return action;
    }

    static Action fromJson(const QJsonValue &value)
    {
        // The case name selects the function that receives the payload reader. The key _0 carries
        // the unnamed payload value; both keys and case names must match those in toJson.
        return Json::decodeCase<Action>(value, {
            {"open", [](const Json::ObjectReader &p) { return open(p.required<QString>("_0")); }},
            {"move", [](const Json::ObjectReader &p) {
                 return move(p.required<qint64>("x"), p.required<qint64>("y"));
             }},
            {"close", [](const Json::ObjectReader &) { return Action(); }},
        });
    }

    QJsonValue toJson() const
    {
        // There is no default label, so a compiler can warn when a new Kind is not handled. For
        // move(3, 4) the case is move with x 3 and y 4; close leaves the switch and is written
        // without a payload.
        switch (kind) {
        case Kind::open:
            return Json::encodeCase("open", Json::ObjectWriter().set("_0", url));
        case Kind::move:
            return Json::encodeCase("move", Json::ObjectWriter().set("x", x).set("y", y));
        case Kind::close:
            break;
        }
        return Json::encodeCase("close");
    }

    bool operator==(const Action &) const = default;
};

struct Avatar {
    QByteArray image;
    Mood mood = Mood::happy;

    static Avatar fromJson(const QJsonValue &value)
    {
        const Json::ObjectReader json(value);
        // The values fill the members by position, so their order must follow the declaration.
        return {json.required<QByteArray>("image"), json.required<Mood>("mood")};
    }

    QJsonValue toJson() const { return Json::ObjectWriter().set("image", image).set("mood", mood).object(); }

    bool operator==(const Avatar &) const = default;
};

/// One member of every kind the coder knows.
struct Profile {
    QUuid id;
    QString name;
    qint64 stars = 0;
    int age = 0;
    double height = 0;
    bool archived = false;
    Date createdAt;
    // Read with optional and written with setOptional, unlike the other fields, which are
    // required.
    std::optional<Avatar> avatar;
    std::vector<QString> tags;
    // The list is required, but single elements in it may be empty.
    QList<std::optional<int>> scores;
    QMap<QString, Level> levels;
    // The keys are UUIDs and not strings, so the coder has to convert keys as well as values.
    std::map<QUuid, Date> lastSeen;
    Action action;

    static Profile fromJson(const QJsonValue &value)
    {
        // The braced list below goes by position, not by key: a field added to the struct needs
        // its value at the same place here, and its key in toJson.
        const Json::ObjectReader json(value);
        return {
            json.required<QUuid>("id"),
            json.required<QString>("name"),
            json.required<qint64>("stars"),
            json.required<int>("age"),
            json.required<double>("height"),
            json.required<bool>("archived"),
            json.required<Date>("createdAt"),
            json.optional<Avatar>("avatar"),
            json.required<std::vector<QString>>("tags"),
            json.required<QList<std::optional<int>>>("scores"),
            json.required<QMap<QString, Level>>("levels"),
            json.required<std::map<QUuid, Date>>("lastSeen"),
            json.required<Action>("action"),
        };
    }

    QJsonValue toJson() const
    {
        return Json::ObjectWriter()
            .set("id", id)
            .set("name", name)
            .set("stars", stars)
            .set("age", age)
            .set("height", height)
            .set("archived", archived)
            .set("createdAt", createdAt)
            .setOptional("avatar", avatar)
            .set("tags", tags)
            .set("scores", scores)
            .set("levels", levels)
            .set("lastSeen", lastSeen)
            .set("action", action)
            .object();
    }

    bool operator==(const Profile &) const = default;
};

struct HouseholdRecord {
    std::vector<Profile> profiles;

    static HouseholdRecord fromJson(const QJsonValue &value)
    {
        const Json::ObjectReader json(value);
        // Each element is decoded by Profile::fromJson, so one bad profile concerns the whole
        // list.
        return {json.required<std::vector<Profile>>("profiles")};
    }

    QJsonValue toJson() const { return Json::ObjectWriter().set("profiles", profiles).object(); }

    bool operator==(const HouseholdRecord &) const = default;
};

/// A small record for exact serialized text.
struct Link {
    QUuid id;
    QString title;
    QString url;
    std::optional<QString> note;
    qint64 count = 0;
    double ratio = 0;

    // Link is only written: it has no fromJson and no comparison. Keys are set in declaration
    // order, while the sorted text starts with count.
    QJsonValue toJson() const
    {
        return Json::ObjectWriter()
            .set("id", id)
            .set("title", title)
            .set("url", url)
            .setOptional("note", note)
            .set("count", count)
            .set("ratio", ratio)
            .object();
    }
};

} // namespace kivora::testing
