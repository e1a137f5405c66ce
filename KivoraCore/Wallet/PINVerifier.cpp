/*
 * Converts a PIN's salt and digest to and from a JSON object, using the same two key names both
 * ways so that stored records stay readable.
 */
#include "KivoraCore/Wallet/PINVerifier.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

PINVerifier PINVerifier::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QByteArray>("salt"), json.required<QByteArray>("digest")};
}

QJsonValue PINVerifier::toJson() const
{
    return Json::ObjectWriter().set("salt", salt).set("digest", digest).object();
}

} // namespace kivora
