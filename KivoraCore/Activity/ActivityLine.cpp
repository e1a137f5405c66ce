/*
 * Converts a journal entry to and from its JSON line. Writing goes from toJson() to encoded().
 * Reading tries the fast decoder first and falls back to Json::parse() and fromJson(), whose
 * answer is final; both public decode() overloads share that path and differ only in whether texts
 * are pooled.
 */
#include "KivoraCore/Activity/ActivityLine.h"

#include "KivoraCore/Activity/ActivityLineFastDecode.h"

#include "KivoraCore/Foundation/JsonDateForms.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/JsonSerialization.h"

namespace kivora {

ActivityModule ActivityLine::module() const
{
    // value_or() takes a ready value, so classify() runs even when a module is stored.
    return loggedModule.value_or(ActivityModule::classify(action, detail));
}

// A new field needs its key here, in toJson() and among the known members of
// ActivityLineFastDecode. Without the last, the fast decoder skips the key as unknown and still
// succeeds, so the value is lost and this function is never asked.
ActivityLine ActivityLine::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    ActivityLine line;
    line.eventID = json.optional<QUuid>("eventID");
    line.family = json.optional<QUuid>("family");
    line.child = json.optional<QUuid>("child");
    line.childName = json.optional<QString>("childName");
    line.localOnly = json.value<bool>("localOnly", false);
    line.date = json.required<Json::Iso8601>("date");
    line.actor = json.required<QString>("actor");
    line.profileID = json.optional<QUuid>("profileID");
    line.action = json.required<QString>("action");
    line.detail = json.required<QString>("detail");
    line.loggedModule = json.optional<ActivityModule>("loggedModule");
    line.video = json.optional<VideoWatch>("video");
    line.videoDestination = json.optional<VideoWatch::Destination>("videoDestination");
    return line;
}

QJsonValue ActivityLine::toJson() const
{
    Json::ObjectWriter json;
    json.setOptional("eventID", eventID).setOptional("family", family).setOptional("child", child);
    json.setOptional("childName", childName);
    if (localOnly)
        json.set("localOnly", true);
    json.set<Json::Iso8601>("date", date).set("actor", actor).setOptional("profileID", profileID);
    json.set("action", action).set("detail", detail).setOptional("loggedModule", loggedModule);
    json.setOptional("video", video).setOptional("videoDestination", videoDestination);
    return json.object();
}

QByteArray ActivityLine::encoded() const
{
    return Json::serialize(toJson(), {.withoutEscapingSlashes = true});
}

namespace {

// A null `pool` means that texts are decoded without sharing.
std::optional<ActivityLine> decodeLine(QByteArrayView text, ActivityLineFastDecode::TextPool *pool)
{
    // Lines as this program writes them decode without a JSON document; the rest, and
    // every line that does not decode, go through the document.
    if (std::optional<ActivityLine> line = ActivityLineFastDecode::decode(text, pool))
        return line;
    try {
        return ActivityLine::fromJson(Json::parse(text.toByteArray()));
    } catch (const DecodingError &) {
        // Only a DecodingError becomes an unreadable line; other exceptions pass through to the
        // caller.
        return std::nullopt;
    }
}

} // namespace

std::optional<ActivityLine> ActivityLine::decode(QByteArrayView text)
{
    return decodeLine(text, nullptr);
}

std::optional<ActivityLine> ActivityLine::decode(QByteArrayView text, ActivityLineFastDecode::TextPool &pool)
{
    return decodeLine(text, &pool);
}

} // namespace kivora
