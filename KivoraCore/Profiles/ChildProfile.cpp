/*
 * Converts a child's profile to and from JSON and works out two values that depend on older data:
 * the avatar to show and the database file name. In both, a value stored in the profile wins, and
 * the legacy source or a name built from the id is used only when it is absent.
 */
#include "KivoraCore/Profiles/ChildProfile.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

namespace kivora {

namespace {

ChildAvatar::Preset presetNumbered(qint64 number)
{
    for (const ChildAvatar::Preset preset : ChildAvatar::allPresets) {
        if (qint64(preset) == number)
            return preset;
    }
    // Numbers outside 0 to 3, such as 7 or -1, fall back to the rabbit, so a bad stored setting
    // still yields an avatar.
    return ChildAvatar::Preset::rabbit;
}

} // namespace

ChildProfile ChildProfile::make(const QUuid &id, const QString &name)
{
    // Fields other than the id and name keep the defaults of their declarations.
    ChildProfile profile;
    profile.id = id;
    profile.name = name;
    return profile;
}

ChildAvatar ChildProfile::displayAvatar() const
{
    return displayAvatar(UserDefaults::standard());
}

ChildAvatar ChildProfile::displayAvatar(const UserDefaults &defaults) const
{
    // The defaults are read only when the profile has no avatar of its own.
    if (avatar)
        return *avatar;
    return ChildAvatar::preset(presetNumbered(defaults.integer(legacyAnimalKey())));
}

QString ChildProfile::legacyAnimalKey() const
{
    // The id's text is part of the key, so a change in its format would lose the animal stored
    // under the old key.
    return QStringLiteral("mountain.") + uuidText(id) + QStringLiteral(".animal");
}

QString ChildProfile::databaseFileName() const
{
    // The order matters: a generation file takes precedence even in a profile marked as a legacy
    // store, and the name built from the id is the last resort.
    if (generationFile)
        return *generationFile;
    if (legacyStore)
        return QString::fromLatin1(legacyDatabaseFile);
    return uuidText(id) + QStringLiteral(".sqlite");
}

ChildProfile ChildProfile::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Values are matched to members by position, not by name. Swapping neighbours of the same
    // type, such as family and child, would still compile and silently mix them up.
    return {json.required<QUuid>("id"),
            json.required<QString>("name"),
            json.optional<ChildAvatar>("avatar"),
            json.optional<LearningSettings>("learning"),
            json.optional<qint64>("gradeRevision"),
            json.optional<LearningAccessEdit>("accessEdit"),
            json.optional<QUuid>("family"),
            json.optional<QUuid>("child"),
            json.optional<QString>("rewardZoneOwner"),
            json.required<qint64>("generation"),
            json.optional<QUuid>("reset"),
            json.required<bool>("available"),
            json.optional<QString>("generationFile"),
            json.required<bool>("legacyStore"),
            json.optional<QString>("legacyScope"),
            json.optional<PINVerifier>("verifier"),
            json.required<PINAttempts>("attempts")};
}

QJsonValue ChildProfile::toJson() const
{
    // Keys written with set are those fromJson requires, so attempts is written even with no
    // failures; moving one to setOptional could produce records that fail to load.
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .setOptional("avatar", avatar)
        .setOptional("learning", learning)
        .setOptional("gradeRevision", gradeRevision)
        .setOptional("accessEdit", accessEdit)
        .setOptional("family", family)
        .setOptional("child", child)
        .setOptional("rewardZoneOwner", rewardZoneOwner)
        .set("generation", generation)
        .setOptional("reset", reset)
        .set("available", available)
        .setOptional("generationFile", generationFile)
        .set("legacyStore", legacyStore)
        .setOptional("legacyScope", legacyScope)
        .setOptional("verifier", verifier)
        .set("attempts", attempts)
        .object();
}

} // namespace kivora
