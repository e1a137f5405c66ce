/*
 * Builds a child's backup and converts it to and from a JSON object. fromJson and toJson use the
 * same key names, so a member added to one must be added to the other.
 */
#include "KivoraCore/Household/ChildBackup.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

ChildBackup ChildBackup::make(const TrainingHistory &history, const std::optional<PINVerifier> &pin, const QUuid &reset)
{
    // Members not set here stay empty optionals, so toJson writes no edits, avatar, brief or
    // status for such a backup.
    ChildBackup backup;
    backup.history = history;
    backup.pin = pin;
    backup.reset = reset;
    return backup;
}

ChildBackup ChildBackup::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values fill the members by position, so this list must follow the declaration order in
    // the struct. Only history and reset are required.
    return {json.optional<ChildAvatar>("avatar"),
            json.optional<GradeEdit>("gradeEdit"),
            json.optional<LearningAccessEdit>("accessEdit"),
            json.optional<StudyBrief>("brief"),
            json.optional<DeviceStatus>("deviceStatus"),
            json.required<TrainingHistory>("history"),
            json.optional<PINVerifier>("pin"),
            json.required<QUuid>("reset")};
}

QJsonValue ChildBackup::toJson() const
{
    return Json::ObjectWriter()
        .setOptional("avatar", avatar)
        .setOptional("gradeEdit", gradeEdit)
        .setOptional("accessEdit", accessEdit)
        .setOptional("brief", brief)
        .setOptional("deviceStatus", deviceStatus)
        .set("history", history)
        .setOptional("pin", pin)
        .set("reset", reset)
        .object();
}

} // namespace kivora
