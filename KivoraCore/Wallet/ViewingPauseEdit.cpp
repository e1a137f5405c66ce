/*
 * Converts the pause flag and its revision to and from a JSON object under the same two keys, both
 * of which must be present when reading.
 */
#include "KivoraCore/Wallet/ViewingPauseEdit.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

ViewingPauseEdit ViewingPauseEdit::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<bool>("paused"), json.required<qint64>("revision")};
}

QJsonValue ViewingPauseEdit::toJson() const
{
    return Json::ObjectWriter().set("paused", paused).set("revision", revision).object();
}

} // namespace kivora
