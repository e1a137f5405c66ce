/*
 * Holds the child's plain value operations: its reduced form, its order in lists and its JSON
 * form. summary() builds a fresh child and copies over only what lists and the cache need,
 * deriving the pause state from the rules before these are lost. listOrder() compares normalised
 * names and falls back to the id, and sortByListOrder() applies it. fromJson() and toJson() mirror
 * each other key by key and must be changed together.
 */
#include "KivoraCore/Household/HouseholdChild.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Household/OnlineStatus.h"

#include <algorithm>

namespace kivora {

namespace {

// UTF-8 bytes of the composed text order like its Unicode scalars; QString's own order
// (UTF-16 units) would not.
QByteArray scalarOrderKey(const QString &text)
{
    // Composing first makes an accented letter equal to the same letter plus a combining mark. As
    // an example of the order, U+FF01 is EF BC 81 and U+1F600 is F0 9F 98 80 in UTF-8, so U+FF01
    // goes first; in UTF-16 the surrogate D83D would put U+1F600 before FF01.
    return text.normalized(QString::NormalizationForm_C).toUtf8();
}

} // namespace

RewardRules HouseholdChild::effectiveRules() const
{
    // Not value_or: the default rules read the system's time zone, which a sync pass would
    // do for every child.
    return rewardRules ? *rewardRules : RewardRules();
}

HouseholdChild HouseholdChild::summary() const
{
    HouseholdChild summarised;
    summarised.id = id;
    summarised.name = name;
    summarised.avatar = avatar;
    summarised.device = device;
    summarised.destination = destination;
    summarised.generation = generation;
    summarised.reset = reset;
    summarised.revision = revision;
    summarised.hasPIN = hasPIN;
    summarised.lastReport = lastReport;
    summarised.previousDevice = previousDevice;
    // Needed because a new child starts with default rules, not with none; without the reset the
    // summary would seem to carry rules of its own.
    summarised.rewardRules.reset();
    summarised.deviceStatus = onlineStatus(deviceStatus);
    // A stored pause state wins over the rules, which lets a summary be summarised again without
    // losing it: the first pass copies paused = true from the rules, the second finds no rules but
    // keeps the stored true. With neither present it stays absent.
    if (viewingPaused)
        summarised.viewingPaused = viewingPaused;
    else if (rewardRules)
        summarised.viewingPaused = rewardRules->paused;
    return summarised;
}

bool HouseholdChild::listOrder(const HouseholdChild &a, const HouseholdChild &b)
{
    const QByteArray nameA = scalarOrderKey(a.name);
    const QByteArray nameB = scalarOrderKey(b.name);
    if (nameA != nameB)
        return nameA < nameB;
    // Equal names need a second key, or two children with the same nickname would have no fixed
    // order.
    return uuidText(a.id) < uuidText(b.id);
}

void HouseholdChild::sortByListOrder(QList<HouseholdChild> &children)
{
    std::stable_sort(children.begin(), children.end(), listOrder);
}

HouseholdChild HouseholdChild::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values fill the members by position, so their order must follow the declarations in the
    // struct. Swapping neighbours of one type, such as device and destination, would still
    // compile. Absent optional keys stay empty, so missing rewardRules are read as none and not as
    // the member's default rules.
    return {json.required<QUuid>("id"),
            json.required<QString>("name"),
            json.optional<ChildAvatar>("avatar"),
            json.optional<QUuid>("device"),
            json.optional<QUuid>("destination"),
            json.required<qint64>("generation"),
            json.required<QUuid>("reset"),
            json.required<qint64>("revision"),
            json.optional<LearningSettings>("learning"),
            json.optional<qint64>("gradeRevision"),
            json.optional<LearningAccessEdit>("accessEdit"),
            json.optional<StudyBrief>("brief"),
            json.optional<DeviceStatus>("deviceStatus"),
            json.optional<RewardRules>("rewardRules"),
            json.optional<QList<RewardCommand>>("commands"),
            json.optional<RewardOverview>("rewardOverview"),
            json.optional<QList<TypingDay>>("trend"),
            json.required<qint64>("completed"),
            json.required<bool>("tutorial"),
            json.required<bool>("hasPIN"),
            json.optional<bool>("viewingPaused"),
            json.optional<QString>("lastReport"),
            json.optional<QUuid>("previousDevice"),
            json.optional<QList<ArchivedMac>>("archived")};
}

QJsonValue HouseholdChild::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("name", name)
        .setOptional("avatar", avatar)
        .setOptional("device", device)
        .setOptional("destination", destination)
        .set("generation", generation)
        .set("reset", reset)
        .set("revision", revision)
        .setOptional("learning", learning)
        .setOptional("gradeRevision", gradeRevision)
        .setOptional("accessEdit", accessEdit)
        .setOptional("brief", brief)
        .setOptional("deviceStatus", deviceStatus)
        .setOptional("rewardRules", rewardRules)
        .setOptional("commands", commands)
        .setOptional("rewardOverview", rewardOverview)
        .setOptional("trend", trend)
        .set("completed", completed)
        .set("tutorial", tutorial)
        .set("hasPIN", hasPIN)
        .setOptional("viewingPaused", viewingPaused)
        .setOptional("lastReport", lastReport)
        .setOptional("previousDevice", previousDevice)
        .setOptional("archived", archived)
        .object();
}

} // namespace kivora
