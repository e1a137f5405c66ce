/*
 * Turns a shelf's index into JSON and back under the same three keys, and lists its files in an
 * order that does not depend on how the map stores them.
 */
#include "KivoraCore/Files/FileIndex.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/UuidText.h"

#include <algorithm>

namespace kivora {

QList<StudyFile> FileIndex::files() const
{
    QList<StudyFile> listed = items.values();
    const auto idText = [](const StudyFile &file) { return uuidText(file.id); };
    std::sort(listed.begin(), listed.end(), [&idText](const StudyFile &a, const StudyFile &b) {
        // The date decides first; the id is compared only for equal dates.
        if (a.added != b.added)
            return a.added > b.added;
        return idText(a) > idText(b);
    });
    return listed;
}

FileIndex FileIndex::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    FileIndex index;
    index.items = json.required<QMap<QUuid, StudyFile>>("items");
    // A missing "removed" reads as no removals, and an id listed twice collapses into one in the
    // set.
    const QList<QUuid> removed = json.value<QList<QUuid>>("removed", {});
    index.removed = QSet<QUuid>(removed.cbegin(), removed.cend());
    index.cursor = json.optional<QByteArray>("cursor");
    return index;
}

QJsonValue FileIndex::toJson() const
{
    return Json::ObjectWriter()
        .set("items", items)
        .set("removed", QList<QUuid>(removed.cbegin(), removed.cend()))
        .setOptional("cursor", cursor)
        .object();
}

} // namespace kivora
