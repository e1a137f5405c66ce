#include "KivoraCore/FamilyCloud/DeviceCacheRequests.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kivora {

namespace {

/// The video-id/request pairs of "requests"; one pair that does not decode never hides the
/// others.
void readRequests(const Json::ObjectReader &json, DeviceCacheRequests &read)
{
    const JsonPath path = json.path().key("requests");
    const QJsonValue pairs = json.object().value(QLatin1String("requests"));
    if (!pairs.isArray())
        throw DecodingError::typeMismatch(path, QStringLiteral("an array"), pairs);
    const QJsonArray array = pairs.toArray();
    if (array.size() % 2 != 0)
        throw DecodingError(path, QStringLiteral("Expected collection of key-value pairs; encountered odd-length array instead."));
    for (qsizetype i = 0; i < array.size(); i += 2) {
        try {
            const QUuid video = Json::decode<QUuid>(array.at(i), path.index(i));
            read.requests.insert(video, Json::decode<SharedCacheRequest>(array.at(i + 1), path.index(i + 1)));
        } catch (const DecodingError &failure) {
            read.unreadable.append({array.at(i), array.at(i + 1), QString::fromUtf8(failure.what())});
        }
    }
}

} // namespace

DeviceCacheRequests DeviceCacheRequests::blank(const QUuid &family, const QUuid &device)
{
    return {family, device, {}, std::nullopt, std::nullopt};
}

bool DeviceCacheRequests::hasKeyFor(const QStringList &members) const
{
    return playbackKey && playbackKey->size() == playbackKeyBytes && playbackMembers == members;
}

DeviceCacheRequests DeviceCacheRequests::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    DeviceCacheRequests read{json.required<QUuid>("family"), json.required<QUuid>("device"), {},
                             json.optional<QByteArray>("playbackKey"), json.optional<QStringList>("playbackMembers")};
    readRequests(json, read);
    return read;
}

QJsonValue DeviceCacheRequests::toJson() const
{
    QJsonArray pairs = Json::encode(requests).toArray();
    for (const Unreadable &kept : unreadable) {
        const QUuid video = QUuid::fromString(kept.video.toString());
        if (video.isNull() || !requests.contains(video)) {
            pairs.append(kept.video);
            pairs.append(kept.request);
        }
    }
    QJsonObject json = Json::ObjectWriter()
                           .set("family", family)
                           .set("device", device)
                           .setOptional("playbackKey", playbackKey)
                           .setOptional("playbackMembers", playbackMembers)
                           .object();
    json.insert(QStringLiteral("requests"), pairs);
    return json;
}

} // namespace kivora
