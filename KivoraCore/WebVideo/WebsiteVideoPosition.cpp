/*
 * Turns a video position into JSON and back, and stores it through `RewardState` under a key made
 * of the entry and the page.
 */
#include "KivoraCore/WebVideo/WebsiteVideoPosition.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Wallet/RewardState.h"

namespace kivora {

WebsiteVideoPosition WebsiteVideoPosition::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values follow the order of the struct's fields; swapping the two doubles would still
    // compile.
    return {json.required<double>("seconds"), json.required<double>("duration"), json.required<bool>("finished")};
}

QJsonValue WebsiteVideoPosition::toJson() const
{
    return Json::ObjectWriter().set("seconds", seconds).set("duration", duration).set("finished", finished).object();
}

QString WebsiteVideoPosition::storageKey(const QUuid &entry, const QUrl &page)
{
    // The full encoded address is used, query and fragment included, so addresses that differ only
    // there have separate keys.
    return QStringLiteral("websitePosition/") + uuidText(entry) + u'/'
         + page.toString(QUrl::FullyEncoded);
}

std::optional<WebsiteVideoPosition> WebsiteVideoPosition::read(const QString &key, Database &database)
{
    return RewardState::read<WebsiteVideoPosition>(key, database);
}

void WebsiteVideoPosition::write(const WebsiteVideoPosition &position, const QString &key, Database &database)
{
    RewardState::write(position, key, database);
}

} // namespace kivora
