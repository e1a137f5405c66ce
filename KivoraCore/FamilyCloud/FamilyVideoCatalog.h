#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/JsonEachEntry.h"
#include "KivoraCore/Video/DouyinVideo.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kivora {

/// One work the parents share with the whole family. `id`, `work` and `added` never change;
/// the tags change only through FamilyVideoCatalog::updateTags.
struct SharedVideo {
    /// The library id the video gets on every computer of the family.
    QUuid id;
    DouyinVideo work;
    Date added;
    /// Always in the form of normalizedTags.
    QStringList tags;
    /// When the tags were last chosen; none while no choice was ever made.
    std::optional<Date> tagsSelectedAt;

    bool operator==(const SharedVideo &) const = default;

    /// Reads the older "category" and "categorySelectedAt" when "tags" and "tagsSelectedAt"
    /// are missing or null; the tags are normalised on every read.
    static SharedVideo fromJson(const QJsonValue &value);
    /// Writes "id", "work", "added", "tags" (also when empty) and a present "tagsSelectedAt".
    QJsonValue toJson() const;
};

/// A family's shared-video catalogue as the parents keep it in the family's cloud zones,
/// and as each computer of the family reads it from the record "videos-<family>" of its
/// control zone. Every change of the set of entries or of an entry's tags adds 1 to
/// `revision`.
struct FamilyVideoCatalog {
    QUuid family;
    qint64 revision = 0;
    /// Newest first: by `added` descending, then by the upper-case id text descending.
    QList<SharedVideo> videos;
    /// Entries of "videos" that do not decode (damaged, or written by a later version): left
    /// out of `videos`, and written back after them as they were.
    using Unreadable = Json::UnreadableEntry;
    QList<Unreadable> unreadable{};

    /// What a family that never published a catalogue has: revision 0, no videos.
    static FamilyVideoCatalog empty(const QUuid &family) { return {family, 0, {}}; }
    /// Whether one video id is listed twice.
    bool hasDuplicates() const;

    /// Adds `work` as a new entry `id` (tags normalised, chosen at `added` when given), or,
    /// when an entry already holds a work with that service id, re-tags that entry with
    /// `tags` chosen at `added` (nothing when no tags are given).
    void add(const DouyinVideo &work, const QUuid &id, Date added, const std::optional<QStringList> &tags);
    /// Sets the tags of entry `id` unless `selectedAt` is older than its last choice; the
    /// revision grows only when the normalised tags differ.
    void updateTags(const QStringList &tags, const QUuid &id, Date selectedAt);

    bool operator==(const FamilyVideoCatalog &) const = default;

    /// DecodingError when a member other than one video does not decode.
    static FamilyVideoCatalog fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
