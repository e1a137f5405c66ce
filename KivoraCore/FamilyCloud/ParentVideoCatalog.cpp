/*
 * Converts the master copy to and from JSON, holding the receipts as a set in memory and as an
 * array in the file, so repeated ids in the input collapse into one.
 */
#include "KivoraCore/FamilyCloud/ParentVideoCatalog.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <QList>

#include <algorithm>

namespace kivora {

ParentVideoCatalog ParentVideoCatalog::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    const QList<QUuid> receipts = json.required<QList<QUuid>>("receipts");
    return {json.required<FamilyVideoCatalog>("catalog"), QSet<QUuid>(receipts.cbegin(), receipts.cend())};
}

QJsonValue ParentVideoCatalog::toJson() const
{
    // Sorted only so that the same master copy always gives the same bytes.
    QList<QUuid> ids(receipts.cbegin(), receipts.cend());
    // Compares the ids' 16 bytes, since a QSet has no dependable order of its own.
    std::sort(ids.begin(), ids.end(), [](const QUuid &a, const QUuid &b) { return a.toRfc4122() < b.toRfc4122(); });
    return Json::ObjectWriter().set("catalog", catalog).set("receipts", ids).object();
}

} // namespace kivora
