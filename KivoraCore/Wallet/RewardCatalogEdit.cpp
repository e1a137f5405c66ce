#include "KivoraCore/Wallet/RewardCatalogEdit.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

RewardCatalogEdit RewardCatalogEdit::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<RewardCatalog>("before"), json.required<RewardCatalog>("after")};
}

QJsonValue RewardCatalogEdit::toJson() const
{
    return Json::ObjectWriter().set("before", before).set("after", after).object();
}

} // namespace kivora
