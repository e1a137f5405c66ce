/*
 * Keeps the list of shared videos sorted, tagged and versioned, and turns it into JSON and back.
 * Adding a work that is already held ends in updateTags, so both ways of choosing tags obey the
 * same time rule. The revision counts the changes that readers of the catalogue must notice, while
 * entries that cannot be decoded travel along unchanged.
 */
#include "KivoraCore/FamilyCloud/FamilyVideoCatalog.h"

#include "KivoraCore/FamilyCloud/NormalizedTags.h"
#include "KivoraCore/Foundation/JsonEachEntry.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/UuidText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace kivora {

namespace {

/// Catalogue order: the later `added` first; at equal times the greater upper-case id text.
bool comesBeforeInCatalogue(const SharedVideo &a, const SharedVideo &b)
{
    // An entry added at 20 comes before one added at 10; the id only breaks ties, so the order is
    // the same wherever the list is sorted.
    if (a.added != b.added)
        return a.added > b.added;
    return uuidText(a.id) > uuidText(b.id);
}

} // namespace

SharedVideo SharedVideo::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    QStringList tags;
    if (const auto current = json.optional<QStringList>("tags"))
        tags = *current;
    else if (const auto category = json.optional<QString>("category"))
        tags = QStringList{*category};
    // The time falls back on its own: an entry with "tags" but no "tagsSelectedAt" still takes
    // "categorySelectedAt".
    std::optional<Date> selectedAt = json.optional<Date>("tagsSelectedAt");
    if (!selectedAt)
        selectedAt = json.optional<Date>("categorySelectedAt");
    return {json.required<QUuid>("id"), json.required<DouyinVideo>("work"), json.required<Date>("added"),
            normalizedTags(tags), selectedAt};
}

QJsonValue SharedVideo::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("work", work)
        .set("added", added)
        .set("tags", tags)
        .setOptional("tagsSelectedAt", tagsSelectedAt)
        .object();
}

bool FamilyVideoCatalog::hasDuplicates() const
{
    QSet<QUuid> seen;
    for (const SharedVideo &video : videos) {
        if (seen.contains(video.id))
            return true;
        seen.insert(video.id);
    }
    return false;
}

void FamilyVideoCatalog::add(const DouyinVideo &work, const QUuid &id, Date added, const std::optional<QStringList> &tags)
{
    // Matched by the id of the work, not of the entry: a held entry keeps its own id and `added`,
    // and the `id` passed in is dropped.
    const auto held = std::find_if(videos.cbegin(), videos.cend(),
                                   [&work](const SharedVideo &video) { return video.work.id == work.id; });
    if (held != videos.cend()) {
        if (tags)
            updateTags(*tags, held->id, added);
        return;
    }
    // An empty tag list still counts as a choice and gets a time; only a missing list leaves the
    // time unset.
    videos.append(SharedVideo{id, work, added, normalizedTags(tags.value_or(QStringList())),
                              tags ? std::optional<Date>(added) : std::nullopt});
    std::stable_sort(videos.begin(), videos.end(), comesBeforeInCatalogue);
    ++revision;
}

void FamilyVideoCatalog::updateTags(const QStringList &tags, const QUuid &id, Date selectedAt)
{
    const auto entry = std::find_if(videos.begin(), videos.end(), [&id](const SharedVideo &video) { return video.id == id; });
    if (entry == videos.end())
        return;
    // Equal times pass, so of two choices made at the same time the later call wins.
    if (entry->tagsSelectedAt && selectedAt < *entry->tagsSelectedAt)
        return;
    const QStringList normalized = normalizedTags(tags);
    if (normalized != entry->tags)
        ++revision;
    // The time moves on even when the tags stay equal. With tags chosen at 10 and the same tags
    // chosen again at 20, the revision stays, but a choice dated 15 that arrives afterwards is
    // ignored.
    entry->tags = normalized;
    entry->tagsSelectedAt = selectedAt;
}

FamilyVideoCatalog FamilyVideoCatalog::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    FamilyVideoCatalog catalog{json.required<QUuid>("family"), json.required<qint64>("revision"), {}};
    Json::decodeEachEntry(json, QLatin1StringView("videos"), catalog.videos, catalog.unreadable,
                          [](const QJsonValue &video, const JsonPath &path) { return Json::decode<SharedVideo>(video, path); });
    return catalog;
}

QJsonValue FamilyVideoCatalog::toJson() const
{
    // Unreadable entries go to the end whatever their place was when read; leaving them out here
    // would delete them at the next save.
    QJsonArray entries = Json::encode(videos).toArray();
    for (const Unreadable &kept : unreadable)
        entries.append(kept.json);
    QJsonObject json = Json::ObjectWriter().set("family", family).set("revision", revision).object();
    json.insert(QStringLiteral("videos"), entries);
    return json;
}

} // namespace kivora
