/*
 * Keeps one household as a JSON file and gives it back only to the cloud account that wrote it.
 * save() asks the container for the identity token, encodes token, date and household together,
 * and replaces the file in one step; load() asks for the token again, decodes the file and
 * compares the two. Both take the path from fileURL(), which also makes the folder. Failures throw
 * out of save(), while load() turns them into an empty result.
 */
#include "KivoraCore/Household/HouseholdCache.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Cloud/CloudContainer.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

// g++ 12 gives a coroutine's frame the linkage of its function (GCC bug 101118), and in a
// unity batch this file is not the main file: it warns of the frame's lambdas, awaiters and
// Qt's logging holders as if they were members of a class in a header. Only for this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"

namespace kivora::HouseholdCache {

namespace {

std::optional<QString> linkText(const std::optional<QUrl> &link)
{
    return link ? std::optional<QString>(link->toString()) : std::nullopt;
}

// The keys written here are the ones decodeSaved() asks for, so a key renamed or added as required
// on one side only makes existing files unreadable and load() returns none.
QByteArray encodeSaved(const Household &household, Date date, const QByteArray &identity)
{
    // Children are cut down to summaries before encoding, so their settings, rules and wallet data
    // do not reach the disk.
    QList<HouseholdChild> children;
    for (const HouseholdChild &child : household.children)
        children.append(child.summary());
    return Json::serialize(Json::ObjectWriter()
                               .set("date", date.secondsSinceReferenceDate())
                               .set("identity", identity)
                               .set("id", household.id)
                               .set("name", household.name)
                               .set("owner", household.owner)
                               .set("cloudOwner", household.cloudOwner)
                               .set("children", children)
                               .set("devices", household.devices)
                               .setOptional("parentLink", linkText(household.parentLink))
                               .setOptional("secondParent", household.secondParent)
                               .set("zone", household.zone.zoneName)
                               .set("zoneOwner", household.zone.ownerName)
                               .object());
}

struct SavedHousehold {
    Household household;
    Date date;
    QByteArray identity;
};

// A missing or mistyped required key ends the decoding with an exception, which load() turns into
// an empty result; a half-filled household is not handed out.
SavedHousehold decodeSaved(const QByteArray &bytes)
{
    const Json::ObjectReader json(Json::parse(bytes));
    SavedHousehold saved;
    saved.date = Date(json.required<double>("date"));
    saved.identity = json.required<QByteArray>("identity");
    Household &household = saved.household;
    household.id = json.required<QUuid>("id");
    household.name = json.required<QString>("name");
    household.owner = json.required<bool>("owner");
    household.cloudOwner = json.required<QString>("cloudOwner");
    // Summarised again on reading, so even a file that holds fuller children yields only
    // summaries.
    for (const HouseholdChild &child : json.required<QList<HouseholdChild>>("children"))
        household.children.append(child.summary());
    household.devices = json.required<QList<HouseholdDevice>>("devices");
    if (const auto link = json.optional<QString>("parentLink"))
        household.parentLink = QUrl(*link);
    household.secondParent = json.optional<QString>("secondParent");
    household.zone = CloudZoneID(json.required<QString>("zone"), json.required<QString>("zoneOwner"));
    return saved;
}

} // namespace

QString fileURL()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw PairingFailure(QStringLiteral("无法创建家庭信息的缓存文件夹。"));
    return QDir(folder).filePath(QStringLiteral("parent-family-cache.json"));
}

// The household is taken by value because the coroutine suspends before using it; the container is
// only referenced and must outlive the task.
QCoro::Task<void> save(CloudContainer &container, Household household, Date date)
{
    const std::optional<QByteArray> identity = co_await container.identityToken();
    if (!identity) {
        remove();
        co_return;
    }
    const QByteArray json = encodeSaved(household, date, *identity);
    // QSaveFile writes to a temporary file and commit() renames it over the old one. Permissions
    // are narrowed before the first byte is written, so the content is not readable by others even
    // briefly. A short write counts as a failure, and leaving without commit() discards the
    // temporary file.
    QSaveFile file(fileURL());
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(json) != json.size() || !file.commit())
        throw PairingFailure(QStringLiteral("无法保存家庭信息的缓存。"));
}

QCoro::Task<std::optional<std::pair<Household, Date>>> load(CloudContainer &container)
{
    std::optional<QByteArray> identity;
    // Unlike in save(), a failed identity request is not passed on: without a token the file's
    // owner cannot be checked.
    try {
        identity = co_await container.identityToken();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (!identity)
        co_return std::nullopt;
    try {
        QFile file(fileURL());
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        const SavedHousehold saved = decodeSaved(file.readAll());
        // A token mismatch leaves the file in place, so its own account can still load it after
        // signing in again.
        if (saved.identity != *identity)
            co_return std::nullopt;
        co_return std::make_pair(saved.household, saved.date);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

void remove()
{
    try {
        // QFile::remove() reports a missing file by its return value, which is ignored; the catch
        // is for fileURL(), which throws.
        QFile::remove(fileURL());
    } catch (const std::exception &) {
        // Nothing to remove where no folder can be made.
    }
}

} // namespace kivora::HouseholdCache

#pragma GCC diagnostic pop
